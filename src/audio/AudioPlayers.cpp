#include "AudioPlayers.h"

#include <algorithm>

#include "Audio.h"
#include "BadLogic.h"
#include "CoinManager.h"
#include "Engine.h"
#include "Registry.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Tags.h"
#include "Time.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(MusicManager);
BRUNTHE_REGISTER_COMPONENT(SoundManager);
BRUNTHE_REGISTER_COMPONENT(MusicAndSoundMan);

namespace {
// An option counts as on only when exactly 1.
bool optionOn(const char* key) { return Store::getInt(key) == 1; }
}  // namespace

// ---------------------------------------------------------------- music

void MusicManager::fields(FieldVisitor& f) {
    f("clipsBG", clipsBG);
    f("adCountTime", adCountTime);
    f("admusicBG", admusicBG);
}

int MusicManager::randomIndex() const {
    // One draw whatever the length of the list, so that the music a scene
    // lists leaves the fight's random numbers (and a seed's fight) as they are.
    int n = static_cast<int>(clipsBG.size());
    int i = Random::range(1, std::max(n, 2)) - 1;
    return n <= 1 ? 0 : i;
}

void MusicManager::playClipBG() {
    // Drawn with the music off too: the option is the device's, the fight's numbers are not.
    const int i = randomIndex();
    if (!optionOn(keys::MUSIC) || !admusicBG || clipsBG.empty()) return;
    admusicBG->stop();
    admusicBG->clip = clipsBG[static_cast<size_t>(i)];
    admusicBG->loop = true;
    admusicBG->play();
}

void MusicManager::PlayClip() {
    if (!optionOn(keys::MUSIC) || !adCountTime) return;
    adCountTime->stop();
    adCountTime->play();
}

void MusicManager::stopMusic() {
    if (admusicBG) admusicBG->stop();
}

void MusicManager::pauseBG() {
    if (admusicBG) admusicBG->pause();
}

void MusicManager::playBG() {
    if (admusicBG) admusicBG->play();
}

// ---------------------------------------------------------------- sound effects

void SoundManager::fields(FieldVisitor& f) {
    f("Audio_Dame", Audio_Dame);
    f("Audio_Hit", Audio_Hit);
    f("clipHit", clipHit);
    f("clipDame", clipDame);
    f("clipDead_Player", clipDead_Player);
    f("clipKick", clipKick);
    f("clipWeapon", clipWeapon);
    f("clipCoin", clipCoin);
    f("clipButton", clipButton);
}

void SoundManager::providePorts(Ports& p) {
    // One player per run: a living one (kept from an earlier scene) stays the only one.
    if (Instance) {
        duplicate_ = true;
        return;
    }
    Instance = this;
    p.provide<FightSoundsPort>(&fighterSide_, lifeToken());
}

void SoundManager::awake() {
    Engine& engine = Engine::current();
    if (duplicate_) {
        engine.destroy(gameObject());
        return;
    }
    engine.dontDestroyOnLoad(gameObject());
    engine.ports().connect<CoinsGained>(lifeToken(), [this](const CoinsGained&) { playClipCoin(); });
    engine.ports().connect<ButtonClicked>(lifeToken(), [this](const ButtonClicked&) { playClipButton(); });
}

void SoundManager::playClipDame() { playClipBlow(BlowSound::Fist); }

void SoundManager::playClipBlow(BlowSound kind) {
    if (duplicate_ || !optionOn(keys::SOUND) || !Audio_Dame) return;
    Audio_Dame->stop();
    Audio_Dame->playOneShot(kind == BlowSound::Leg ? clipKick : kind == BlowSound::Weapon ? clipWeapon : clipDame, 1);
}

void SoundManager::playClipCoin() {
    if (duplicate_ || !optionOn(keys::SOUND) || !Audio_Hit) return;
    Audio_Hit->playOneShot(clipCoin, 1);
}

void SoundManager::playClipButton() {
    if (duplicate_ || !optionOn(keys::SOUND) || !Audio_Hit) return;
    Audio_Hit->playOneShot(clipButton, 1);
}

void SoundManager::playClipHit() {
    // Overlapping hit sounds are skipped.
    if (duplicate_ || !optionOn(keys::SOUND) || !Audio_Hit || Audio_Hit->isPlaying()) return;
    Audio_Hit->clip = clipHit;
    Audio_Hit->loop = false;
    Audio_Hit->volume = 1;
    Audio_Hit->play();
}

void SoundManager::playClip_Dead() {
    if (duplicate_ || !optionOn(keys::SOUND) || !Audio_Dame) return;
    Audio_Dame->playOneShot(clipDead_Player, 1);
}

void SoundManager::playJingle(const std::string& clip) {
    if (duplicate_ || !optionOn(keys::SOUND) || !Audio_Dame) return;
    Audio_Dame->playOneShot(clip, 1);
}

// ---------------------------------------------------------------- switcher

void MusicAndSoundMan::onEnable() {
    // Applying the options is changeInfo()'s work, not enabling's.
    AD.clear();
    for (auto* s : gameObject()->getComponentsInChildren<AudioSource>(true)) AD.emplace_back(s);
}

void MusicAndSoundMan::changeInfo() {
    isMusic = optionOn(keys::MUSIC);
    isSound = optionOn(keys::SOUND);
    for (auto& ref : AD) {
        AudioSource* s = ref.get();
        if (!s) continue;
        s->mute = s->gameObject()->tag == tags::kMusic ? !isMusic : !isSound;
    }
    BadLogic::isVibration = optionOn(keys::VIBRATION);
}

}  // namespace brunthe
