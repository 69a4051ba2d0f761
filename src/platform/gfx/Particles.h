#pragma once
// Particle bursts (smoke puffs, impact circles, sparks). Particles live in world
// space once emitted and run on game time (slow motion slows them), unless
// useUnscaledTime is set.
#include <cstdint>
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"

namespace brunthe {

class ParticleSystem : public Component {
    BRUNTHE_COMPONENT(ParticleSystem)
public:
    // Emission.
    bool playOnAwake = true;   // plays whenever its object is enabled
    bool loop = false;
    float duration = 0.5f;     // seconds of emission per cycle
    int burstCount = 12;       // particles emitted at the start of each cycle
    float rateOverTime = 0;    // particles per second during the cycle
    int maxParticles = 200;
    float shapeRadius = 0;     // particles start within this radius of the object
    float direction = 90;      // degrees; the centre of the emission cone
    float spread = 360;        // degrees; full width of the emission cone
    // Each particle.
    float lifetimeMin = 0.3f, lifetimeMax = 0.6f;
    float speedMin = 1, speedMax = 3;
    float sizeMin = 0.2f, sizeMax = 0.4f;  // world units, at birth
    float drawScale = 1;  // drawing only: particles are drawn this many times their size
    float endSizeFactor = 0.2f;           // size at death = birth size x this
    float gravity = 0;                    // world units/s^2, downwards
    float drag = 0;                       // per second
    float angularSpeed = 0;               // degrees per second
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    std::string sprite = "circle";
    int sortingOrder = 10;
    int sortingLayer = 0;
    bool useUnscaledTime = false;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void update() override;

    void play();
    // Stops emitting; living particles fade out as usual.
    void stop();
    // Removes living particles; with children, also those of every particle system below.
    void clear(bool withChildren = true);
    // Not emitting and no living particle (also true before the first play).
    bool isStopped() const;
    bool isPlaying() const { return emitting_; }
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }

    struct Particle {
        Vec2 position, velocity;
        float age = 0, lifetime = 1, size = 1, rotation = 0;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    // Colour and size of a particle now.
    Color colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;

    // Advances the simulation by dt seconds (update() calls it with the frame's time).
    void simulate(float dt);

private:
    void emit(int n);
    float rand01();
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float emitCarry_ = 0;
    std::uint64_t rng_ = 0x9e3779b97f4a7c15ull;
};

}  // namespace brunthe
