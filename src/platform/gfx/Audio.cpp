/*
 * Resolves clip names to samples made in code, samples handed in, or files under content/sounds,
 * and plays them through SDL_mixer on behalf of audio sources. Samples made in code are brought to
 * a common loudness, encoded as WAV in memory and cached as mixer chunks until the clip's version
 * changes. Sources keep their timing on a pausable clock rather than asking the mixer, so they
 * report the same state with or without a device. The mixer reuses its channels, so a source must
 * present the ticket it got at start to touch a channel later. A worker thread may build clips
 * early; its hand-over state is guarded by one mutex.
 */
#include "Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ClipBuilder.h"
#include "Engine.h"
#include "Events.h"
#include "Files.h"
#include "GfxSystem.h"
#include "Log.h"
#include "Registry.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(AudioSource);

// ---------------------------------------------------------------- clips

namespace {

// Holds either samples or a file path. The version rises when samples are made or replaced, which
// is how AudioSystem::start sees that its cached chunk is stale.
struct Clip {
    std::vector<float> samples;
    int rate = 44100;
    std::string file;  // a file in content/sounds instead of samples
    float length = 0;
    int version = 0;
    bool made = true;  // false: one of ClipBuilder's, its samples not made yet
};

// Entries are not erased, and a std::map does not move them on insertion, so the Clip pointers
// handed out below stay valid. The map has no lock: the worker thread must not touch it.
std::map<std::string, Clip>& clips() {
    static std::map<std::string, Clip> m;
    return m;
}

// Every clip of ClipBuilder's is known by name from the first look-up of any
// clip; its samples are made when first needed (readyClip).
void addBuiltins() {
    static bool made = false;
    if (made) return;
    made = true;
    for (const std::string& name : ClipBuilder::names()) {
        // try_emplace leaves alone a clip that addPcm stored under the same name before the first
        // look-up, so that one wins over the built-in.
        auto [it, added] = clips().try_emplace(name);
        if (added) it->second.made = false;
    }
}

// The clip with its samples made (below).
Clip* readyClip(const std::string& name);

// The clip of that name, its samples perhaps not made yet (enough to know it
// exists); nullptr for an unknown name.
Clip* findClip(const std::string& name) {
    addBuiltins();
    auto& m = clips();
    auto it = m.find(name);
    if (it != m.end()) return &it->second;
    // A file in content/sounds; names come from content, so stay inside that folder.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return nullptr;
    // A .wav is preferred to an .ogg of the same name. Misses are not remembered, so an unknown
    // name goes to the disk at each look-up.
    for (const char* ext : {".wav", ".ogg"}) {
        std::string path = Files::join(Files::join(Files::contentFolder(), "sounds"), name + ext);
        if (!Files::exists(path)) continue;
        Clip c;
        c.file = path;
        if (Mix_Chunk* ch = Mix_LoadWAV(path.c_str())) {
            // The chunk has been converted to the device's format, so its length is measured in
            // that format: at 44100 Hz, stereo, 16 bits, 176400 bytes / (44100 * 2 * 2) is 1
            // second.
            int freq = 0, channels = 0;
            Uint16 fmt = 0;
            if (Mix_QuerySpec(&freq, &fmt, &channels) && freq > 0)
                c.length = static_cast<float>(ch->alen) / (freq * channels * (SDL_AUDIO_BITSIZE(fmt) / 8));
            Mix_FreeChunk(ch);
        } else if (std::string(ext) == ".wav") {
            // No device: read the length from the header.
            SDL_AudioSpec spec;
            Uint8* buf = nullptr;
            Uint32 len = 0;
            if (SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) {
                c.length = static_cast<float>(len) / (spec.freq * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8));
                SDL_FreeWAV(buf);
            }
        }
        // The clip is stored even if its length could not be read; it then stays 0.
        auto [pos, _] = m.emplace(name, std::move(c));
        return &pos->second;
    }
    return nullptr;
}

