#include "HitEffects.h"

#include <algorithm>

#include "AudioPlayers.h"
#include "Camera.h"
#include "CameraScript.h"
#include "Content.h"
#include "Engine.h"
#include "Events.h"
#include "GfxSystem.h"
#include "Input.h"
#include "Log.h"
#include "Particles.h"
#include "Registry.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(CreateObjectPooling);
BRUNTHE_REGISTER_COMPONENT(HitControl);
BRUNTHE_REGISTER_COMPONENT(HitSmokeManager);
BRUNTHE_REGISTER_COMPONENT(HitCircleManager);
BRUNTHE_REGISTER_COMPONENT(HitCircleBMan);
BRUNTHE_REGISTER_COMPONENT(SkillTextManager);
BRUNTHE_REGISTER_COMPONENT(TextCoinManager);
BRUNTHE_REGISTER_COMPONENT(TitleSkillEffect);
BRUNTHE_REGISTER_COMPONENT(HitEffectsRelay);

namespace {

// `count` switched-off copies of a template under `parent`, named after the
// template's root followed by their index.
std::vector<Ref<GameObject>> fillPool(GameObject* parent, const std::string& templ, int count) {
    std::vector<Ref<GameObject>> out;
    if (templ.empty() || count <= 0) return out;
    Engine& engine = Engine::current();
    for (int i = 0; i < count; ++i) {
        std::string error;
        GameObject* o = Content::buildTemplate(engine, templ, error);
        if (!o) {
            Log::error(error);
            // A failed build ends the filling; the pool keeps the copies made so far.
            break;
        }
        o->name += std::to_string(i);
        // Switched off before it joins the pool, because an active member counts as busy.
        o->setActive(false);
        o->setParent(parent, false);
        engine.adopt(o, false);
        out.emplace_back(o);
    }
    return out;
}

// At least these shares of the view's height: the impact ring at its start
// and the height of a blow's text; and never less than these factors.
constexpr float kRingShare = 0.095f;
constexpr float kTextShare = 0.045f;
constexpr float kRingLeast = 1.35f;
constexpr float kTextLeast = 1.3f;

float viewHeightNow() {
    Camera* cam = Camera::main();
    return cam ? 2 * cam->orthographicSize : 0;
}

void emitEffect(const char* kind, Vec2 pos, const std::string* text = nullptr) {
    if (!Events::enabled()) return;
    nlohmann::json e = {{"kind", kind}, {"position", {pos.x, pos.y}}};
    if (text) e["text"] = *text;
    Events::emit("effect", std::move(e));
}

}  // namespace

// ---------------------------------------------------------------- particle pools

void CreateObjectPooling::fields(FieldVisitor& f) {
    f("pref", pref);
    f("maxnumOb", maxnumOb);
}

void CreateObjectPooling::awake() { objectsPool = fillPool(gameObject(), pref, maxnumOb); }

bool CreateObjectPooling::_ChooseEffect(Vec2 pos) {
    for (auto& ref : objectsPool) {
        GameObject* o = ref.get();
        if (!o || o->activeSelf()) continue;
        // It leaves the pool object for good but stays in the list.
        o->setParent(nullptr, true);
        o->setPosition(pos);
        o->setActive(true);
        lastPlayed = o;
        return true;
    }
    return false;
}

void HitControl::fields(FieldVisitor& f) { f("pars", pars); }

void HitControl::onEnable() {
    if (!pars) pars = getComponentInChildren<ParticleSystem>();
}

void HitControl::update() {
    // A member without a particle system also switches off here, so it cannot block its slot.
    if (!pars || pars->isStopped()) gameObject()->setActive(false);
}

void HitControl::onDisable() {
    // Leftover particles would otherwise reappear at the next hit's position.
    if (pars) pars->clear(true);
}

void HitSmokeManager::fields(FieldVisitor& f) {
    f("ob", ob);
    f("posLate", posLate);
}

void HitSmokeManager::playEffect(Vec2 pos) {
    // Hits close to the last puff make neither smoke nor sound.
    if ((pos - posLate).length() <= 1.0f) return;
    if (ob && ob->_ChooseEffect(pos)) emitEffect("smoke", pos);
    if (SoundManager* s = SoundManager::Instance.get()) s->playClipHit();
    posLate = pos;
}

void HitCircleManager::fields(FieldVisitor& f) { f("ob", ob); }

float readableScale(float baseSize, float minShare, float viewHeight, float least) {
    const float lo = std::clamp(least, 1.0f, 2.5f);
    if (!(baseSize > 0) || !(viewHeight > 0)) return lo;
    return std::clamp(minShare * viewHeight / baseSize, lo, 2.5f);
}

void HitCircleManager::playHit(Vec2 pos) {
    if (!ob || !ob->_ChooseEffect(pos)) return;
    emitEffect("hitcircle", pos);
    // Drawn larger only: the ring is sized by its first particle system.
    GameObject* o = ob->lastPlayed.get();
    auto* ring = o ? o->getComponentInChildren<ParticleSystem>(true) : nullptr;
    if (!ring) return;
    const float k = readableScale(ring->sizeMax, kRingShare, viewHeightNow(), kRingLeast);
    for (auto* ps : o->getComponentsInChildren<ParticleSystem>(true)) ps->drawScale = k;
}

void HitCircleBMan::fields(FieldVisitor& f) { f("ob", ob); }

