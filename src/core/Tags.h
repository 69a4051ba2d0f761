#pragma once
// The object tags that code looks for, sets or compares, named once. Content
// gives objects the same strings (an object's "tag", a body part's "nameTag",
// its side plus "nameTagAttack").
namespace brunthe::tags {

// Nothing: an object no search and no rule should meet.
inline constexpr const char* kUntagged = "Untagged";

// The fighters: the root of each side and its health strip.
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kEnemy = "Enemy";
inline constexpr const char* kPlayerBlood = "PlayerBlood";
inline constexpr const char* kEnemyBlood = "EnemyBlood";

// Body parts. A head tagged kHead takes double from spikes and is what a head
// clash meets; one tagged kJudgingHead judges that clash itself.
inline constexpr const char* kHead = "头部";
inline constexpr const char* kJudgingHead = "HEAD";
inline constexpr const char* kBody = "BODY";
inline constexpr const char* kArm = "ARM";
inline constexpr const char* kHand = "手部";
inline constexpr const char* kLeg = "腿部";  // never hurt by blows
// A part that strikes, by its side.
inline constexpr const char* kPlayerAttack = "PlayerAttack";
inline constexpr const char* kEnemyAttack = "EnemyAttack";
// A sprite that keeps its colour when its part flashes.
inline constexpr const char* kBlockColor = "BLOCKCOLOR";
// Trigger zones that set off an attack of their own: the one the player's side
// answers to, and the one the enemies' side answers to.
inline constexpr const char* kSlowTrigger = "SLOWTRIGGER";
inline constexpr const char* kSlowPlayer = "SLOW_PLAYER";

// Weapons and the world.
inline constexpr const char* kWeaponStick = "Weapon_Stick";  // a weapon that can be held
inline constexpr const char* kSpikes = "SPIKES";              // hurts whoever touches it
inline constexpr const char* kPlatform = "platform";          // floors and walls

// Scene objects.
inline constexpr const char* kMainCamera = "MainCamera";
inline constexpr const char* kMusic = "MUSIC";  // an audio source that plays music, not sound
inline constexpr const char* kOffersUi = "Ca";  // the offers' UI root
// The pause screen's booster slots.
inline constexpr const char* kBoosterHealth = "bthealth";
inline constexpr const char* kBoosterStrength = "btste";
inline constexpr const char* kBoosterKill = "btkill";

}  // namespace brunthe::tags
