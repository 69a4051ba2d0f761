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
    for (size_t i = 0; i < n && a + i < out.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float f = f0 + (f1 - f0) * static_cast<float>(i) / static_cast<float>(n);
        phase += f / kRate;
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
        float x = static_cast<float>(seed >> 8) / 8388608.0f - 1;
        y += (x - y) * smooth;
        out[a + i] += y * amp * std::exp(-decay * static_cast<float>(i) / kRate);
    }
}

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
        for (int i = 0; i < 3; ++i) tone(v, static_cast<float>(i), 0.2f, 660, 660, 0.5f, 10);
        tone(v, 3, 0.6f, 1320, 1320, 0.45f, 4);
        tone(v, 3, 0.6f, 990, 990, 0.25f, 4);
        AudioClips::addPcm("countdown", clipped(std::move(v)));
    }
}

}  // namespace brunthe
