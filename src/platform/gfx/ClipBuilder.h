#pragma once
// Every clip the game plays, synthesised here and nowhere else: the audio
// front end calls makeAll() at the first look-up of any clip, so a clip exists
// wherever a scene names it (no maker to run first). Effects: "punch" (a fist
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
namespace brunthe::ClipBuilder {

void makeAll();

}  // namespace brunthe::ClipBuilder
