#include "Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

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

struct Clip {
    std::vector<float> samples;
    int rate = 44100;
    std::string file;  // a file in content/sounds instead of samples
    float length = 0;
    int version = 0;
};

constexpr float kPi = 3.14159265f;

struct Synth {
    int rate = 44100;
    std::vector<float> out;
    explicit Synth(float seconds) : out(static_cast<size_t>(seconds * 44100), 0.0f) {}
    float t(size_t i) const { return static_cast<float>(i) / rate; }
    // Adds a tone with a pitch glide and an exponential decay.
    void tone(float start, float dur, float f0, float f1, float amp, float decay, int wave = 0) {
        size_t a = static_cast<size_t>(start * rate), n = static_cast<size_t>(dur * rate);
        double phase = 0;
        for (size_t i = 0; i < n && a + i < out.size(); ++i) {
            float k = static_cast<float>(i) / n;
            float f = f0 + (f1 - f0) * k;
            phase += f / rate;
            float ph = static_cast<float>(phase - std::floor(phase));
            float w;
            switch (wave) {
                case 1: w = ph < 0.5f ? 1.0f : -1.0f; break;             // square
                case 2: w = 4 * std::abs(ph - 0.5f) - 1; break;           // triangle
                case 3: w = 2 * ph - 1; break;                             // saw
                default: w = std::sin(2 * kPi * ph); break;
            }
            float env = std::exp(-decay * t(i)) * std::min(1.0f, t(i) * 400) * std::min(1.0f, (n - i) / (0.004f * rate));
            out[a + i] += w * amp * env;
        }
    }
    void noise(float start, float dur, float amp, float decay, float smooth) {
        size_t a = static_cast<size_t>(start * rate), n = static_cast<size_t>(dur * rate);
        std::uint32_t s = 0x1234567u;
        float y = 0;
        for (size_t i = 0; i < n && a + i < out.size(); ++i) {
            s = s * 1664525u + 1013904223u;
            float x = static_cast<float>(s >> 8) / 8388608.0f - 1;
            y += (x - y) * smooth;
            out[a + i] += y * amp * std::exp(-decay * t(i));
        }
    }
    std::vector<float> done(float gain = 1) {
        for (auto& v : out) v = std::clamp(v * gain, -1.0f, 1.0f);
        return std::move(out);
    }
};

float note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

// A looping tune: bass, chord arpeggio and an optional lead on a fixed grid.
std::vector<float> music(float bpm, const std::vector<std::vector<int>>& chords, int wave, float leadAmp,
                         const std::vector<int>& lead) {
    float beat = 60 / bpm;
    float bar = beat * 4;
    Synth s(bar * chords.size());
    for (size_t c = 0; c < chords.size(); ++c) {
        float t0 = c * bar;
        const auto& ch = chords[c];
        for (int b = 0; b < 4; ++b) s.tone(t0 + b * beat, beat * 0.95f, note(ch[0] - 24), note(ch[0] - 24), 0.30f, 3, 0);
        for (int k = 0; k < 8; ++k) {
            int n = ch[k % ch.size()];
            s.tone(t0 + k * beat / 2, beat / 2, note(n), note(n), 0.11f, 5, wave);
        }
    }
    for (size_t i = 0; i < lead.size(); ++i)
        if (lead[i] > -100) s.tone(i * beat / 2, beat / 2 * 0.9f, note(lead[i] + 12), note(lead[i] + 12), leadAmp, 2.5f, 2);
    return s.done();
}

std::map<std::string, Clip>& clips() {
    static std::map<std::string, Clip> m;
    return m;
}

