// The drawing side of a body part: its sprites' colours and the hit flash.
#include "AccessOptions.h"
#include "Events.h"
#include "FighterPorts.h"
#include "HealthScript.h"
#include "Sprites.h"
#include "SwapColorOnHit.h"
#include "Tags.h"

namespace brunthe {

void SwapColorOnHit::collectSprites() {
    spr.clear();
    for (auto* s : gameObject()->getComponentsInChildren<SpriteRenderer>(true)) spr.emplace_back(s);
}

void SwapColorOnHit::paint(Color c, int order) {
    for (auto& r : spr) {
        SpriteRenderer* s = r.get();
        if (!s || s->gameObject()->tag == tags::kBlockColor) continue;
        s->color = c;
        s->sortingOrder = order;
    }
}

void SwapColorOnHit::paintColor(Color c) {
    for (auto& r : spr) {
        SpriteRenderer* s = r.get();
        if (s && s->gameObject()->tag != tags::kBlockColor) s->color = c;
    }
}

void SwapColorOnHit::changeColorOnHit() {
    paint(AccessOptions::hitColor(isPlayer, colorNormal, colorHit), orderLayerNormal + 1);
    if (Events::enabled()) Events::emit("flash", {{"part", gameObject()->path()}});
    startSequence(flashSeq());
}

// A second hit during a flash runs beside the first; the last to end leaves the normal colour.
Seq SwapColorOnHit::flashSeq() {
    if (auto* s = port<SlowMotionPort>()) s->setSlowing(true);
    co_await WaitRealtime{timedelay / 1.5f};
    if (!AccessOptions::reducedFlashing()) paintColor(colorHitA);  // the white burst
    co_await WaitRealtime{timedelay};
    paint(AccessOptions::sideColor(isPlayer, colorNormal), orderLayerNormal);
}

}  // namespace brunthe