void HitCircleBMan::play(Vec2 pos) {
    if (ob && ob->_ChooseEffect(pos)) emitEffect("deathcircle", pos);
}

// ---------------------------------------------------------------- floating texts

void FloatingTextPool::fields(FieldVisitor& f) {
    f("pref", pref);
    f("maxNum", maxNum);
}

void FloatingTextPool::start() { Gos = fillPool(gameObject(), pref, maxNum); }

bool FloatingTextPool::show(Vec2 pos, const std::string& txt, const char* kind) {
    for (size_t i = 0; i < Gos.size(); ++i) {
        GameObject* o = Gos[i].get();
        if (!o || o->activeSelf()) continue;
        // Texts shown together stack down by half a unit per slot.
        Vec2 at{pos.x, pos.y - 0.5f * static_cast<float>(i)};
        o->setPosition(at);
        o->setActive(true);
        if (auto* t = o->getComponent<TitleSkillEffect>()) {
            t->SetText(txt);
            t->readable(i);
        }
        emitEffect(kind, at, &txt);
        return true;
    }
    return false;
}

void TitleSkillEffect::fields(FieldVisitor& f) {
    f("txtTitle", txtTitle);
    f("anim", anim);
}

void TitleSkillEffect::SetText(const std::string& text) {
    if (!txtTitle) txtTitle = getComponentInChildren<Text>(true);
    if (txtTitle) txtTitle->text = text;
    // Started even when no Text was found, so the member still returns to the pool.
    startSequence(life());
}

void TitleSkillEffect::readable(size_t slot) {
    Text* t = txtTitle.get();
    auto* canvas = t ? t->getComponent<Canvas>() : nullptr;
    if (!canvas || canvas->renderMode != Canvas::RenderMode::WorldSpace) return;
    GameObject* o = t->gameObject();
    if (o == gameObject()) return;  // the text must sit on a child: the object's own place is the pool's
    if (!baseScale_) baseScale_ = o->localScale();
    if (!basePlace_) basePlace_ = o->localPosition();
    const float k = readableScale(t->fontSize * canvas->worldUnitsPerUnit, kTextShare, viewHeightNow(), kTextLeast);
    o->setLocalScale(*baseScale_ * k);
    // Slots are half a unit apart; a text grown k times needs a little more than k halves.
    const float extra = (1.2f * k - 1) * 0.5f * static_cast<float>(slot);
    o->setLocalPosition({basePlace_->x, basePlace_->y - std::max(0.0f, extra)});
    slotDrop_ = 0.5f * static_cast<float>(slot) + std::max(0.0f, extra);
}

float TitleSkillEffect::belowTopBar(float top, float viewTop, float viewHeight) {
    const float line = viewTop - viewHeight * CameraScript::topBarShare(Input::screenSize());
    return top > line ? top - line : 0;
}

void TitleSkillEffect::lateUpdate() {
    Text* t = txtTitle.get();
    auto* canvas = t ? t->getComponent<Canvas>() : nullptr;
    Camera* cam = Camera::main();
    if (!canvas || canvas->renderMode != Canvas::RenderMode::WorldSpace || !cam) return;
    GameObject* o = t->gameObject();
    auto* rt = o->getComponent<RectTransform>();
    const float tall = (rt ? rt->sizeDelta.y : static_cast<float>(t->fontSize)) * canvas->worldUnitsPerUnit * std::abs(o->lossyScale().y);
    const Vec2 at = o->position();
    const float viewTop = cam->gameObject()->position().y + cam->drawShift.y + cam->orthographicSize;
    // A stack keeps its order: a later slot stays as far below the first as it was shown.
    const float line = viewTop - slotDrop_;
    Vec2 to = at;
    if (float down = belowTopBar(at.y + tall / 2, line, 2 * cam->orthographicSize); down > 0) to.y -= down;
    // Sideways, the whole label stays on screen: a blow against a side wall
    // would otherwise cut it at the window's edge.
    float wPx = 0, hPx = 0;
    const Vec2 screen = Input::screenSize();
    if (screen.y > 0 && GfxSystem::drawnTextSize(*t, wPx, hPx)) {
        const float half = wPx * (2 * cam->orthographicSize / screen.y) / 2;
        const float centre = cam->gameObject()->position().x + cam->drawShift.x;
        const float edge = cam->orthographicSize * cam->aspect() - half;
        if (edge > 0) to.x = std::clamp(to.x, centre - edge, centre + edge);
    }
    if (to.x != at.x || to.y != at.y) o->setPosition(to);
}

Seq TitleSkillEffect::life() {
    co_await WaitGameTime{1.0f};
    // Switched off; the pop-up plays again from its start when next switched on.
    gameObject()->setActive(false);
}

// ---------------------------------------------------------------- the fighters' door

void HitEffectsRelay::hitCircle(Vec2 at) {
    if (HitCircleManager* p = HitCircleManager::Instance.get()) p->playHit(at);
}
void HitEffectsRelay::hitSmoke(Vec2 at) {
    if (HitSmokeManager* p = HitSmokeManager::Instance.get()) p->playEffect(at);
}
void HitEffectsRelay::skillText(Vec2 at, const std::string& text) {
    if (SkillTextManager* p = SkillTextManager::Instance.get()) p->playEffect(at, text);
}
void HitEffectsRelay::deathEffect(Vec2 at) {
    if (HitCircleBMan* p = HitCircleBMan::Instance.get()) p->play(at);
}

}  // namespace brunthe
