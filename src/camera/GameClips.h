#pragma once
// The fight's own clips, made in code on first use: "weapon_hit" (a blade or
// club landing) and "countdown" (three ticks and a higher "go", one second
// apart, the match-start clip). Beside them the front end's built-in "punch",
// "hit", "death", "coin" and the music loops "music_title", "music_fight",
// "music_calm" serve as they are.
namespace brunthe {

class GameClips {
public:
    static void make();  // idempotent
};

}  // namespace brunthe
