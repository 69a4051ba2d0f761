/*
 * Connects the options widgets to the store: the toggles, joystick layout and slider load their
 * saved value in start, and a change is shown, written back and saved at once. Toggles then apply
 * the audio settings, and a language step redraws the texts, including the slider's line, which is
 * built by code. The side tint stores nothing; it repaints its pieces every frame from their
 * remembered colours and the current palette option.
 */
#include "Options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AccessOptions.h"
#include "AudioPlayers.h"
#include "BadLogic.h"
#include "CoreManager.h"
#include "Engine.h"
#include "Events.h"
#include "FirstRun.h"
#include "MenuParts.h"
#include "Registry.h"
#include "Sprites.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Texts.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(OptionChil);
BRUNTHE_REGISTER_COMPONENT(OptionManager);
BRUNTHE_REGISTER_COMPONENT(SpeedgameScript);
BRUNTHE_REGISTER_COMPONENT(SidePaletteTint);
BRUNTHE_REGISTER_COMPONENT(LanguageChoice);
BRUNTHE_UI_ACTION(OptionChil, OnClickButton);
BRUNTHE_UI_ACTION(OptionManager, clickActiveLeft);
BRUNTHE_UI_ACTION(OptionManager, clickActiveRight);
BRUNTHE_UI_ACTION(OptionManager, clickOpJoy);
BRUNTHE_UI_ACTION(OptionManager, clickBack);
BRUNTHE_UI_ACTION(OptionManager, FankuiClick);
BRUNTHE_UI_ACTION(LanguageChoice, next);
BRUNTHE_UI_ACTION(OptionManager, CloseFankui);
BRUNTHE_UI_ACTION(OptionManager, OpenUserAgree);
BRUNTHE_UI_ACTION(SpeedgameScript, onChangeValue);

namespace {
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

// Call it after the new value is in the store, since the branch without a switcher reads the flag
// back by its key.
void applyAudio() {
    if (MusicAndSoundMan* a = MusicAndSoundMan::Instance.get()) a->changeInfo();
    else BadLogic::isVibration = flagOn(keys::VIBRATION);  // no switcher in the scene: vibration still follows
}
}  // namespace

// ---- OptionChil

void OptionChil::fields(FieldVisitor& f) {
    f("key", key);
    f("bttn", bttn);
    f("go_On", go_On);
    f("go_Off", go_Off);
    f("inverted", inverted);
}

void OptionChil::showState() {
    show(go_On, _status);
    show(go_Off, !_status);
}

void OptionChil::start() {
    // Comparing with inverted flips the flag when inverted is set: a flag that reads off then
    // shows the toggle as on.
    _status = flagOn(key) != inverted;
    showState();
    // The action is bound by its text name, so renaming the method means changing this string and
    // its registration together.
    for (auto& b : bttn) bindCall(b.get(), gameObject(), "OptionChil.OnClickButton");
}

void OptionChil::OnClickButton() {
    if (key.empty()) return;
    _status = !_status;
    showState();
    // The same flip in the other direction. An inverted toggle clicked from on to off has _status
    // false, and false != true stores 1; clicked back on, it stores 0.
    const int value = _status != inverted ? 1 : 0;
    Store::setInt(key, value);
    Store::save();
    Events::emit("option", {{"key", key}, {"value", value}});
    applyAudio();
}

// ---- OptionManager

void OptionManager::fields(FieldVisitor& f) {
    f("JoyLeft", JoyLeft);
    f("btnLeft", btnLeft);
    f("JoyRight", JoyRight);
    f("btnRight", btnRight);
    f("GUI_OPJoy", GUI_OPJoy);
    f("fankuiBtn", fankuiBtn);
    f("fankuiObj", fankuiObj);
}

void OptionManager::start() {
    show(GUI_OPJoy, false);
    // The stored number picks one of two fixed pairs: 0 shows JoyRight with btnLeft, anything else
    // shows JoyLeft with btnRight. clickActiveLeft stores 0 and clickActiveRight stores 1, and
    // both must show the same pairs as here, or the layout would change on the next start.
    // isJoyRight is true for the non-zero pair.
    int v = Store::getInt(keys::JOY_LEFT);
    isJoyRight = v != 0;
    show(JoyRight, v == 0);
    show(btnLeft, v == 0);
    show(JoyLeft, v != 0);
    show(btnRight, v != 0);
    show(fankuiObj, false);
    std::string channel;
    if (auto* c = Zk::CoreManager::Instance()) channel = c->GetChannel();
    show(fankuiBtn, channel == kChannelVivo);
}

void OptionManager::clickActiveLeft() {
    show(JoyLeft, false);
    show(JoyRight, true);
    Store::setInt(keys::JOY_LEFT, 0);
    Store::save();
    show(btnLeft, true);
    show(btnRight, false);
    isJoyRight = false;
}

void OptionManager::clickActiveRight() {
    show(JoyRight, false);
    show(JoyLeft, true);
    Store::setInt(keys::JOY_LEFT, 1);
    Store::save();
    show(btnRight, true);
    show(btnLeft, false);
    isJoyRight = true;
}

void OptionManager::clickOpJoy() { show(GUI_OPJoy, true); }
void OptionManager::clickBack() { show(GUI_OPJoy, false); }
void OptionManager::FankuiClick() { show(fankuiObj, true); }
void OptionManager::CloseFankui() { show(fankuiObj, false); }
void OptionManager::OpenUserAgree() {
    if (auto* c = Zk::CoreManager::Instance()) c->OpenUserAgreementByWeb();
}

// ---- SpeedgameScript

