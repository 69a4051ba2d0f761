/*
 * Synthesises four mono sample buffers and registers each under its clip name. make sizes a silent
 * buffer, tone and noise add their layers into it, and clipped limits the sum before it is handed
 * over. A name that is already registered is skipped, which makes repeated calls harmless.
 */
#include "GameClips.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "Audio.h"

namespace brunthe {

namespace {

constexpr int kRate = 44100;
constexpr float kTau = 6.2831853f;

// A decaying tone with a pitch glide, added into `out` from `start` seconds.
void tone(std::vector<float>& out, float start, float dur, float f0, float f1, float amp, float decay) {
    size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
    double phase = 0;
    // Stops at the buffer's end, so a layer that is too long is cut off and never grows the clip.
    for (size_t i = 0; i < n && a + i < out.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float f = f0 + (f1 - f0) * static_cast<float>(i) / static_cast<float>(n);
        // Phase is summed sample by sample so that a gliding pitch stays continuous.
        phase += f / kRate;
        // Fades in over 2 ms (88 samples) and out over the last 4 ms, which avoids clicks at the
        // edges.
        float attack = std::min(1.0f, t * 500);
        float release = std::min(1.0f, static_cast<float>(n - i) / (0.004f * kRate));
        out[a + i] += std::sin(kTau * static_cast<float>(phase)) * amp * std::exp(-decay * t) * attack * release;
    }
}

// Filtered noise with an exponential decay.
void noise(std::vector<float>& out, float start, float dur, float amp, float decay, float smooth, std::uint32_t seed) {
    size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
    float y = 0;
    for (size_t i = 0; i < n && a + i < out.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits give 0 to 16777215, scaled here to the range -1 up to just under 1.
        float x = static_cast<float>(seed >> 8) / 8388608.0f - 1;
        // A one-pole low-pass: smooth 1 passes the noise unchanged, smaller values dull it.
        y += (x - y) * smooth;
        out[a + i] += y * amp * std::exp(-decay * static_cast<float>(i) / kRate);
    }
}

// Overlapping layers can exceed full scale; weapon_hit's amplitudes alone add up to 1.6.
std::vector<float> clipped(std::vector<float> v) {
    for (auto& s : v) s = std::max(-1.0f, std::min(1.0f, s));
    return v;
}

}  // namespace

void GameClips::make() {
    if (!AudioClips::has("weapon_hit")) {
        // A metallic clang over a dull thud.
        std::vector<float> v(static_cast<size_t>(0.35f * kRate), 0.0f);
        tone(v, 0, 0.35f, 1480, 1400, 0.25f, 14);
        tone(v, 0, 0.35f, 2210, 2150, 0.15f, 18);
        tone(v, 0, 0.12f, 160, 60, 0.7f, 30);
        noise(v, 0, 0.05f, 0.5f, 70, 0.7f, 0x2468ace1u);
        AudioClips::addPcm("weapon_hit", clipped(std::move(v)));
    }
    if (!AudioClips::has("countdown")) {
        std::vector<float> v(static_cast<size_t>(3.6f * kRate), 0.0f);
        // Ticks start at 0, 1 and 2 s; the higher pair at 3 s lasts 0.6 s and fills the 3.6 s
        // buffer.
        for (int i = 0; i < 3; ++i) tone(v, static_cast<float>(i), 0.2f, 660, 660, 0.5f, 10);
        tone(v, 3, 0.6f, 1320, 1320, 0.45f, 4);
        tone(v, 3, 0.6f, 990, 990, 0.25f, 4);
        AudioClips::addPcm("countdown", clipped(std::move(v)));
    }
    if (!AudioClips::has("win")) {
        // A rising major arpeggio held on its top note.
        std::vector<float> v(static_cast<size_t>(1.2f * kRate), 0.0f);
        const float f[] = {523.25f, 659.25f, 783.99f, 1046.5f};
        // Notes start 0.12 s apart and overlap; the last runs from 0.36 to 1.06 s, inside the 1.2
        // s buffer.
        for (int i = 0; i < 4; ++i) tone(v, 0.12f * i, i == 3 ? 0.7f : 0.2f, f[i], f[i], 0.4f, i == 3 ? 3 : 9);
        AudioClips::addPcm("win", clipped(std::move(v)));
    }
    if (!AudioClips::has("lose")) {
        // Three falling notes sliding down at the end.
        std::vector<float> v(static_cast<size_t>(1.3f * kRate), 0.0f);
        const float f[] = {392.0f, 349.23f, 311.13f};
        for (int i = 0; i < 3; ++i) tone(v, 0.22f * i, 0.3f, f[i], f[i], 0.4f, 6);
        // Starts at 0.66 s, one more 0.22 s step, and ends at 1.26 s of 1.3 s.
        tone(v, 0.66f, 0.6f, 293.66f, 220.0f, 0.4f, 3);
        AudioClips::addPcm("lose", clipped(std::move(v)));
    }
}

}  // namespace brunthe
