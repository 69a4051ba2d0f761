#include "TutorialDemo.h"

#include <algorithm>
#include <cmath>

#include "Engine.h"
#include "Registry.h"
#include "Time.h"
#include "Tutorial.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(TutorialDemo);

namespace {

constexpr const char* kDemos[] = {"Joystick", "Blow", "Midline"};

// The arena's and the fighters' own colours, so the picture looks like the fight.
constexpr Color kBlue{0.122f, 0.373f, 0.878f, 1};
constexpr Color kRed{0.847f, 0.188f, 0.165f, 1};
constexpr Color kArena{0.863f, 0.827f, 0.753f, 1};
constexpr Color kWall{0.25f, 0.27f, 0.32f, 1};
constexpr Color kDash{0.38f, 0.39f, 0.43f, 1};
constexpr Color kGold{0.957f, 0.773f, 0.259f, 1};
constexpr Color kWhite{1, 1, 1, 1};

constexpr Vec2 kBox{400, 250};
constexpr float kFloor = -113;  // top of the floor bar; the ceiling's underside is at -kFloor

float ramp(float t, float a, float b) { return std::clamp((t - a) / (b - a), 0.0f, 1.0f); }
float ease(float t, float a, float b) {
    float k = ramp(t, a, b);
    return k * k * (3 - 2 * k);
}
float lerp(float a, float b, float k) { return a + (b - a) * k; }
Vec2 lerp(Vec2 a, Vec2 b, float k) { return a + (b - a) * k; }
Color alpha(Color c, float a) { return c.a *= std::clamp(a, 0.0f, 1.0f), c; }
Color mix(Color a, Color b, float k) {
    return {lerp(a.r, b.r, k), lerp(a.g, b.g, k), lerp(a.b, b.b, k), lerp(a.a, b.a, k)};
}
Vec2 dir(float degrees) { return rotateDeg({1, 0}, degrees); }

// A stick figure as the fighters are drawn: capsule limbs and a rimmed head.
// Limb angles are degrees from hanging straight down, towards where it faces.
struct Figure {
    Vec2 at;          // the middle of the torso
    float turn = 0;   // counter-clockwise; 180 stands on the ceiling
    float facing = 1;  // 1 faces right, -1 left
    float arm[2][2] = {{-28, 20}, {30, 40}};
    float leg[2][2] = {{-14, 4}, {14, -4}};
    Color color = kBlue;
    float size = 1;
};

constexpr float kTorso = 34, kArm = 17, kLeg = 20, kHead = 24, kLimb = 6;
// The torso's middle stands this high over the feet.
constexpr float kStand = kTorso / 2 + 2 * kLeg;

struct Joints {
    Vec2 up, hip, neck, shoulder, head;
    Vec2 elbow[2], fist[2], knee[2], foot[2];
};

Joints joints(const Figure& f) {
    Joints j;
    const float k = f.size;
    j.up = dir(f.turn + 90);
    j.hip = f.at - j.up * (k * kTorso / 2);
    j.neck = f.at + j.up * (k * kTorso / 2);
    j.shoulder = j.neck - j.up * (k * 4);
    j.head = j.neck + j.up * (k * (kHead / 2 + 1));
    const float down = f.turn - 90;
    for (int i = 0; i < 2; ++i) {
        float a = down + f.facing * f.arm[i][0];
        j.elbow[i] = j.shoulder + dir(a) * (k * kArm);
        j.fist[i] = j.elbow[i] + dir(a + f.facing * f.arm[i][1]) * (k * kArm);
        float l = down + f.facing * f.leg[i][0];
        j.knee[i] = j.hip + dir(l) * (k * kLeg);
        j.foot[i] = j.knee[i] + dir(l + f.facing * f.leg[i][1]) * (k * kLeg);
    }
    return j;
}

void draw(TutorialDemo& d, const Figure& f) {
    const Joints j = joints(f);
    const float w = kLimb * f.size;
    for (int i = 0; i < 2; ++i) {
        d.segment(j.hip, j.knee[i], w, f.color);
        d.segment(j.knee[i], j.foot[i], w, f.color);
    }
    d.segment(j.hip, j.neck, w * 1.3f, f.color);
    for (int i = 0; i < 2; ++i) {
        d.segment(j.shoulder, j.elbow[i], w, f.color);
        d.segment(j.elbow[i], j.fist[i], w, f.color);
    }
    d.disc(j.head, kHead * f.size, f.color, "head");
}

// A hit as the fight shows it: a flash and a ring that grows and fades.
void burst(TutorialDemo& d, Vec2 at, float since, float size) {
    if (since < 0 || since > 0.45f) return;
    float k = since / 0.45f;
    d.disc(at, size * (0.5f + 0.6f * k), alpha(kWhite, 0.9f * (1 - k)), "softcircle");
    d.disc(at, size * (0.4f + 0.9f * k), alpha(kGold, 1 - k), "ring");
}

void arena(TutorialDemo& d, bool ceiling) {
    const float w = d.width();
    d.piece("rounded", {0, 0}, {w, kBox.y}, 0, kArena);
    d.piece("box", {0, kFloor - 6}, {w - 12, 12}, 0, kWall);
    if (ceiling) d.piece("box", {0, -kFloor + 6}, {w - 12, 12}, 0, kWall);
}

}  // namespace