float SpeedgameScript::roundTenth(float v) {
    // In double, so the float's own value decides: 0.25 is a true half, 0.35f lies below one.
    double x = static_cast<double>(v) * 10.0;
    // 0.35f is slightly under 0.35, so x is about 3.4999999 and rounds to 3, giving 0.3. A product
    // in float would round up to 3.5 first and end as 0.4.
    double r = std::nearbyint(x);  // the default rounding mode: halves to even
    return static_cast<float>(r / 10.0);
}

std::string SpeedgameScript::shortDecimal(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    std::string s = buf;
    // Drops a zero decimal: "1.0" becomes "1", "0.6" stays.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    // A small negative such as -0.04 prints as "-0.0" and is cut to "-0"; the sign is dropped
    // here.
    if (s == "-0") s = "0";
    return s;
}

void LanguageChoice::fields(FieldVisitor& f) { f("txtValue", txtValue); }

void LanguageChoice::start() {
    if (!txtValue) txtValue = getComponentInChildren<Text>(true);
    showValue();
}

void LanguageChoice::showValue() {
    const TextTable* t = Texts::table(Texts::language());
    // A language without a table, or whose table has no name, is shown by its code.
    std::string name = t && !t->name.empty() ? t->name : Texts::language();
    if (txtValue) txtValue->text = Texts::format("options.language_button", {name});
}

void LanguageChoice::next() {
    const auto& all = Texts::languages();
    auto at = std::find(all.begin(), all.end(), Texts::language());
    // Steps through the list and wraps: with en, fr, de, "fr" leads to "de" and "de" back to "en".
    // A current language that is not listed also leads to the first. The list must hold at least
    // one entry, as front() is read.
    std::string code = at == all.end() || at + 1 == all.end() ? all.front() : *(at + 1);
    // The language is switched before any text is redrawn, because the redraws below look their
    // wording up in the current language.
    Texts::setLanguage(code);
    Store::setString(keys::LANGUAGE, code);
    Store::save();
    Text::refreshAll();
    // The texts made by code say it again in the new language.
    for (SpeedgameScript* s : Engine::current().findObjectsOfType<SpeedgameScript>()) s->showValue();
    showValue();
    Events::emit("language", {{"language", code}});
}

void SpeedgameScript::fields(FieldVisitor& f) {
    f("slider", slider);
    f("txtInfo", txtInfo);
}

void SpeedgameScript::start() {
    float v = Store::getFloat(keys::GAMESPEED);
    // Loading the saved value must not count as a change by the player: it is set without
    // notifying, starting_ blocks onChangeValue meanwhile, and the listener is added last.
    // Otherwise opening the screen could write to the store.
    starting_ = true;
    if (slider) slider->setValueWithoutNotify(v);
    starting_ = false;
    showValue();
    if (slider) slider->onValueChanged.push_back([this](float) { onChangeValue(); });
}

void SpeedgameScript::showValue() {
    if (txtInfo) txtInfo->text = Texts::format("options.sensitivity", {shortDecimal(Store::getFloat(keys::GAMESPEED))});
}

void SpeedgameScript::onChangeValue() {
    if (!slider || starting_) return;
    // Only the label and the stored value are rounded, the slider stays where it was dragged: at
    // 0.68 both say 0.7, and the slider takes 0.7 the next time start loads it.
    float v = roundTenth(slider->value());
    if (txtInfo) txtInfo->text = Texts::format("options.sensitivity", {shortDecimal(v)});
    Store::setFloat(keys::GAMESPEED, v);
    Store::save();
}

// ---- SidePaletteTint

void SidePaletteTint::fields(FieldVisitor& f) {
    f("playerSide", playerSide);
    f("enemySide", enemySide);
}

namespace {
// Gives a pointer into the component, so the same lookup serves to read the first colour and to
// paint later. start dereferences the result unchecked, so a type collected there must have a case
// here.
Color* colorOf(Component* c) {
    if (auto* i = dynamic_cast<Image*>(c)) return &i->color;
    if (auto* t = dynamic_cast<Text*>(c)) return &t->color;
    if (auto* s = dynamic_cast<Slider*>(c)) return &s->fillColor;
    if (auto* r = dynamic_cast<SpriteRenderer*>(c)) return &r->color;
    return nullptr;
}
}  // namespace

void SidePaletteTint::start() {
    pieces_.clear();
    auto take = [this](const std::vector<Ref<GameObject>>& list, bool player) {
        for (auto& r : list) {
            GameObject* o = r.get();
            if (!o) continue;
            // UI pieces of the object itself (a label on a chip keeps its colour);
            // sprites of the whole tree (a fighter drawn from many).
            std::vector<Component*> found;
            if (auto* c = o->getComponent<Image>()) found.push_back(c);
            if (auto* c = o->getComponent<Text>()) found.push_back(c);
            if (auto* c = o->getComponent<Slider>()) found.push_back(c);
            for (auto* c : o->getComponentsInChildren<SpriteRenderer>(true)) found.push_back(c);
            // The colour is remembered now, before lateUpdate paints for the first time. An object
            // listed on both sides gets two entries, and the enemy one, painted later, wins.
            for (Component* c : found) pieces_.push_back({Ref<Component>(c), player, *colorOf(c)});
        }
    };
    take(playerSide, true);
    take(enemySide, false);
}

void SidePaletteTint::lateUpdate() {
    // Components that are gone leave the list before painting.
    std::erase_if(pieces_, [](const Piece& p) { return !p.c; });
    // Painted from the remembered colour, not the present one, so turning the option off brings
    // the original back. A colour that other code gives these pieces is overwritten here on the
    // next frame.
    for (Piece& p : pieces_)
        if (Color* c = colorOf(p.c.get())) *c = AccessOptions::sideColor(p.player, p.normal);
}

}  // namespace brunthe