void addBuiltins() {
    static bool made = false;
    if (made) return;
    made = true;
    {
        Synth s(0.16f);
        s.tone(0, 0.16f, 170, 55, 0.9f, 22, 0);
        s.noise(0, 0.03f, 0.5f, 90, 0.6f);
        AudioClips::addPcm("punch", s.done());
    }
    {
        Synth s(0.13f);
        s.noise(0, 0.13f, 0.9f, 30, 0.35f);
        s.tone(0, 0.06f, 900, 300, 0.3f, 40, 1);
        AudioClips::addPcm("hit", s.done());
    }
    {
        Synth s(0.22f);
        s.tone(0, 0.22f, 240, 110, 0.45f, 12, 1);
        s.noise(0, 0.05f, 0.3f, 60, 0.4f);
        AudioClips::addPcm("dame", s.done());
    }
    {
        Synth s(0.9f);
        s.tone(0, 0.9f, 420, 70, 0.5f, 3, 3);
        s.tone(0, 0.9f, 210, 40, 0.3f, 3, 0);
        AudioClips::addPcm("death", s.done());
    }
    {
        Synth s(0.32f);
        s.tone(0, 0.08f, 988, 988, 0.35f, 4, 1);
        s.tone(0.08f, 0.24f, 1319, 1319, 0.35f, 9, 1);
        AudioClips::addPcm("coin", s.done());
    }
    {
        Synth s(0.18f);
        s.tone(0, 0.18f, 880, 880, 0.6f, 6, 0);
        AudioClips::addPcm("beep", s.done());
    }
    {
        Synth s(0.5f);
        s.tone(0, 0.5f, 1320, 1320, 0.45f, 4, 0);
        s.tone(0, 0.5f, 660, 660, 0.35f, 4, 2);
        AudioClips::addPcm("go", s.done());
    }
    {
        Synth s(0.04f);
        s.tone(0, 0.04f, 2000, 1200, 0.4f, 60, 0);
        AudioClips::addPcm("click", s.done());
    }
    // Semitones from A4: C4 = -9, D4 = -7, E4 = -5, F4 = -4, G4 = -2, A4 = 0, B4 = 2.
    const int R = -1000;
    AudioClips::addPcm("music_title", music(104, {{-9, -5, -2, 3}, {-12, -9, -5, 0}, {-4, 0, 3, 7}, {-2, 2, 5, 10}}, 2, 0.12f,
                                             {3, R, 5, 7, 5, R, 3, 0, 3, R, 0, -2, -5, R, R, R, 7, R, 8, 7, 5, R, 3, 5,
                                              10, R, 7, R, 5, 3, 2, R}));
    AudioClips::addPcm("music_fight", music(150, {{-12, -5, 0, 3}, {-12, -5, 0, 3}, {-16, -9, -4, 0}, {-14, -7, -2, 2}}, 1,
                                             0.10f, {0, 0, 3, 0, 5, 3, 0, R, 0, 0, 3, 0, 7, 5, 3, R, -4, -4, 0, -4, 3, 0, -4, R,
                                                     -2, -2, 2, -2, 5, 2, 7, R}));
    AudioClips::addPcm("music_calm", music(84, {{-9, -5, -2}, {-7, -4, 0}, {-4, 0, 3}, {-5, -2, 2}}, 0, 0, {}));
}

Clip* findClip(const std::string& name) {
    addBuiltins();
    auto& m = clips();
    auto it = m.find(name);
    if (it != m.end()) return &it->second;
    // A file in content/sounds; names come from content, so stay inside that folder.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return nullptr;
    for (const char* ext : {".wav", ".ogg"}) {
        std::string path = Files::join(Files::join(Files::contentFolder(), "sounds"), name + ext);
        if (!Files::exists(path)) continue;
        Clip c;
        c.file = path;
        if (Mix_Chunk* ch = Mix_LoadWAV(path.c_str())) {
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
        auto [pos, _] = m.emplace(name, std::move(c));
        return &pos->second;
    }
    return nullptr;
}

std::string wavBytes(const Clip& c) {
    std::string out;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    std::uint32_t data = static_cast<std::uint32_t>(c.samples.size() * 2);
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(c.rate));
    u32(static_cast<std::uint32_t>(c.rate * 2));
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    for (float v : c.samples) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    return out;
}

