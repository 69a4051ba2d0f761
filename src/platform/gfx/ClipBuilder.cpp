#include "ClipBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>


namespace brunthe::ClipBuilder {

namespace {

constexpr int kRate = 44100;
constexpr float kPi = 3.14159265f;

enum Wave { Sine, Square, Triangle, Saw };

// A buffer of mono samples. A looping buffer wraps: what is written past its
// end is added at its start, so the sound at the loop point goes on unbroken.
struct Synth {
    std::vector<float> out;
    bool wrap = false;
    explicit Synth(float seconds, bool loop = false) : out(static_cast<size_t>(seconds * kRate), 0.0f), wrap(loop) {}

    void add(size_t at, float v) {
        if (at < out.size()) out[at] += v;
        else if (wrap && !out.empty()) out[at % out.size()] += v;
    }
    // A tone gliding from f0 to f1 with an exponential decay, a 2.5 ms attack and a 4 ms release.
    void tone(float start, float dur, float f0, float f1, float amp, float decay, Wave wave = Sine) {
        const size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            phase += (f0 + (f1 - f0) * static_cast<float>(i) / static_cast<float>(n)) / kRate;
            const float ph = static_cast<float>(phase - std::floor(phase));
            float w;
            switch (wave) {
                case Square: w = ph < 0.5f ? 1.0f : -1.0f; break;
                case Triangle: w = 4 * std::abs(ph - 0.5f) - 1; break;
                case Saw: w = 2 * ph - 1; break;
                default: w = std::sin(2 * kPi * ph); break;
            }
            const float env = std::exp(-decay * t) * std::min(1.0f, t * 400) *
                              std::min(1.0f, static_cast<float>(n - i) / (0.004f * kRate));
            add(a + i, w * amp * env);
        }
    }
    // Noise through a one-pole low-pass (`smooth` 1 = white, small = dark);
    // `bright` keeps what the low-pass takes away instead (a hiss).
    void noise(float start, float dur, float amp, float decay, float smooth, std::uint32_t seed, bool bright = false) {
        const size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
        float y = 0;
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float x = static_cast<float>(seed >> 8) / 8388608.0f - 1;
            y += (x - y) * smooth;
            const float release = std::min(1.0f, static_cast<float>(n - i) / (0.003f * kRate));
            add(a + i, (bright ? x - y : y) * amp * std::exp(-decay * static_cast<float>(i) / kRate) * release);
        }
    }
    std::vector<float> done() { return std::move(out); }
};

float note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// ---------------------------------------------------------------- effects

std::vector<float> punch() {
    // A short dull thump with a slap on top.
    Synth s(0.16f);
    s.tone(0, 0.16f, 170, 55, 0.9f, 22);
    s.noise(0, 0.03f, 0.5f, 90, 0.6f, 0x1234567u);
    return s.done();
}

std::vector<float> kick() {
    // Heavier and lower than a fist: a deep whump, a leather thwack and a dark rustle.
    Synth s(0.26f);
    s.tone(0, 0.26f, 110, 38, 0.9f, 13);
    s.tone(0, 0.06f, 330, 180, 0.35f, 45, Triangle);
    s.noise(0, 0.08f, 0.55f, 40, 0.22f, 0x51a7e3u);
    return s.done();
}

std::vector<float> weaponHit() {
    // A metallic clang over a dull thud.
    Synth s(0.35f);
    s.tone(0, 0.35f, 1480, 1400, 0.25f, 14);
    s.tone(0, 0.35f, 2210, 2150, 0.15f, 18);
    s.tone(0, 0.12f, 160, 60, 0.7f, 30);
    s.noise(0, 0.05f, 0.5f, 70, 0.7f, 0x2468ace1u);
    return s.done();
}

std::vector<float> hit() {
    // Two attacks meeting: a burst of noise and a buzzing snap.
    Synth s(0.13f);
    s.noise(0, 0.13f, 0.9f, 30, 0.35f, 0x1234567u);
    s.tone(0, 0.06f, 900, 300, 0.3f, 40, Square);
    return s.done();
}

std::vector<float> shot() {
    // The gun's crack and the thump of its kick.
    Synth s(1.0f / 6);
    s.noise(0, 1.0f / 6, 0.6f, 28, 1.0f, 12345u);
    s.tone(0, 1.0f / 6, 90, 90, 0.5f, 18);
    return s.done();
}

std::vector<float> saw() {
    // A spinning blade biting: a rasping sawtooth with a whine a fifth above.
    Synth s(1.0f / 3);
    s.tone(0, 1.0f / 3, 220, 200, 0.35f, 6, Saw);
    s.tone(0, 1.0f / 3, 1320, 1250, 0.06f, 5, Saw);
    s.noise(0, 1.0f / 3, 0.12f, 6, 1.0f, 0x5a5a5a5u, true);
    return s.done();
}

