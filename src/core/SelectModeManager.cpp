/*
 * Sets up the mode list: takes the catalogue from the scene or a JSON file, shares it with
 * RAMMode, fills the buttons and recomputes the star total. Awake must settle which list is used
 * before start hands it out, because from then on both sides hold the same vector. Buttons and
 * entries are paired by index, and the shorter of the two lists limits the work. The file loader
 * reuses MODEINFO's own field list through a visitor, so the scene and the file accept the same
 * names.
 */
#include "SelectModeManager.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <set>

#include "CoinManager.h"
#include "Content.h"
#include "LevelKeys.h"
#include "Log.h"
#include "Registry.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SelectModeManager);

// Start adds up numStarActive right after this call, so an override has to set it too.
void ModeButtonBase::_SETUP(const MODEINFO& info) { numStarActive = modeStarTotal(info.keyMode, info.maxLevel); }

void SelectModeManager::fields(FieldVisitor& f) {
    f.field("bttnMode", bttnMode);
    f.list("modeINFO", *modeINFO);
    f.field("catalogueFile", catalogueFile);
}

void SelectModeManager::awake() {
    // The first manager to wake stays the instance while its reference holds; a later one does not
    // replace it.
    if (!Instance) Instance = Ref<SelectModeManager>(this);
    // Entries from the scene win over the file. If loading fails, the list stays empty and start
    // still runs with it.
    if (modeINFO->empty() && !catalogueFile.empty()) {
        std::string error;
        if (ModeList list = loadCatalogue(catalogueFile, error)) modeINFO = list;
        else Log::error("SelectModeManager on " + gameObject()->path() + ": " + error);
    }
}

void SelectModeManager::start() {
    // Passes the shared pointer, so the keyNext values written in the loop below are visible
    // through RAMMode as well.
    RAMMode::CreateClould(modeINFO);
    std::vector<MODEINFO>& infos = *modeINFO;
    size_t buttons = bttnMode.size();
    if (infos.size() < buttons)
        Log::error("SelectModeManager: " + std::to_string(buttons) + " mode buttons but only " +
                   std::to_string(infos.size()) + " catalogue entries");
    int sum = 0;
    for (size_t i = 0; i < buttons && i < infos.size(); ++i) {
        ModeButtonBase* b = bttnMode[i].get();
        // An empty button slot gets no set-up and adds no stars, but its entry is still chained to
        // the next.
        if (b) b->_SETUP(infos[i]);
        // After the button's set-up, so the button saw the scene's value.
        if (i + 1 < buttons && i + 1 < infos.size()) infos[i].keyNext = infos[i + 1].keyMode;
        if (b) sum += b->numStarActive;
    }
    // The total is rebuilt from the level keys and replaces whatever was stored before.
    CoinManager::totalStar = sum;
    CoinManager::UpTotalStar();
}

MODEINFO SelectModeManager::GetInfoMode(const std::string& key) const {
    const std::vector<MODEINFO>& infos = *modeINFO;
    // Entries beyond the last button are not found. An unknown key gives a default MODEINFO with
    // empty texts and maxLevel 0.
    for (size_t i = 0; i < bttnMode.size() && i < infos.size(); ++i)
        if (infos[i].keyMode == key) return infos[i];
    return MODEINFO{};
}

std::string SelectModeManager::GetKeyNextMode(const std::string& key) const { return GetInfoMode(key).keyNext; }

void chainKeyNext(std::vector<MODEINFO>& infos, size_t count) {
    // Writing i + 1 < count avoids the unsigned wrap that count - 1 would have at 0. With count 3
    // and five entries, only entries 0 and 1 change; the last one in range keeps its keyNext.
    for (size_t i = 0; i + 1 < count && i + 1 < infos.size(); ++i) infos[i].keyNext = infos[i + 1].keyMode;
}

namespace {

// Fills one MODEINFO from a JSON object through its field list; only the plain
// kinds a catalogue entry has are accepted.
class EntryReader final : public FieldVisitor {
public:
    // Keeps a reference to the JSON object, which must outlive the reader.
    EntryReader(const nlohmann::json& obj, std::string where) : obj_(obj), where_(std::move(where)) {}

    std::string error;
    std::set<std::string> seen;