// The audio clock: real time that stands still while the listener is paused.
struct Clock {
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

float AudioClips::length(const std::string& name) {
    Clip* c = findClip(name);
    return c ? c->length : 0;
}

namespace {
// Loudness of samples: the RMS over the 20 ms windows that are not silent, in
// dB of full scale; -inf for silence.
float loudnessOf(const std::vector<float>& v, int rate) {
    const size_t w = std::max<size_t>(1, static_cast<size_t>(rate) / 50);
    double sum = 0;
    size_t n = 0;
    for (size_t at = 0; at < v.size(); at += w) {
        double win = 0;
        size_t end = std::min(v.size(), at + w);
        for (size_t i = at; i < end; ++i) win += static_cast<double>(v[i]) * v[i];
        if (win / static_cast<double>(end - at) < 1e-6) continue;  // below -60 dB: a pause
        sum += win;
        n += end - at;
    }
    if (n == 0) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(10.0 * std::log10(sum / static_cast<double>(n)));
}

// Every clip made in code plays at the same loudness, so no sound stands out
// of the mix by being made louder: scaled to kLevel, peaks then rounded off
// softly below full scale (which keeps the loudness within a fraction of a dB).
constexpr float kLevel = -20.0f;
void level(std::vector<float>& v, int rate) {
    float l = loudnessOf(v, rate);
    if (!std::isfinite(l)) return;
    const float gain = std::pow(10.0f, (kLevel - l) / 20.0f);
    for (float& x : v) {
        float y = x * gain;
        if (!std::isfinite(y)) y = 0;
        x = std::abs(y) <= 0.8f ? y : std::copysign(0.8f + 0.2f * std::tanh((std::abs(y) - 0.8f) / 0.2f), y);
    }
}
}  // namespace

float AudioClips::loudness(const std::string& name) {
    Clip* c = findClip(name);
    if (!c || c->samples.empty()) return -std::numeric_limits<float>::infinity();
    return loudnessOf(c->samples, c->rate);
}

void AudioClips::addPcm(const std::string& name, std::vector<float> samples, int rate) {
    Clip& c = clips()[name];
    int version = c.version + 1;
    c = Clip{};
    c.rate = rate > 0 ? rate : 44100;
    level(samples, c.rate);
    c.samples = std::move(samples);
    c.length = static_cast<float>(c.samples.size()) / c.rate;
    c.version = version;
}

std::vector<std::string> AudioClips::names() {
    addBuiltins();
    std::vector<std::string> out;
    for (auto& [n, _] : clips()) out.push_back(n);
    return out;
}

// ---------------------------------------------------------------- listener

void AudioListener::setPaused(bool p) {
    Clock& c = clock();
    if (p == c.paused) return;
    if (p) {
        c.pausedAt = Time::unscaledTime();
        c.paused = true;
    } else {
        c.pausedTotal += Time::unscaledTime() - c.pausedAt;
        c.paused = false;
    }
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

void AudioListener::setVolume(float v) { clock().volume = std::clamp(v, 0.0f, 1.0f); }
float AudioListener::volume() { return clock().volume; }
void AudioListener::setSilenced(bool on) { clock().silenced = on; }

AudioListener::State AudioListener::save() {
    const Clock& c = clock();
    return {c.paused, c.pausedAt, c.pausedTotal, c.volume};
}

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

float AudioSource::effectiveVolume() const {
    return mute || clock().silenced ? 0 : std::clamp(volume, 0.0f, 1.0f) * clock().volume;
}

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
    Events::emit("sound", {{"clip", clip}, {"source", gameObject()->path()}, {"muted", mute}, {"loop", loop}});
}

void AudioSource::playOneShot(const std::string& name, float scale) {
    if (!AudioClips::has(name)) {
        Log::warning("audio clip \"" + name + "\" not found (" + gameObject()->path() + ")");
        return;
    }
    double now = clock().now();
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [now](const OneShot& o) { return o.until <= now; }),
                    oneShots_.end());
    OneShot o{-1, 0, std::max(0.0f, scale), now + AudioClips::length(name)};
    if (AudioSystem* sys = AudioSystem::current()) o.channel = sys->start(name, effectiveVolume() * o.scale, false, o.ticket);
    oneShots_.push_back(o);
    Events::emit("sound", {{"clip", name}, {"source", gameObject()->path()}, {"muted", mute}, {"oneShot", true}});
}