std::vector<float> death() {
    Synth s(0.9f);
    s.tone(0, 0.9f, 420, 70, 0.5f, 3, Saw);
    s.tone(0, 0.9f, 210, 40, 0.3f, 3);
    return s.done();
}

std::vector<float> coin() {
    Synth s(0.32f);
    s.tone(0, 0.08f, 988, 988, 0.35f, 4, Square);
    s.tone(0.08f, 0.24f, 1319, 1319, 0.35f, 9, Square);
    return s.done();
}

std::vector<float> button() {
    // A soft pop: a quick downward blip over a tick.
    Synth s(0.06f);
    s.tone(0, 0.06f, 1250, 700, 0.5f, 55);
    s.noise(0, 0.006f, 0.25f, 300, 0.8f, 0x0b077011u);
    return s.done();
}

std::vector<float> countdown() {
    Synth s(3.6f);
    for (int i = 0; i < 3; ++i) s.tone(static_cast<float>(i), 0.2f, 660, 660, 0.5f, 10);
    s.tone(3, 0.6f, 1320, 1320, 0.45f, 4);
    s.tone(3, 0.6f, 990, 990, 0.25f, 4);
    return s.done();
}

std::vector<float> win() {
    // A rising major arpeggio held on its top note.
    Synth s(1.2f);
    const float f[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i) s.tone(0.12f * i, i == 3 ? 0.7f : 0.2f, f[i], f[i], 0.4f, i == 3 ? 3 : 9);
    return s.done();
}

std::vector<float> lose() {
    // Three falling notes sliding down at the end.
    Synth s(1.3f);
    const float f[] = {392.0f, 349.23f, 311.13f};
    for (int i = 0; i < 3; ++i) s.tone(0.22f * i, 0.3f, f[i], f[i], 0.4f, 6);
    s.tone(0.66f, 0.6f, 293.66f, 220.0f, 0.4f, 3);
    return s.done();
}

// ---------------------------------------------------------------- music

constexpr int R = -1000;  // a rest in a melody

// A loop of whole bars of four beats: a bass on the chord's root, the chord
// broken into an arpeggio, a lead melody and a drum kit, each optional.
struct Song {
    float bpm = 120;
    std::vector<std::vector<int>> chords;  // one per bar, semitones from A4
    int bassSteps = 4;                     // bass notes a bar
    float bassAmp = 0.30f;
    Wave bassWave = Sine;
    int arpSteps = 8;  // arpeggio notes a bar
    float arpAmp = 0.11f;
    Wave arpWave = Triangle;
    std::vector<int> lead;  // eighth notes from the first bar, an octave up; R rests
    float leadAmp = 0;
    Wave leadWave = Triangle;
    // Sixteen steps a bar ('x' a hit), repeated every bar from `drumsFrom`.
    std::string kick, snare, hat;
    int drumsFrom = 0;
};

std::vector<float> render(const Song& g) {
    const float beat = 60 / g.bpm, bar = beat * 4, step = beat / 4;
    Synth s(bar * static_cast<float>(g.chords.size()), true);
    for (size_t c = 0; c < g.chords.size(); ++c) {
        const float t0 = static_cast<float>(c) * bar;
        const auto& ch = g.chords[c];
        const float bassLen = bar / static_cast<float>(g.bassSteps);
        for (int b = 0; b < g.bassSteps; ++b) {
            const float f = note(ch[0] - 24);
            s.tone(t0 + static_cast<float>(b) * bassLen, bassLen * 0.95f, f, f, g.bassAmp, 3, g.bassWave);
        }
        const float arpLen = bar / static_cast<float>(g.arpSteps);
        for (int k = 0; k < g.arpSteps; ++k) {
            const float f = note(ch[static_cast<size_t>(k) % ch.size()]);
            s.tone(t0 + static_cast<float>(k) * arpLen, arpLen, f, f, g.arpAmp, 5, g.arpWave);
        }
        if (static_cast<int>(c) < g.drumsFrom) continue;
        for (int k = 0; k < 16; ++k) {
            const float t = t0 + static_cast<float>(k) * step;
            auto on = [k](const std::string& p) { return static_cast<size_t>(k) < p.size() && p[static_cast<size_t>(k)] == 'x'; };
            const std::uint32_t seed = 0x9e3779b9u * static_cast<std::uint32_t>(c * 16 + static_cast<size_t>(k) + 1);
            if (on(g.kick)) s.tone(t, 0.2f, 130, 45, 0.55f, 16);
            if (on(g.snare)) {
                s.noise(t, 0.16f, 0.32f, 24, 0.55f, seed);
                s.tone(t, 0.08f, 230, 180, 0.18f, 30, Triangle);
            }
            if (on(g.hat)) s.noise(t, 0.045f, 0.16f, 70, 0.5f, seed ^ 0xa5a5a5a5u, true);
        }
    }
    for (size_t i = 0; i < g.lead.size(); ++i)
        if (g.lead[i] > R) {
            const float f = note(g.lead[i] + 12);
            s.tone(static_cast<float>(i) * beat / 2, beat / 2 * 0.9f, f, f, g.leadAmp, 2.5f, g.leadWave);
        }
    return s.done();
}