// Encodes the samples as a 16-bit mono WAV in memory, so that clips made in code reach the mixer
// through the same loader as files. Numbers are pushed low byte first, as the format demands,
// whatever the machine's own order.
std::string wavBytes(const Clip& c) {
    std::string out;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    std::uint32_t data = static_cast<std::uint32_t>(c.samples.size() * 2);
    out += "RIFF";
    // The RIFF size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36, plus the samples.
    u32(36 + data);
    out += "WAVEfmt ";
    // The format chunk is 16 bytes long: PCM, one channel, the rate, bytes per second (two per
    // sample), bytes per frame, bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(c.rate));
    u32(static_cast<std::uint32_t>(c.rate * 2));
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    // Samples must lie within -1 to 1, as nothing here clamps them: 1 becomes 32767, 0.5 becomes
    // 16384.
    for (float v : c.samples) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    return out;
}

// The audio clock: real time that stands still while the listener is paused.
struct Clock {
    // Paused at 10 s and resumed at 14 s, pausedTotal is 4, so now() stays at 10 during the pause
    // and reads 11 at real time 15.
    bool paused = false;
    double pausedAt = 0, pausedTotal = 0;
    float volume = 1;
    bool silenced = false;
    double now() const { return (paused ? pausedAt : Time::unscaledTime()) - pausedTotal; }
};
Clock& clock() {
    static Clock c;
    return c;
}

}  // namespace

bool AudioClips::has(const std::string& name) { return findClip(name) != nullptr; }

// Not a cheap query for a built-in clip: the first call makes its samples, or waits for the thread
// that is making them. An unknown name gives 0.
float AudioClips::length(const std::string& name) {
    Clip* c = readyClip(name);
    return c ? c->length : 0;
}