    void field(const char* n, bool& v) override { scalar(n, v, "a bool", &nlohmann::json::is_boolean); }
    void field(const char* n, int& v) override { scalar(n, v, "an integer", &nlohmann::json::is_number_integer); }
    void field(const char* n, float& v) override { scalar(n, v, "a number", &nlohmann::json::is_number); }
    void field(const char* n, std::string& v) override { scalar(n, v, "a text", &nlohmann::json::is_string); }
    void field(const char* n, Vec2&) override { unsupported(n); }
    void field(const char* n, Color&) override { unsupported(n); }
    void field(const char* n, std::vector<int>&) override { unsupported(n); }
    void field(const char* n, std::vector<float>&) override { unsupported(n); }
    void field(const char* n, std::vector<std::string>&) override { unsupported(n); }
    void field(const char* n, Ref<GameObject>&) override { unsupported(n); }
    void field(const char* n, std::vector<Ref<GameObject>>&) override { unsupported(n); }
    void componentRef(const char* n, Assign, Read) override { unsupported(n); }
    void componentRefList(const char* n, std::function<void(size_t)>, std::function<bool(size_t, Component*)>,
                          std::function<std::vector<Component*>()>) override {
        unsupported(n);
    }
    void enumField(const char* n, int&, std::span<const char* const>) override { unsupported(n); }
    void structList(const char* n, std::function<size_t()>, std::function<void(size_t)>,
                    std::function<void(size_t, FieldVisitor&)>) override {
        unsupported(n);
    }
    void structRecord(const char* n, std::function<void(FieldVisitor&)>) override { unsupported(n); }

private:
    template <class T>
    void scalar(const char* n, T& v, const char* what, bool (nlohmann::json::*is)() const noexcept) {
        // Recorded even when the entry lacks the field, since this set is the list of known names.
        // A missing field keeps the default already in v.
        seen.insert(n);
        auto it = obj_.find(n);
        if (it == obj_.end()) return;
        // The type is tested before get, which would otherwise convert silently between number
        // kinds, such as 2.5 to 2.
        if (!((*it).*is)()) {
            fail(n, std::string("must be ") + what);
            return;
        }
        // A value beyond the field's type would wrap or become infinity.
        if constexpr (std::is_same_v<T, int>) {
            // The parser keeps non-negative integers as unsigned, so these are compared as such;
            // read as signed, a huge one could turn negative and pass. 3000000000 is refused, as
            // it exceeds 2147483647.
            if (it->is_number_unsigned() ? it->template get<std::uint64_t>() > INT_MAX
                                         : it->template get<std::int64_t>() < INT_MIN ||
                                               it->template get<std::int64_t>() > INT_MAX) {
                fail(n, "is out of range");
                return;
            }
        } else if constexpr (std::is_same_v<T, float>) {
            // Compared as a double, before narrowing: 1e39 is finite here but too large for a
            // float.
            if (std::fabs(it->template get<double>()) > FLT_MAX) {
                fail(n, "is out of range");
                return;
            }
        }
        v = it->template get<T>();
    }
    void unsupported(const char* n) {
        seen.insert(n);
        // Complains only if the entry really contains the name.
        if (obj_.contains(n)) fail(n, "is not supported in a catalogue file");
    }
    void fail(const char* n, const std::string& msg) {
        // Keeps the first error, as the visitor goes on through the remaining fields after a
        // failure.
        if (error.empty()) error = where_ + ", field \"" + n + "\": " + msg;
    }
    const nlohmann::json& obj_;
    std::string where_;
};

}  // namespace

// All or nothing: one bad entry discards the list and returns null with error set. An empty
// "modes" array is valid and gives an empty, non-null list.
ModeList loadCatalogue(const std::string& relPath, std::string& error) {
    const nlohmann::json* doc = Content::loadJson(relPath, error);
    if (!doc) {
        if (error.empty()) error = relPath + ": cannot be read";
        return nullptr;
    }
    // Looks up the key only in an object; for other documents end() merely gives the iterator a
    // value, and the next test stops on is_object first.
    auto modes = doc->is_object() ? doc->find("modes") : doc->end();
    if (!doc->is_object() || modes == doc->end() || !modes->is_array()) {
        error = relPath + ": needs a \"modes\" array";
        return nullptr;
    }
    auto list = std::make_shared<std::vector<MODEINFO>>();
    for (size_t i = 0; i < modes->size(); ++i) {
        const nlohmann::json& e = (*modes)[i];
        std::string where = relPath + ", modes[" + std::to_string(i) + "]";
        // Adds the mode's key to the message when it can be read; this runs before the object
        // check, so it tests the type itself.
        if (e.is_object() && e.contains("keyMode") && e["keyMode"].is_string())
            where += " (\"" + e["keyMode"].get<std::string>() + "\")";
        if (!e.is_object()) {
            error = where + ": must be an object";
            return nullptr;
        }
        MODEINFO info;
        EntryReader r(e, where);
        info.fields(r);
        if (r.error.empty()) {
            for (auto it = e.begin(); it != e.end(); ++it) {
                // Catches misspelt names, which would otherwise leave a default unnoticed: "prise"
                // is reported instead of giving price 0. A field added to MODEINFO::fields is
                // accepted here without further change.
                if (!r.seen.count(it.key())) {
                    r.error = where + ", field \"" + it.key() + "\": unknown field of MODEINFO";
                    break;
                }
            }
        }
        if (!r.error.empty()) {
            error = r.error;
            return nullptr;
        }
        list->push_back(std::move(info));
    }
    return list;
}

}  // namespace brunthe