void TutorialDemo::fields(FieldVisitor& f) {
    f.field("demo", demo, kDemos);
    f.field("period", period);
}

void TutorialDemo::start() { pose(0); }

void TutorialDemo::update() {
    time_ += Time::unscaledDeltaTime();
    if (period > 0) time_ = std::fmod(time_, period);
    pose(time_);
}

void TutorialDemo::pose(float t) {
    used_ = 0;
    shake_ = {};
    unit_ = 1;
    if (auto* rt = getComponent<RectTransform>()) {
        Rect r = rt->rect();
        width_ = r.height > 0 ? std::max(kBox.x, kBox.y * r.width / r.height) : kBox.x;
        unit_ = std::max(0.0f, std::min(r.width / width_, r.height / kBox.y));
    }
    switch (demo) {
        case Demo::Joystick: joystick(t); break;
        case Demo::Blow: blow(t); break;
        case Demo::Midline: midline(t); break;
    }
    for (size_t i = used_; i < pieces_.size(); ++i)
        if (RectTransform* rt = pieces_[i].rect.get()) rt->gameObject()->setActive(false);
}

void TutorialDemo::piece(const char* sprite, Vec2 centre, Vec2 size, float rotation, Color color) {
    if (used_ == pieces_.size()) {
        GameObject* o = Engine::current().createObject("Piece", gameObject());
        auto* rt = o->addComponent<RectTransform>();
        auto* img = o->addComponent<Image>();
        img->raycastTarget = false;
        pieces_.push_back({rt, img});
    }
    Piece& p = pieces_[used_++];
    RectTransform* rt = p.rect.get();
    Image* img = p.image.get();
    if (!rt || !img) return;
    rt->gameObject()->setActive(true);
    rt->anchoredPosition = (centre + shake_) * unit_;
    rt->sizeDelta = size * unit_;
    img->sprite = sprite;
    img->rotation = rotation;
    img->color = color;
}

void TutorialDemo::segment(Vec2 a, Vec2 b, float width, Color color) {
    Vec2 d = b - a;
    float along = std::atan2(d.y, d.x) * kRad2Deg;
    piece("box", (a + b) * 0.5f, {d.length(), width}, along, color);
    disc(a, width, color);
    disc(b, width, color);
}

void TutorialDemo::disc(Vec2 centre, float diameter, Color color, const char* sprite) {
    piece(sprite, centre, {diameter, diameter}, 0, color);
}