namespace {
// The ear's weighting of loudness meters (a high shelf of +4 dB above about
// 1.7 kHz, a high-pass below about 40 Hz), as two biquads at any rate: a deep
// thump measures quieter than a bright beep of the same power, as it sounds.
struct Biquad {
    // The coefficients are already divided by a0. z1 and z2 carry the filter's memory from sample
    // to sample, so each signal needs a fresh Biquad and its samples in order.
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
std::vector<double> weighted(const std::vector<float>& v, int rate) {
    const double pi = 3.14159265358979;
    // The tangent maps the corner frequency to this sample rate, which is why no table per rate is
    // needed.
    double k = std::tan(pi * 1681.974450955533 / rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    // The numerator 1, -2, 1 sums to zero, so a constant offset in the samples adds nothing once
    // the filter has settled.
    Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    std::vector<double> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = highPass.run(shelf.run(v[i]));
    return out;
}

// Loudness of samples: the weighted power over the 20 ms windows that are not
// silent, in LUFS (dB of full scale for a 1 kHz tone); -inf for silence.
float loudnessOf(const std::vector<float>& samples, int rate) {
    const std::vector<double> v = weighted(samples, rate);
    // 882 samples at 44100 Hz. The minimum of 1 keeps the loop below advancing when the rate is
    // under 50.
    const size_t w = std::max<size_t>(1, static_cast<size_t>(rate) / 50);
    double sum = 0;
    size_t n = 0;
    for (size_t at = 0; at < v.size(); at += w) {
        double win = 0;
        // The last window may be shorter; it is judged by its own length, and n counts only
        // samples of windows that were kept.
        size_t end = std::min(v.size(), at + w);
        for (size_t i = at; i < end; ++i) win += v[i] * v[i];
        if (win / static_cast<double>(end - at) < 1e-6) continue;  // below -60 dB: a pause
        sum += win;
        n += end - at;
    }
    // No window above the threshold, or a sum spoilt by infinite or NaN samples, both count as
    // silence, which spares callers a NaN.
    if (n == 0 || !std::isfinite(sum)) return -std::numeric_limits<float>::infinity();
    // A mean weighted power of 0.01 gives -20 - 0.691, about -20.7.
    return static_cast<float>(-0.691 + 10.0 * std::log10(sum / static_cast<double>(n)));
}

// Every clip made in code plays at the same loudness, so no sound stands out
// of the mix by being made louder: scaled to kLevel, peaks rounded off softly
// below full scale, the gain corrected again for what the rounding took.
constexpr float kLevel = -20.0f;
void level(std::vector<float>& v, int rate) {
    float l = loudnessOf(v, rate);
    // Silence has no finite gain that would bring it to kLevel, so it is left as it is.
    if (!std::isfinite(l)) return;
    // Each pass scales these untouched samples; scaling v again would round off peaks that were
    // already rounded.
    const std::vector<float> raw = v;
    // A clip measured at -26 needs 6 dB more: 10^(6/20), a gain of about 2.
    float gain = std::pow(10.0f, (kLevel - l) / 20.0f);
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < v.size(); ++i) {
            float y = raw[i] * gain;
            if (!std::isfinite(y)) y = 0;
            // Up to 0.8 a sample passes unchanged; beyond that tanh bends it towards 1. A scaled
            // value of 1.0 becomes 0.8 + 0.2 * tanh(1), about 0.95, and the sign is kept.
            v[i] = std::abs(y) <= 0.8f ? y : std::copysign(0.8f + 0.2f * std::tanh((std::abs(y) - 0.8f) / 0.2f), y);
        }
        l = loudnessOf(v, rate);
        // Within 0.05 dB is close enough. With three passes at most, a clip with very sharp peaks
        // may still end a little off kLevel.
        if (!std::isfinite(l) || std::abs(l - kLevel) < 0.05f) break;
        gain *= std::pow(10.0f, (kLevel - l) / 20.0f);
    }
}

// A clip of ClipBuilder's as it is played: its samples levelled.
std::vector<float> builtinSamples(const std::string& name) {
    // Runs on the worker thread or the game loop, and is called without the lock held. The 44100
    // must match the rate readyClip stores in the clip.
    std::vector<float> v = ClipBuilder::make(name);
    level(v, 44100);
    return v;
}

// With a sound device, a thread makes ClipBuilder's clips ahead of need, the
// music loops first, and hands each over when the game loop first needs it;
// one asked for first is made by the game loop itself (and one being made is
// waited for), so it is the same clip whichever made it.
struct Ahead {
    // Guards all the other fields here; cv signals that making has changed.
    std::mutex m;
    std::condition_variable cv;
    std::map<std::string, std::vector<float>> done;  // made, not yet handed over
    // Names are not taken out again, so a later run of the thread skips what was already made.
    std::set<std::string> claimed;                  // made (or being made) by either side
    std::string making;                              // by the thread, now
    bool stop = false;
};
Ahead& ahead() {
    static Ahead a;
    return a;
}

// Body of the worker thread. It takes the lock only to claim a name and to deliver the result, so
// the game loop can claim other clips while one is being made.
void makeAhead() {
    Ahead& a = ahead();
    for (const std::string& name : ClipBuilder::names()) {
        {
            std::lock_guard lock(a.m);
            // Checked between clips only, so a shutdown waits for the clip in hand to be finished.
            if (a.stop) return;
            if (!a.claimed.insert(name).second) continue;
            a.making = name;
        }
        std::vector<float> v = builtinSamples(name);
        {
            std::lock_guard lock(a.m);
            // The result is stored and making cleared under one lock, so a waiter that wakes finds
            // the samples in done.
            a.done[name] = std::move(v);
            a.making.clear();
        }
        a.cv.notify_all();
    }
}

// The clip with its samples: one of ClipBuilder's is made now if it is not yet.
Clip* readyClip(const std::string& name) {
    Clip* c = findClip(name);
    // File clips and those from addPcm count as made and return here without taking the lock.
    if (!c || c->made) return c;
    std::vector<float> v;
    bool handed = false;
    {
        Ahead& a = ahead();
        std::unique_lock lock(a.m);
        // Blocks only if the thread is on this very clip. One it has not begun is claimed below
        // and made here instead.
        a.cv.wait(lock, [&] { return a.making != name; });
        if (auto it = a.done.find(name); it != a.done.end()) {
            v = std::move(it->second);
            a.done.erase(it);
            handed = true;
        }
        // Claimed before the lock is released, or the thread could start on the same clip while it
        // is made below.
        a.claimed.insert(name);
    }
    if (!handed) v = builtinSamples(name);
    c->rate = 44100;
    c->samples = std::move(v);
    c->length = static_cast<float>(c->samples.size()) / static_cast<float>(c->rate);
    c->made = true;
    c->version += 1;
    return c;
}
}  // namespace

