#pragma once
// Signed distances in pixels (negative inside, y down) and their coverage, for
// pictures painted in code with Sprites::paint.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Math.h"

namespace brunthe::paint {

// One pixel of smoothing at the edge.
inline float cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

inline float sdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// A box of half sizes hw, hh with corners rounded by r.
inline float sdBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Any simple polygon, by the crossing rule.
inline float sdPolygon(float x, float y, const std::vector<Vec2>& v) {
    float d = 1e9f, s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        Vec2 e{v[j].x - v[i].x, v[j].y - v[i].y}, w{x - v[i].x, y - v[i].y};
        float t = std::clamp((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
        Vec2 b{w.x - e.x * t, w.y - e.y * t};
        d = std::min(d, b.x * b.x + b.y * b.y);
        bool c1 = y >= v[i].y, c2 = y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

}  // namespace brunthe::paint