// Press anywhere on the joystick's half and drag: the stick comes up under the
// thumb, the fighter flies the way it points, and turns while it points up,
// down or back. The picture follows the layout chosen on the page.
void TutorialDemo::joystick(float t) {
    float side = 1;  // the touch half: -1 the left one
    if (GameObject* root = gameObject()->root())
        if (auto* tm = root->getComponent<TutorialManager>()) side = tm->isJoyLeft ? -1 : 1;
    const float m = -side;  // mirrors what stands on the right for the left layout
    arena(*this, false);
    piece("rounded", {side * width_ / 4, 0}, {width_ / 2 - 10, kBox.y - 10}, 0, alpha(kWhite, 0.3f));

    // The stick: where the thumb comes down, then up-right, then a sweep to the back.
    const float half = width_ / 2;
    const Vec2 base{side * half / 2, -40};
    const float shown = ease(t, 0.1f, 0.4f) * (1 - ease(t, 3.8f, 4.2f));
    const float reach = 36 * ease(t, 0.4f, 1.0f) * (1 - ease(t, 3.7f, 3.95f));
    const float aim = lerp(35, 180, ease(t, 2.1f, 2.7f));
    const Vec2 stick = dir(aim) * reach;
    const Vec2 knob = base + Vec2{m * stick.x, stick.y};
    disc(base, 92, alpha(kBlue, 0.55f * shown), "joy_base");
    disc(knob, 46, alpha(kBlue, shown), "joy_knob");
    disc(knob + Vec2{m * 10, -12}, 40, alpha(kWhite, 0.5f * shown));

    // The fighter, on the other half: out along the stick, back across as it spins, down when let go.
    constexpr float size = 1.2f;
    const Vec2 start{m * half * 0.35f, kFloor + kStand * size};
    Vec2 at = lerp(start, {m * (half - 95), -10}, ease(t, 0.5f, 2.1f));
    at = lerp(at, {m * 40, 15}, ease(t, 2.2f, 3.8f));
    at = lerp(at, start, ease(t, 3.9f, 4.6f));
    Figure f;
    f.size = size;
    f.at = at;
    f.facing = m;
    // Pushed up on either layout, it turns counter-clockwise.
    f.turn = lerp(0, 35, ease(t, 0.5f, 2.1f)) + lerp(0, 325, ease(t, 2.2f, 3.8f));
    float swing = std::sin(t * 5.0f) * 12 * reach / 36;
    f.arm[0][0] -= swing;
    f.arm[1][0] += swing;
    draw(*this, f);

    // Where it is pushed: the stick's direction, from the fighter.
    if (reach > 4) {
        const Vec2 way = Vec2{m * stick.x, stick.y}.normalized();
        const float deg = std::atan2(way.y, way.x) * kRad2Deg;
        piece("arrow", at + way * (62 * size), {38, 38}, deg - 90, alpha(kGold, reach / 36));
    }
}

// A slow punch, then a fast flying kick: each takes the same share of health;
// the fast one lands with a bigger jolt and knocks the enemy further.
void TutorialDemo::blow(float t) {
    constexpr float slowHit = 1.3f, fastHit = 2.9f;
    if (t >= fastHit && t < fastHit + 0.4f) {
        float a = 7 * (1 - (t - fastHit) / 0.4f);
        shake_ = {std::sin(t * 97) * a, std::cos(t * 71) * a * 0.6f};
    } else if (t >= slowHit && t < slowHit + 0.2f) {
        shake_ = {std::sin(t * 97) * 1.5f, 0};
    }
    arena(*this, false);
    constexpr float size = 1.25f;
    const float ground = kFloor + kStand * size;

    Figure e;
    e.size = size;
    e.color = kRed;
    e.facing = -1;
    e.arm[0][0] = 40;
    e.arm[0][1] = 70;
    e.arm[1][0] = 20;
    e.arm[1][1] = 90;
    float pushed = 12 * ease(t, slowHit, slowHit + 0.25f) + 45 * ease(t, fastHit, fastHit + 0.3f);
    pushed *= 1 - ease(t, 3.9f, 4.9f);
    e.at = {72 + pushed, ground};
    e.turn = -8 * ease(t, slowHit, slowHit + 0.15f) * (1 - ease(t, slowHit + 0.2f, slowHit + 0.6f)) -
             35 * ease(t, fastHit, fastHit + 0.2f) * (1 - ease(t, fastHit + 0.4f, fastHit + 1.1f));
    const float flash = (t >= slowHit && t < slowHit + 0.12f) || (t >= fastHit && t < fastHit + 0.12f) ? 0.75f : 0;
    e.color = mix(kRed, kWhite, flash);

    // The player: walks in and punches, backs off, then flies in feet first and spins back.
    Figure p;
    p.size = size;
    float x = lerp(-120, 72 - 41 * size, ease(t, 0.2f, slowHit));  // its fist meets the enemy's torso
    x = lerp(x, -110, ease(t, slowHit + 0.05f, 2.2f));
    const float kickX = 72 + 12 - 64 * size;  // its feet meet the torso, lying on its back
    x = lerp(x, kickX, ease(t, 2.45f, fastHit));
    x = lerp(x, -110, ease(t, fastHit + 0.05f, 3.9f));
    const float hop = std::sin(3.14159f * ramp(t, 2.45f, 3.9f)) * 22;
    p.at = {x, ground + hop};
    float raise = ease(t, 0.8f, slowHit) * (1 - ease(t, slowHit + 0.1f, 1.9f));
    p.arm[1][0] = lerp(30, 90, raise);
    p.arm[1][1] = lerp(40, 0, raise);
    p.turn = lerp(0, 90, ease(t, 2.55f, fastHit)) + lerp(0, 270, ease(t, fastHit + 0.05f, 3.9f));
    float kick = ease(t, 2.5f, fastHit) * (1 - ease(t, fastHit + 0.1f, 3.5f));
    p.leg[0][0] = lerp(-14, -4, kick);
    p.leg[1][0] = lerp(14, 4, kick);
    p.leg[0][1] = p.leg[1][1] = 0;

    // Speed lines behind the flying kick.
    if (t > 2.5f && t < fastHit) {
        float a = ramp(t, 2.5f, 2.65f);
        for (int i = 0; i < 3; ++i)
            piece("box", {p.at.x - 70 - i * 8, p.at.y - 16 + i * 16}, {56, 4}, 0, alpha(kWhite, 0.9f * a));
    }
    draw(*this, e);
    draw(*this, p);

    // The enemy's health: the same notch for either blow.
    const float hits = ramp(t, slowHit, slowHit + 0.1f) + ramp(t, fastHit, fastHit + 0.1f);
    const float health = std::min(1.0f, 1 - 0.25f * hits + 0.5f * ease(t, 4.7f, 5.1f));
    const Vec2 bar{e.at.x, e.at.y + 62 * size};
    piece("rounded", bar, {66, 12}, 0, kWall);
    piece("box", {bar.x - 31 + 31 * health, bar.y}, {62 * health, 8}, 0, kRed);

    const Joints pj = joints(p);
    burst(*this, pj.fist[1], t - slowHit, 40);
    burst(*this, (pj.foot[0] + pj.foot[1]) * 0.5f, t - fastHit, 110);
}

