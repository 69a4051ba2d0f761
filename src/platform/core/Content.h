#pragma once
// Scenes and templates as JSON under content/.
//
// An object:
//   { "name": "Player", "tag": "Player", "layer": "Player1", "active": true,
//     "position": [x, y], "rotation": degrees, "scale": [sx, sy],
//     "components": [ { "type": "MovementScript", "moveSpeed": 6, "rigi2d": "." }, ... ],
//     "children": [ ...objects... ] }
// An instance of a template:
//   { "template": "fighters/player", "name": "Player", "position": [-4, -3],
//     "set": { "": { "MovementScript": { "moveSpeed": 7 } },        // on the root
//              "Head": { "tag": "HEAD", "SwapColorOnHit": { ... } } } }  // by child path
//
// A reference field holds a path inside its file: in a scene, from the scene's top
// level ("Canvas/GUIPlay/btnPause"); in a template, from the template's root
// ("." is the root, "Arm/Hand" a child). Paths resolve after the whole file exists.
//
// A scene file: { "objects": [ ... ], plus sections systems read (e.g. "physics") }.
// A template file: { "root": { ...object... } }.
// Errors name the file, the object path and the field, and nothing is created.
// Files are nested at most kMaxDepth levels; numbers must fit their field (an
// int field an int, a float field a float); scene and template names stay
// inside their folders (isSafeName); a template never includes itself, and
// one build makes at most kMaxObjects objects.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Object.h"

namespace brunthe {

class Engine;

struct ContentError {
    std::string message;
};

class Content {
public:
    // Builds a scene's objects (not yet live). On error returns false with
    // `error` set and nothing built.
    static bool buildScene(Engine& engine, const std::string& sceneName, const nlohmann::json& doc,
                           std::vector<GameObject*>& roots, std::string& error);
    // Builds a template's tree (not yet live), or nullptr with `error` set.
    static GameObject* buildTemplate(Engine& engine, const std::string& templateName, std::string& error);
    // Builds objects from an in-memory document (tests, clones). `file` names it in errors.
    // rootNamespace: references resolve from the first object, as in a template
    // (a clone of a dumped object).
    static bool buildObjects(Engine& engine, const std::string& file, const nlohmann::json& objects,
                             std::vector<GameObject*>& roots, std::string& error, bool rootNamespace = false);

    // The parsed file (cached), or nullptr with `error` set. Nesting deeper than
    // kMaxDepth levels and numbers beyond a double are errors of the file.
    static constexpr int kMaxDepth = 64;
    // Objects one build may make, templates included (a template may not include itself).
    static constexpr size_t kMaxObjects = 1000000;
    static const nlohmann::json* loadJson(const std::string& relPath, std::string& error);
    // Forgets the parsed files and the layer names (the content folder changed).
    static void clearCache();
    // A scene or template name stays inside its folder: relative, no "." or ".."
    // parts, no empty parts, no backslashes.
    static bool isSafeName(const std::string& name);

    // Component fields as JSON (the dumper, also used by clone()).
    static nlohmann::json dumpComponent(Component& c, const GameObject* base);
    static nlohmann::json dumpObject(const GameObject& obj);

    // Layer names: 32 of them, "Default" is 0; from content/layers.json.
    static int layerByName(const std::string& name);  // -1 when unknown
    static const std::string& layerName(int layer);
};

} // namespace brunthe