// Semitones from A4: A3 -12, C4 -9, D4 -7, E4 -5, F4 -4, G4 -2, A4 0, B4 2, C5 3, D5 5, E5 7, F5 8, G5 10.

std::vector<float> titleMusic() {
    // Unhurried C major: C, Am, Fmaj7, G, twice, the melody answered the second time.
    Song g;
    g.bpm = 104;
    g.chords = {{-9, -5, -2, 3}, {-12, -9, -5, 0}, {-4, 0, 3, 7}, {-2, 2, 5, 10},
                {-9, -5, -2, 3}, {-12, -9, -5, 0}, {-4, 0, 3, 7}, {-2, 2, 5, 10}};
    g.leadAmp = 0.12f;
    g.lead = {3, R, 5, 7, 5, R, 3, 0, 3, R, 0, -2, -5, R, R, R, 7, R, 8, 7, 5, R, 3, 5, 10, R, 7, R, 5, 3, 2, R,
              3, R, 5, 7, 10, R, 7, 5, 3, R, 5, 3, 0, R, R, R, 8, R, 7, 5, 3, R, 0, 3, 2, R, 5, R, -2, R, R, R};
    g.hat = "x...x...x...x...";
    g.drumsFrom = 4;
    return render(g);
}

std::vector<float> fightMusic() {
    // A minor at a run: Am, Am, F, G with a square-wave arpeggio, a rock beat and a riff.
    Song g;
    g.bpm = 150;
    g.chords = {{-12, -5, 0, 3}, {-12, -5, 0, 3}, {-16, -9, -4, 0}, {-14, -7, -2, 2},
                {-12, -5, 0, 3}, {-12, -5, 0, 3}, {-16, -9, -4, 0}, {-14, -7, -2, 2}};
    g.arpWave = Square;
    g.bassSteps = 8;
    g.leadAmp = 0.10f;
    g.lead = {0, 0, 3, 0, 5, 3, 0, R, 0, 0, 3, 0, 7, 5, 3, R, -4, -4, 0, -4, 3, 0, -4, R, -2, -2, 2, -2, 5, 2, 7, R,
              0, R, -2, -5, -4, -5, -9, R, 0, R, -2, -5, -2, 0, 3, R, -4, R, -5, -9, -12, -9, -4, R, -2, R, -5, -7, -10, -7, -5, R};
    g.kick = "x.....x.x.......";
    g.snare = "....x.......x...";
    g.hat = "x.x.x.x.x.x.x.x.";
    return render(g);
}

std::vector<float> endlessMusic() {
    // Relentless D minor: Dm, Bb, C, Am over a pulsing saw bass, four on the
    // floor and off-beat hats; the lead comes in for the second half.
    Song g;
    g.bpm = 132;
    g.chords = {{-7, -4, 0, 5}, {-11, -7, -4, 1}, {-9, -5, -2, 3}, {-12, -9, -5, 0},
                {-7, -4, 0, 5}, {-11, -7, -4, 1}, {-9, -5, -2, 3}, {-12, -9, -5, 0}};
    g.bassSteps = 16;
    g.bassAmp = 0.16f;
    g.bassWave = Saw;
    g.arpSteps = 16;
    g.arpAmp = 0.07f;
    g.arpWave = Saw;
    g.leadAmp = 0.09f;
    g.leadWave = Square;
    g.lead = std::vector<int>(32, R);
    for (int n : {-7, R, -4, -7, 0, R, -2, -4, -7, R, -4, -2, 1, R, 0, -2, -5, R, -2, -5, 3, R, 0, -2, 0, R, -4, -5, -7, R, R, R})
        g.lead.push_back(n);
    g.kick = "x...x...x...x...";
    g.snare = "....x.......x...";
    g.hat = "..x...x...x...x.";
    return render(g);
}

}  // namespace

namespace {

struct Made {
    const char* name;
    std::vector<float> (*make)();
};
const Made kClips[] = {
    {"music_title", titleMusic},
    {"music_fight", fightMusic},
    {"music_endless", endlessMusic},
    {"punch", punch},
    {"kick", kick},
    {"weapon_hit", weaponHit},
    {"hit", hit},
    {"shot", shot},
    {"saw", saw},
    {"death", death},
    {"coin", coin},
    {"button", button},
    {"countdown", countdown},
    {"win", win},
    {"lose", lose},
};

}  // namespace

const std::vector<std::string>& names() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (const Made& m : kClips) v.emplace_back(m.name);
        return v;
    }();
    return all;
}

std::vector<float> make(const std::string& name) {
    for (const Made& m : kClips)
        if (name == m.name) return m.make();
    return {};
}

}  // namespace brunthe::ClipBuilder