// Over the dashed midline gravity turns round: a fighter that crosses it falls
// the other way and stands on the ceiling, head down, until it comes back.
void TutorialDemo::midline(float t) {
    constexpr float up = 1.45f, down = 3.65f;  // the two crossings
    arena(*this, true);
    const bool flash = std::abs(t - up) < 0.3f || std::abs(t - down) < 0.3f;
    const int dashes = static_cast<int>(width_ / 30);
    for (int i = 0; i < dashes; ++i)
        piece("box", {(i - (dashes - 1) / 2.0f) * 30, 0}, {16, flash ? 5.0f : 3.0f}, 0, flash ? kGold : kDash);

    constexpr float size = 0.9f;  // standing, its head stays clear of the line
    const float floorY = kFloor + kStand * size;
    Vec2 at = lerp({-40, floorY}, {60, -floorY}, ease(t, 0.7f, 2.2f));
    at = lerp(at, {-40, floorY}, ease(t, 2.9f, 4.4f));
    Figure f;
    f.size = size;
    f.at = at;
    f.turn = lerp(0, 180, ease(t, up, up + 0.65f)) + lerp(0, 180, ease(t, down, down + 0.65f));
    float reach = ease(t, 0.7f, 1.2f) * (1 - ease(t, 1.6f, 2.1f)) + ease(t, 2.9f, 3.4f) * (1 - ease(t, 3.8f, 4.3f));
    f.arm[0][0] -= 40 * reach;
    f.arm[1][0] += 60 * reach;
    draw(*this, f);

    // Which way each side falls; the fighter's own side lit.
    const bool above = at.y > 0;
    piece("arrow", {-172, 62}, {30, 30}, 0, above ? kGold : alpha(kDash, 0.45f));
    piece("arrow", {-172, -62}, {30, 30}, 180, above ? alpha(kDash, 0.45f) : kGold);
    piece("arrow", {172, 62}, {30, 30}, 0, above ? kGold : alpha(kDash, 0.45f));
    piece("arrow", {172, -62}, {30, 30}, 180, above ? alpha(kDash, 0.45f) : kGold);
}

}  // namespace brunthe