// File clips hold no samples here, so they give minus infinity, as do unknown names and silence.
float AudioClips::loudness(const std::string& name) {
    Clip* c = readyClip(name);
    if (!c || c->samples.empty()) return -std::numeric_limits<float>::infinity();
    return loudnessOf(c->samples, c->rate);
}

// Compares the step from the last sample back to the first with the largest step near either end.
// A jump of 0.02 where neighbours differ by up to 0.1 gives 0.2; a result well above 1 means the
// seam is rougher than the sound around it. Clips without enough samples give infinity.
float AudioClips::loopJoin(const std::string& name) {
    Clip* c = readyClip(name);
    if (!c || c->samples.size() < 4) return std::numeric_limits<float>::infinity();
    const std::vector<float>& v = c->samples;
    // About 20 ms from each end, limited to half the clip so that the two stretches do not overlap
    // or read past the ends: 4 samples give w = 1.
    const size_t n = v.size(), w = std::min(n / 2 - 1, static_cast<size_t>(c->rate) / 50);
    float around = 0;
    for (size_t i = 0; i < w; ++i) {
        around = std::max(around, std::abs(v[i + 1] - v[i]));
        around = std::max(around, std::abs(v[n - 1 - i] - v[n - 2 - i]));
    }
    const float jump = std::abs(v[0] - v[n - 1]);
    if (jump == 0) return 0;
    return around > 0 ? jump / around : std::numeric_limits<float>::infinity();
}

int AudioClips::writeAll(const std::string& folder) {
    addBuiltins();
    if (!Files::makeFolders(folder)) return -1;
    int n = 0;
    for (auto& [name, c] : clips()) {
        // The name is already in the map, so this fills c in place and inserts nothing that would
        // disturb the loop.
        readyClip(name);
        // A clip backed by a file has no samples and is not written or counted. A failed write
        // returns -1 but leaves the earlier files in place.
        if (c.samples.empty()) continue;
        if (!Files::writeText(Files::join(folder, name + ".wav"), wavBytes(c))) return -1;
        ++n;
    }
    return n;
}

void AudioClips::addPcm(const std::string& name, std::vector<float> samples, int rate) {
    Clip& c = clips()[name];
    // Carried over the reset below: starting again at 0 could match the version of a cached chunk,
    // and the old sound would go on playing.
    int version = c.version + 1;
    c = Clip{};
    c.rate = rate > 0 ? rate : 44100;
    level(samples, c.rate);
    c.samples = std::move(samples);
    c.length = static_cast<float>(c.samples.size()) / c.rate;
    c.version = version;
}

// Files in content/sounds are listed only once they have been looked up by name.
std::vector<std::string> AudioClips::names() {
    addBuiltins();
    std::vector<std::string> out;
    for (auto& [n, _] : clips()) out.push_back(n);
    return out;
}

// ---------------------------------------------------------------- listener

