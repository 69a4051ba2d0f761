/*
 * Keeps a list of living particles and advances it in steps of time. play() restarts the cycle and
 * emits the first burst. After that update() picks the game clock or the unscaled one and hands
 * the frame's time to simulate(), which moves and ages the particles, drops the dead and then
 * emits new ones. The settings are read at each step, so changing one takes effect at once, but a
 * particle keeps the lifetime, speed and size it drew at birth. Colour and size over time are not
 * stored; colorOf() and sizeOf() work them out from age.
 */
#include "Particles.h"

#include <algorithm>
#include <cmath>

#include "Registry.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(ParticleSystem);

void ParticleSystem::fields(FieldVisitor& f) {
    f.field("playOnAwake", playOnAwake);
    f.field("loop", loop);
    f.field("duration", duration);
    f.field("burstCount", burstCount);
    f.field("rateOverTime", rateOverTime);
    f.field("maxParticles", maxParticles);
    f.field("shapeRadius", shapeRadius);
    f.field("direction", direction);
    f.field("spread", spread);
    f.field("lifetimeMin", lifetimeMin);
    f.field("lifetimeMax", lifetimeMax);
    f.field("speedMin", speedMin);
    f.field("speedMax", speedMax);
    f.field("sizeMin", sizeMin);
    f.field("sizeMax", sizeMax);
    f.field("endSizeFactor", endSizeFactor);
    f.field("gravity", gravity);
    f.field("drag", drag);
    f.field("angularSpeed", angularSpeed);
    f.field("startColor", startColor);
    f.field("endColor", endColor);
    f.field("sprite", sprite);
    f.field("sortingOrder", sortingOrder);
    f.field("sortingLayer", sortingLayer);
    f.field("useUnscaledTime", useUnscaledTime);
}

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
}

void ParticleSystem::update() { simulate(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

void ParticleSystem::play() {
    // Each play draws a fresh pattern, the same one run after run.
    static std::uint64_t plays = 0;
    // The counter is shared by all systems, so a pattern depends on how many plays came before it,
    // anywhere in the program.
    rng_ ^= (++plays) * 0xD1B54A32D192ED03ull;
    // A zero state would stay zero through every xorshift step, and all particles would come out
    // alike.
    if (rng_ == 0) rng_ = 0x9e3779b97f4a7c15ull;
    emitting_ = true;
    cycleTime_ = 0;
    emitCarry_ = 0;
    emit(burstCount);
}

void ParticleSystem::stop() { emitting_ = false; }

void ParticleSystem::clear(bool withChildren) {
    particles_.clear();
    if (!withChildren) return;
    for (auto* ps : gameObject()->getComponentsInChildren<ParticleSystem>(true))
        if (ps != this) ps->particles_.clear();
}

bool ParticleSystem::isStopped() const { return !emitting_ && particles_.empty(); }

float ParticleSystem::rand01() {
    // xorshift64*: effects keep their own stream so they never shift the game's random numbers.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    // Keeps the top 24 bits and divides by 2^24. A float holds 24 bits exactly, so the result is
    // in [0, 1) and cannot round up to 1.
    return static_cast<float>((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::emit(int n) {
    Vec2 origin = gameObject()->position();
    // Particles beyond maxParticles are dropped, not queued for later.
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        float ang = (direction + (rand01() - 0.5f) * spread) * kDeg2Rad;
        float sp = speedMin + (speedMax - speedMin) * rand01();
        // The square root spreads the starts evenly over the disc: a draw of 0.25 gives half the
        // radius, and that inner circle holds a quarter of the area.
        float r = shapeRadius * std::sqrt(rand01());
        float a2 = rand01() * 6.2831853f;
        p.position = origin + Vec2{std::cos(a2) * r, std::sin(a2) * r};
        p.velocity = {std::cos(ang) * sp, std::sin(ang) * sp};
        // The floor keeps the age / lifetime divisions in colorOf() and sizeOf() away from zero.
        p.lifetime = std::max(0.01f, lifetimeMin + (lifetimeMax - lifetimeMin) * rand01());
        p.size = sizeMin + (sizeMax - sizeMin) * rand01();
        p.rotation = rand01() * 360;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        // Without the floor a long step would reverse the motion: drag 5 over 0.25 s gives a
        // factor of -0.25.
        if (drag > 0) p.velocity *= std::max(0.0f, 1 - drag * dt);
        p.position += p.velocity * dt;
        p.rotation += angularSpeed * dt;
    }
    // The dead go before anything is emitted, so their places count as free under maxParticles.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (!emitting_) return;
    cycleTime_ += dt;
    if (rateOverTime > 0) {
        // The fraction is carried over, or low rates would never emit: 10 per second at 0.016 s
        // adds 0.16 a step, so the seventh step reaches 1.12, emits one and keeps 0.12.
        emitCarry_ += rateOverTime * dt;
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= n;
        emit(n);
    }
    if (cycleTime_ >= duration) {
        if (loop) {
            // Keeps the overshoot so that cycles do not drift: 0.52 s into a 0.5 s cycle becomes
            // 0.02. A step spanning several cycles still gives one burst.
            cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
            emit(burstCount);
        } else {
            emitting_ = false;
        }
    }
}

Color ParticleSystem::colorOf(const Particle& p) const {
    float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return {startColor.r + (endColor.r - startColor.r) * k, startColor.g + (endColor.g - startColor.g) * k,
            startColor.b + (endColor.b - startColor.b) * k, startColor.a + (endColor.a - startColor.a) * k};
}

float ParticleSystem::sizeOf(const Particle& p) const {
    float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.size * (1 + (endSizeFactor - 1) * k);
}

}  // namespace brunthe
