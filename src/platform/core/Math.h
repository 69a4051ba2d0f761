/*
 * Small value types and helpers for 2D geometry and colour, computed in floats with angles in
 * degrees.
 */
#pragma once
#include <cmath>

namespace brunthe {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float sqrLength() const { return x * x + y * y; }
    // A zero vector stays zero (as the game's pushes expect).
    Vec2 normalized() const {
        // (3, 4) has length 5 and becomes (0.6, 0.8). Lengths up to 0.00001 give zero, which
        // avoids dividing by almost nothing and blowing up rounding noise.
        float l = length();
        return l > 1e-5f ? Vec2{x / l, y / l} : Vec2{};
    }
    static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
    static float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};
inline Vec2 operator*(float s, Vec2 v) { return v * s; }

// An axis-aligned box in world units (collider and sprite bounds).
struct Bounds {
    Vec2 min, max;
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    Vec2 extents() const { return (max - min) * 0.5f; }
    // Edges count as inside, so a point on the border shared by two boxes is in both. This relies
    // on min not exceeding max on either axis; otherwise no point is contained.
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// The default is opaque white.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.01745329252f;

// Positive angles turn the x axis towards the y axis: (1, 0) by 90 degrees becomes (0, 1), apart
// from rounding.
inline Vec2 rotateDeg(Vec2 v, float deg) {
    float r = deg * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

} // namespace brunthe