void AudioListener::setPaused(bool p) {
    Clock& c = clock();
    // Pausing twice would move pausedAt, and resuming twice would add the same pause to
    // pausedTotal again.
    if (p == c.paused) return;
    if (p) {
        c.pausedAt = Time::unscaledTime();
        c.paused = true;
    } else {
        c.pausedTotal += Time::unscaledTime() - c.pausedAt;
        c.paused = false;
    }
    // Zero when no device is open; the clock above has been switched all the same.
    if (Mix_QuerySpec(nullptr, nullptr, nullptr)) {
        if (p) Mix_Pause(-1);
        else {
            Mix_Resume(-1);
            // Sources paused on their own stay paused.
            if (Engine* e = Engine::get())
                for (auto* s : e->findObjectsOfType<AudioSource>(true))
                    if (s->isPaused() && s->channel_ >= 0) Mix_Pause(s->channel_);
        }
    }
}

bool AudioListener::paused() { return clock().paused; }

// Channels already playing take the new value when their sources next update.
void AudioListener::setVolume(float v) { clock().volume = std::clamp(v, 0.0f, 1.0f); }
float AudioListener::volume() { return clock().volume; }
void AudioListener::setSilenced(bool on) { clock().silenced = on; }

AudioListener::State AudioListener::save() {
    const Clock& c = clock();
    return {c.paused, c.pausedAt, c.pausedTotal, c.volume};
}

// Puts back the clock only: silenced keeps its present value, and the mixer's channels are not
// paused or resumed here.
void AudioListener::restore(const State& s) {
    Clock& c = clock();
    c.paused = s.paused;
    c.pausedAt = s.pausedAt;
    c.pausedTotal = s.pausedTotal;
    c.volume = s.volume;
}

// ---------------------------------------------------------------- source

void AudioSource::fields(FieldVisitor& f) {
    f.field("clip", clip);
    f.field("volume", volume);
    f.field("loop", loop);
    f.field("mute", mute);
    f.field("playOnAwake", playOnAwake);
}

void AudioSource::onEnable() {
    if (playOnAwake && !clip.empty()) play();
}
void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

// Mute and silenced both win over the volumes. Otherwise the two multiply: a source at 0.5 under a
// listener at 0.5 plays at 0.25.
float AudioSource::effectiveVolume() const {
    return mute || clock().silenced ? 0 : std::clamp(volume, 0.0f, 1.0f) * clock().volume;
}

// Starts over from the beginning if already playing; one-shots of this source go on. Without a
// device channel_ stays -1, but playing_ and startedAt_ are set, so time() and isPlaying() still
// work.
void AudioSource::play() {
    AudioSystem* sys = AudioSystem::current();
    if (sys && channel_ >= 0) sys->halt(channel_, channelTicket_);
    channel_ = -1;
    playing_ = false;
    paused_ = false;
    if (!AudioClips::has(clip)) {
        if (!clip.empty()) Log::warning("audio clip \"" + clip + "\" not found (" + gameObject()->path() + ")");
        return;
    }
    playing_ = true;
    startedAt_ = clock().now();
    if (sys) channel_ = sys->start(clip, effectiveVolume(), loop, channelTicket_);
    if (Events::enabled())
        Events::emit("sound", {{"clip", clip},
                               {"source", gameObject()->path()},
                               {"muted", mute},
                               {"loop", loop},
                               {"volume", effectiveVolume()}});
}

void AudioSource::playOneShot(const std::string& name, float scale) {
    if (!AudioClips::has(name)) {
        Log::warning("audio clip \"" + name + "\" not found (" + gameObject()->path() + ")");
        return;
    }
    double now = clock().now();
    // Finished one-shots are cleared out when the next one starts, which keeps the list from
    // growing.
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [now](const OneShot& o) { return o.until <= now; }),
                    oneShots_.end());
    // The end is set on the audio clock, so a listener pause postpones it. A negative scale
    // becomes 0; one above 1 can raise a quiet source, but start() caps the product at 1.
    OneShot o{-1, 0, std::max(0.0f, scale), now + AudioClips::length(name)};
    if (AudioSystem* sys = AudioSystem::current()) o.channel = sys->start(name, effectiveVolume() * o.scale, false, o.ticket);
    oneShots_.push_back(o);
    if (Events::enabled())
        Events::emit("sound", {{"clip", name},
                               {"source", gameObject()->path()},
                               {"muted", mute},
                               {"oneShot", true},
                               {"volume", effectiveVolume() * o.scale}});
}

