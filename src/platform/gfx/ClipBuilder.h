#pragma once
// Every clip the game plays, synthesised here and nowhere else: the audio
// front end knows every name from the first look-up of any clip, so a clip
// exists wherever a scene names it (no maker to run first), and makes each
// when its sound is first needed (or ahead of that, off the game loop). Effects: "punch" (a fist
// or a head-butt landing), "kick" (a leg), "weapon_hit" (a weapon, a spike, a
// bullet), "hit" (two attacks meeting: the smoke's sound), "shot" (a gun
// fires its bullet), "saw", "death", "coin", "button", "countdown" (three
// ticks and a higher "go", one second apart), "win", "lose". Music loops:
// "music_title", "music_fight", "music_endless", rendered around their loop
// point so that a note ringing over the end goes on at the start.
//
// AudioClips::addPcm levels each to one loudness. Changing a clip is changing
// its lines below and rebuilding; `brunthe --write-clips DIR` writes them all
// as WAV files to listen to.
#include <string>
#include <vector>

namespace brunthe::ClipBuilder {

// The names of the clips made here, the music loops first.
const std::vector<std::string>& names();
// The samples of one (mono, 44100 a second, not yet levelled); none for
// another name. Depends on nothing but the name: any thread may call it.
std::vector<float> make(const std::string& name);

}  // namespace brunthe::ClipBuilder
