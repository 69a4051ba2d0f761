/*
 * Builds the listed scenes and the templates they reach, then checks that the sprite, clip and
 * text names written in them exist. Each JSON document is walked by collect, which adds what it
 * names to one shared list; the template loop reads that list and lengthens it as templates name
 * further templates. Name lookups wait until that loop is done and the code-made pictures and
 * clips are registered. A fault becomes a line of text and the check goes on; an unusable scene
 * list ends it at once.
 */
#include "ContentCheck.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "Audio.h"
#include "Content.h"
#include "Engine.h"
#include "MenuArt.h"
#include "Sprites.h"
#include "Texts.h"
#include "WeaponAssets.h"

namespace brunthe {

using nlohmann::json;

namespace {

// The fields whose text names another resource, by what they name.
const std::set<std::string> kTemplateFields{"template", "pref", "prefBullet", "enemies"};
// Catalogue entries are listed under imageMode too, so their pictures go through the same lookup
// as a scene's sprites.
const std::set<std::string> kSpriteFields{"sprite", "baseSprite", "knobSprite", "onSprite", "offSprite", "imageMode"};
const std::set<std::string> kClipFields{"clip",     "clipsBG",   "clipHit",    "clipDame",  "clipDead_Player",
                                        "clipKick", "clipWeapon", "clipCoin", "clipButton"};
// Templates the code makes by name.
const char* const kCodeTemplates[] = {"TriggerFixWeapon", "canvasTutorial"};

// One name and the place it was written. The field decides which lookup applies; object stays
// empty when no enclosing object has a name.
struct Named {
    std::string file, object, field, name;
};

// Every name under one of the resource fields, with the path of objects it sits in.
void collect(const json& j, const std::string& file, const std::string& object, std::vector<Named>& out) {
    if (j.is_array()) {
        for (auto& v : j) collect(v, file, object, out);
        return;
    }
    if (!j.is_object()) return;
    // A nameless object keeps its parent's path: Icon inside a nameless object inside Panel is
    // reported as Panel/Icon.
    std::string here = object;
    if (auto n = j.find("name"); n != j.end() && n->is_string())
        here = object.empty() ? n->get<std::string>() : object + "/" + n->get<std::string>();
    // A key counts as a text name only beside type Text; it is in none of the field sets, so a key
    // elsewhere is ignored.
    if (auto t = j.find("type"); t != j.end() && *t == "Text")
        if (auto k = j.find("key"); k != j.end() && k->is_string()) out.push_back({file, here, "key", k->get<std::string>()});
    for (auto& [key, v] : j.items()) {
        const bool named = kTemplateFields.count(key) || kSpriteFields.count(key) || kClipFields.count(key);
        if (named) {
            if (v.is_string()) out.push_back({file, here, key, v.get<std::string>()});
            if (v.is_array())
                for (auto& x : v)
                    if (x.is_string()) out.push_back({file, here, key, x.get<std::string>()});
        }
        // Objects nested under a resource field are walked as well. Strings in such an array are
        // not taken twice, since collect passes over whatever is neither array nor object.
        if (v.is_structured()) collect(v, file, here, out);
    }
}

std::string fault(const Named& n, const std::string& what) {
    return n.file + (n.object.empty() ? "" : ": object '" + n.object + "'") + ": field '" + n.field + "': " + what;
}

}  // namespace

std::vector<std::string> checkContent(Engine& engine) {
    std::vector<std::string> faults;
    std::vector<Named> names;
    std::string error;
    const json* list = Content::loadJson("scenes.json", error);
    if (!list) return {error};
    const json* scenes = list->is_object() ? &(*list)["scenes"] : nullptr;
    if (!scenes || !scenes->is_array()) return {"content/scenes.json: field 'scenes': expected a list of scene names"};

    // Runs whether or not the build succeeded, so roots made before a failure are freed too.
    auto built = [](std::vector<GameObject*>& roots) {
        for (auto* r : roots) delete r;
        roots.clear();
    };
    for (auto& s : *scenes) {
        // The name becomes part of a file path, so it is tested before it is used.
        if (!s.is_string() || !Content::isSafeName(s.get<std::string>())) {
            faults.push_back("content/scenes.json: field 'scenes': '" + s.dump() + "' is not a scene name");
            continue;
        }
        std::string name = s.get<std::string>(), file = "content/scenes/" + name + ".json";
        const json* doc = Content::loadJson("scenes/" + name + ".json", error);
        if (!doc) {
            faults.push_back(error);
            continue;
        }
        if (!engine.checkSceneSections(*doc, error)) {
            faults.push_back(file + ": " + error);
            continue;
        }
        std::vector<GameObject*> roots;
        if (!Content::buildScene(engine, name, *doc, roots, error)) faults.push_back(error);
        built(roots);
        // Names are gathered even from a scene that failed to build, so one run reports its
        // missing resources as well.
        collect(*doc, file, "", names);
    }

    // Templates reached by name, each read and built once, then what they name.
    // An instance ("template") was built with the file that holds it: only
    // what it names is looked at.
    std::set<std::string> seen;
    std::vector<Named> toBuild;
    for (const char* t : kCodeTemplates) toBuild.push_back({"(the game's code)", "", "made by name", t});
    // Pending templates go first; the next name is read when none are left. The loop indexes names
    // because collect appends to it while the loop runs.
    for (size_t i = 0; i < names.size() || !toBuild.empty();) {
        if (!toBuild.empty()) {
            Named n = toBuild.back();
            toBuild.pop_back();
            // Each name is handled once, which also ends the walk when templates name each other
            // in a circle.
            if (!seen.insert(n.name).second) continue;
            if (n.field != "template") {
                GameObject* root = Content::buildTemplate(engine, n.name, error);
                if (!root) {
                    faults.push_back(fault(n, error));
                    continue;
                }
                delete root;
            }
            if (const json* doc = Content::loadJson("templates/" + n.name + ".json", error))
                collect(*doc, "content/templates/" + n.name + ".json", "", names);
            continue;
        }
        // This reference is copied into toBuild before collect can grow names and move its
        // elements.
        const Named& n = names[i++];
        if (kTemplateFields.count(n.field) && !n.name.empty()) toBuild.push_back(n);
    }

    // The pictures and clips made by code exist once their makers ran.
    WeaponAssets::registerAll();
    MenuArt::paintAll();
    if (const json* cat = Content::loadJson("catalogue.json", error); cat && cat->contains("modes") && (*cat)["modes"].is_array())
        for (auto& m : (*cat)["modes"])
            if (m.is_object() && m.contains("imageMode") && m["imageMode"].is_string())
                names.push_back({"content/catalogue.json", m.value("keyMode", ""), "imageMode", m["imageMode"].get<std::string>()});
    // Every language's table reads whole; a text's key is in the tables that
    // are complete (Chinese and English; a further language may fall back).
    for (const std::string& code : Texts::languages())
        if (!Texts::table(code, &error)) faults.push_back(error);
    for (const Named& n : names) {
        // A table that did not load is passed over here, so it does not add a fault for each key.
        if (n.field == "key")
            for (const char* code : {"zh", "en"})
                if (const TextTable* t = Texts::table(code); t && !t->texts.count(n.name))
                    faults.push_back(fault(n, "no text '" + n.name + "' in content/texts/" + code + ".json"));
        if (n.name.empty() || n.field == "key") continue;
        if (kSpriteFields.count(n.field) && !Sprites::has(n.name)) faults.push_back(fault(n, "no sprite '" + n.name + "'"));
        if (kClipFields.count(n.field) && !AudioClips::has(n.name)) faults.push_back(fault(n, "no clip '" + n.name + "'"));
    }
    // One line per fault, however many objects share it.
    std::vector<std::string> once;
    // The linear search keeps faults in the order they were found.
    for (auto& f : faults)
        if (std::find(once.begin(), once.end(), f) == once.end()) once.push_back(f);
    return once;
}

}  // namespace brunthe