void AudioSource::stop() {
    AudioSystem* sys = AudioSystem::current();
    if (sys) {
        // If the channel has since gone to another sound, the ticket no longer matches and that
        // sound is left alone.
        if (channel_ >= 0) sys->halt(channel_, channelTicket_);
        for (auto& o : oneShots_)
            if (o.channel >= 0) sys->halt(o.channel, o.ticket);
    }
    oneShots_.clear();
    channel_ = -1;
    playing_ = false;
    paused_ = false;
}

// Holds the main clip only; one-shots keep sounding.
void AudioSource::pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    pausedAt_ = clock().now();
    if (AudioSystem* sys = AudioSystem::current(); sys && channel_ >= 0) sys->pause(channel_, channelTicket_, true);
}

void AudioSource::unPause() {
    if (!paused_) return;
    paused_ = false;
    // Moves the start forward by the length of the pause: started at 2, paused at 5, resumed at 9,
    // the start becomes 6 and time() continues from 3.
    startedAt_ += clock().now() - pausedAt_;
    if (AudioSystem* sys = AudioSystem::current(); sys && channel_ >= 0) sys->pause(channel_, channelTicket_, false);
}

float AudioSource::time() const {
    if (!playing_) return 0;
    double el = (paused_ ? pausedAt_ : clock().now()) - startedAt_;
    float len = AudioClips::length(clip);
    // 3.5 s into a looping clip of 2 s reads as 1.5.
    if (loop && len > 0) el = std::fmod(el, static_cast<double>(len));
    return static_cast<float>(std::max(0.0, el));
}

// playing_ is not cleared when a clip runs out, so the end is found by comparing the clock with
// the clip's length. A listener pause stops that clock, and the source still counts as playing.
bool AudioSource::isPlaying() const {
    if (!playing_ || paused_) return false;
    if (loop) return true;
    return clock().now() - startedAt_ < AudioClips::length(clip);
}

// Passes volume, mute and listener changes on to the channels already sounding, since the mixer
// keeps the level it was last given.
void AudioSource::update() {
    AudioSystem* sys = AudioSystem::current();
    if (!sys) return;
    float v = effectiveVolume();
    if (channel_ >= 0) sys->setVolume(channel_, channelTicket_, v);
    for (auto& o : oneShots_)
        if (o.channel >= 0) sys->setVolume(o.channel, o.ticket, v * o.scale);
}

// ---------------------------------------------------------------- system

struct AudioSystem::Impl {
    bool device = false;
    std::thread ahead;  // makes the clips ahead of need (makeAhead)
    std::map<std::string, std::pair<Mix_Chunk*, int>> chunks;  // chunk and clip version
    // One counter per channel, raised at each start. A caller's ticket matches only until the
    // channel is given to another sound.
    std::vector<unsigned> tickets;
};

namespace {
AudioSystem* currentAudio = nullptr;
}

AudioSystem::AudioSystem(bool headless) : impl_(std::make_unique<Impl>()) {
    // Set even when headless or when opening the device fails: current() then returns a system
    // whose start() gives -1 and whose other channel calls do nothing.
    currentAudio = this;
    if (headless) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("no audio: ") + SDL_GetError());
        return;
    }
    // A buffer of 1024 frames is about 23 ms at 44100 Hz.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::warning(std::string("no audio device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(32);
    impl_->tickets.assign(32, 0);
    impl_->device = true;
#ifndef __EMSCRIPTEN__  // a page has one thread: there each is made when first needed
    {
        std::lock_guard lock(ahead().m);
        // The flag is shared by successive systems, and an earlier destructor may have left it
        // true, which would end the new thread at once.
        ahead().stop = false;
    }
    impl_->ahead = std::thread(makeAhead);
#endif
}