void AudioSource::stop() {
    AudioSystem* sys = AudioSystem::current();
    if (sys) {
        if (channel_ >= 0) sys->halt(channel_, channelTicket_);
        for (auto& o : oneShots_)
            if (o.channel >= 0) sys->halt(o.channel, o.ticket);
    }
    oneShots_.clear();
    channel_ = -1;
    playing_ = false;
    paused_ = false;
}

void AudioSource::pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    pausedAt_ = clock().now();
    if (AudioSystem* sys = AudioSystem::current(); sys && channel_ >= 0) sys->pause(channel_, channelTicket_, true);
}

void AudioSource::unPause() {
    if (!paused_) return;
    paused_ = false;
    startedAt_ += clock().now() - pausedAt_;
    if (AudioSystem* sys = AudioSystem::current(); sys && channel_ >= 0) sys->pause(channel_, channelTicket_, false);
}

float AudioSource::time() const {
    if (!playing_) return 0;
    double el = (paused_ ? pausedAt_ : clock().now()) - startedAt_;
    float len = AudioClips::length(clip);
    if (loop && len > 0) el = std::fmod(el, static_cast<double>(len));
    return static_cast<float>(std::max(0.0, el));
}

bool AudioSource::isPlaying() const {
    if (!playing_ || paused_) return false;
    if (loop) return true;
    return clock().now() - startedAt_ < AudioClips::length(clip);
}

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
    std::map<std::string, std::pair<Mix_Chunk*, int>> chunks;  // chunk and clip version
    std::vector<unsigned> tickets;
};

namespace {
AudioSystem* currentAudio = nullptr;
}

AudioSystem::AudioSystem(bool headless) : impl_(std::make_unique<Impl>()) {
    currentAudio = this;
    if (headless) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("no audio: ") + SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::warning(std::string("no audio device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(32);
    impl_->tickets.assign(32, 0);
    impl_->device = true;
}

AudioSystem::~AudioSystem() {
    if (impl_->device) {
        Mix_HaltChannel(-1);
        for (auto& [_, c] : impl_->chunks) Mix_FreeChunk(c.first);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (currentAudio == this) currentAudio = nullptr;
}

AudioSystem* AudioSystem::current() { return currentAudio; }
bool AudioSystem::hasDevice() const { return impl_->device; }

void AudioSystem::beginFrame() {}

int AudioSystem::start(const std::string& name, float volume, bool loop, unsigned& ticket) {
    ticket = 0;
    if (!impl_->device) return -1;
    Clip* c = findClip(name);
    if (!c) return -1;
    auto& slot = impl_->chunks[name];
    if (!slot.first || slot.second != c->version) {
        if (slot.first) Mix_FreeChunk(slot.first);
        if (!c->file.empty()) slot.first = Mix_LoadWAV(c->file.c_str());
        else {
            std::string wav = wavBytes(*c);
            slot.first = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        }
        slot.second = c->version;
        if (!slot.first) {
            Log::warning("audio clip \"" + name + "\": " + Mix_GetError());
            return -1;
        }
    }
    int ch = Mix_PlayChannel(-1, slot.first, loop ? -1 : 0);
    if (ch < 0) {
        int n = Mix_AllocateChannels(-1);
        Mix_AllocateChannels(n * 2);
        impl_->tickets.resize(static_cast<size_t>(n) * 2, 0);
        ch = Mix_PlayChannel(-1, slot.first, loop ? -1 : 0);
        if (ch < 0) return -1;
    }
    if (static_cast<size_t>(ch) >= impl_->tickets.size()) impl_->tickets.resize(ch + 1, 0);
    ticket = ++impl_->tickets[ch];
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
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

void AudioSystem::pause(int ch, unsigned ticket, bool p) {
    if (!impl_->device || ch < 0 || static_cast<size_t>(ch) >= impl_->tickets.size() || impl_->tickets[ch] != ticket) return;
    if (p) Mix_Pause(ch);
    else if (!clock().paused) Mix_Resume(ch);
}

}  // namespace brunthe
