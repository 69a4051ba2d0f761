#pragma once
// Sound sources and clips reached by name.
//
// Clips: the game's own (ClipBuilder.h lists them) are known from the first
// look-up of any clip and synthesised when first needed: when a sound device
// starts one or its length or samples are asked for (with a device, a thread
// makes them ahead of that); files content/sounds/<name>.wav (or .ogg) are
// loaded when asked for. Playback state (is-playing, pause) is
// kept on the real-time clock by the sources themselves, so it is the same with
// a sound device, with the silent headless device and in tests.
#include <string>
#include <vector>

#include "Object.h"

namespace brunthe {

class AudioClips {
public:
    static bool has(const std::string& name);
    // Length in seconds; 0 for an unknown clip.
    static float length(const std::string& name);
    // Registers (or replaces) a clip from mono samples in -1..1, levelled to the
    // loudness every clip made in code shares.
    static void addPcm(const std::string& name, std::vector<float> samples, int sampleRate = 44100);
    // Loudness in LUFS (weighted as the ear hears, over the parts that are not
    // silent) of a clip given as samples; -inf for a file, silence or an unknown name.
    static float loudness(const std::string& name);
    // How a looping clip joins its end to its start: the step from its last
    // sample to its first over the largest step within 20 ms of the join on
    // either side. At most 1 is a join no sharper than the sound around it;
    // above that the loop clicks. +inf for a file or an unknown name.
    static float loopJoin(const std::string& name);
    // Writes every clip given as samples to `folder` as <name>.wav (16-bit
    // mono); the number written, -1 when a file cannot be written.
    static int writeAll(const std::string& folder);
    static std::vector<std::string> names();
};

class AudioSource : public Component {
    BRUNTHE_COMPONENT(AudioSource)
public:
    std::string clip;
    float volume = 1;  // 0..1
    bool loop = false;
    bool mute = false;  // plays on silently
    bool playOnAwake = false;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Plays `clip` from the start (restarts when playing).
    void play();
    // Plays a clip once beside whatever plays, at volume x volumeScale; does not
    // change `clip` and is not stopped by a later play().
    void playOneShot(const std::string& clipName, float volumeScale = 1);
    void stop();  // also ends the one-shots
    void pause();
    void unPause();
    // The main clip is playing (not paused, not finished); looping clips play until stopped.
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Seconds into the main clip.
    float time() const;
    // Volume actually sent to the device for this source (0 when muted).
    float effectiveVolume() const;

    // Pushes volume and mute changes to the device (update() does it each frame).
    void update() override;

private:
    friend class AudioSystem;
    friend class AudioListener;
    double startedAt_ = 0;  // real time at which the playing clip was at 0
    double pausedAt_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    int channel_ = -1;
    unsigned channelTicket_ = 0;
    struct OneShot {
        int channel;
        unsigned ticket;
        float scale;
        double until;  // audio clock at which it ends
    };
    std::vector<OneShot> oneShots_;
};

// Global audio switches.
class AudioListener {
public:
    // Pauses every source (the game's pause during videos, a lost window focus).
    static void setPaused(bool paused);
    static bool paused();
    static void setVolume(float v);
    static float volume();
    // While silenced nothing is heard, whatever the game sets (a match
    // replayed silently); the sources keep their state.
    static void setSilenced(bool silenced);
    // The listener's clock and switches, to go back to a moment of the run.
    struct State {
        bool paused;
        double pausedAt, pausedTotal;
        float volume;
    };
    static State save();
    static void restore(const State& s);
};

}  // namespace brunthe