AudioSystem::~AudioSystem() {
    if (impl_->ahead.joinable()) {
        {
            std::lock_guard lock(ahead().m);
            // Set under the lock the thread checks it with. The join must follow, since destroying
            // a joinable std::thread ends the program.
            ahead().stop = true;
        }
        impl_->ahead.join();
    }
    if (impl_->device) {
        // Channels play straight from the chunks, so they are halted before the chunks are freed,
        // and the device is closed after both.
        Mix_HaltChannel(-1);
        for (auto& [_, c] : impl_->chunks) Mix_FreeChunk(c.first);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // A newer system may have taken over as current; it must not be cleared by an older one going
    // away.
    if (currentAudio == this) currentAudio = nullptr;
}

AudioSystem* AudioSystem::current() { return currentAudio; }
bool AudioSystem::hasDevice() const { return impl_->device; }

void AudioSystem::beginFrame() {}

// Returns the channel and fills in its ticket, or returns -1 with the ticket at 0 when nothing
// could be played.
int AudioSystem::start(const std::string& name, float volume, bool loop, unsigned& ticket) {
    ticket = 0;
    if (!impl_->device) return -1;
    Clip* c = readyClip(name);
    if (!c) return -1;
    auto& slot = impl_->chunks[name];
    if (!slot.first || slot.second != c->version) {
        if (slot.first) Mix_FreeChunk(slot.first);
        if (!c->file.empty()) slot.first = Mix_LoadWAV(c->file.c_str());
        else {
            std::string wav = wavBytes(*c);
            // The mixer decodes into memory of its own, so wav may go out of scope afterwards; the
            // 1 makes it close the stream as well.
            slot.first = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        }
        slot.second = c->version;
        // The empty slot stays in the cache, and the test above loads it again at the next start.
        if (!slot.first) {
            Log::warning("audio clip \"" + name + "\": " + Mix_GetError());
            return -1;
        }
    }
    int ch = Mix_PlayChannel(-1, slot.first, loop ? -1 : 0);
    if (ch < 0) {
        // Passing -1 only asks for the count. With all channels busy it is doubled, 32 to 64, and
        // the tickets grow with it, so no playing sound is cut off.
        int n = Mix_AllocateChannels(-1);
        Mix_AllocateChannels(n * 2);
        impl_->tickets.resize(static_cast<size_t>(n) * 2, 0);
        ch = Mix_PlayChannel(-1, slot.first, loop ? -1 : 0);
        if (ch < 0) return -1;
    }
    if (static_cast<size_t>(ch) >= impl_->tickets.size()) impl_->tickets.resize(ch + 1, 0);
    // Raised before use, so a channel's first ticket is 1 and differs from the 0 that stands for
    // no channel.
    ticket = ++impl_->tickets[ch];
    // The level belongs to the channel and outlasts the sound before, so it is set at each start:
    // 0.5 becomes 64 of 128.
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    // A newly started channel runs even if the others were paused earlier, so it has to be held
    // here.
    if (clock().paused) Mix_Pause(ch);
    return ch;
}

void AudioSystem::setVolume(int ch, unsigned ticket, float volume) {
    if (!impl_->device || ch < 0 || static_cast<size_t>(ch) >= impl_->tickets.size() || impl_->tickets[ch] != ticket) return;
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void AudioSystem::halt(int ch, unsigned ticket) {
    if (!impl_->device || ch < 0 || static_cast<size_t>(ch) >= impl_->tickets.size() || impl_->tickets[ch] != ticket) return;
    Mix_HaltChannel(ch);
}

// A resume asked for while the listener is paused is not passed on;
// AudioListener::setPaused(false) resumes the channel later.
void AudioSystem::pause(int ch, unsigned ticket, bool p) {
    if (!impl_->device || ch < 0 || static_cast<size_t>(ch) >= impl_->tickets.size() || impl_->tickets[ch] != ticket) return;
    if (p) Mix_Pause(ch);
    else if (!clock().paused) Mix_Resume(ch);
}

}  // namespace brunthe
