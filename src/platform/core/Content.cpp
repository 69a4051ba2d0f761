/*
 * Turns JSON content into trees of game objects, and such trees back into JSON. A build makes the
 * objects and components first, passing each component's fields through a Reader, and queues
 * references as paths; resolveRefs settles them once the file's whole tree exists. Templates take
 * the same way with a context of their own, so their paths stay inside their own tree. Errors
 * travel inwards as exceptions, and the building entry points free what was made and give back a
 * text. Dumping runs the same fields call with a Writer, and dumpObject leaves tables of outside
 * references for the clone's build to read.
 */
#include "Content.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "Engine.h"
#include "Files.h"
#include "JsonText.h"
#include "Log.h"
#include "Registry.h"

namespace brunthe {

using nlohmann::json;

namespace {

// Where an error happened, for its message.
struct Where {
    std::string file, object, component, field;
    // Empty parts are left out. File "content/scenes/a.json", object "Player" and field "tag" with
    // "expected a text" give "content/scenes/a.json: object 'Player': field 'tag': expected a
    // text".
    std::string text(const std::string& what) const {
        std::string m = file;
        if (!object.empty()) m += ": object '" + object + "'";
        if (!component.empty()) m += ": component '" + component + "'";
        if (!field.empty()) m += ": field '" + field + "'";
        return m + ": " + what;
    }
};

// The exception is caught in buildObjects and buildTemplateTree, which turn it into their error
// text. Being noreturn, it can end a function that has a value to return, as color does.
[[noreturn]] void fail(const Where& w, const std::string& what) { throw ContentError{w.text(what)}; }

// A reference waiting for the whole file to exist.
struct PendingRef {
    Where where;
    std::string path;
    // Writes straight into a field of a component already built, so that field must not move or be
    // freed before resolveRefs runs. False means that the object found does not suit the field.
    std::function<bool(GameObject*)> assign;
};

// One per scene, clone or template file. A template gets a fresh one, so its paths cannot reach
// objects of the file that includes it. When both namespaces are set, as for a clone, resolvePath
// uses templateRoot.
struct BuildContext {
    std::string file;
    std::vector<GameObject*>* sceneRoots = nullptr;  // scene namespace
    GameObject* templateRoot = nullptr;              // template namespace
    std::vector<PendingRef> refs;
    bool clone = false;                  // only a clone's dump refers to objects outside it
    std::vector<GameObject*> externals;  // clone: objects outside the copied tree
    std::vector<Component*> externalComponents;
    std::unordered_map<std::string, GameObject*> rootsByName;  // first root of each name
};

// The build under way (the engine builds one at a time): the templates being
// built, so that one including itself is refused, and the objects made so far,
// so that templates multiplying each other cannot exhaust the memory.
struct Budget {
    // Works as a stack: buildTemplateTree pushes a name before building and pops it on the way
    // out.
    std::vector<std::string> templates;
    size_t objects = 0;
    int nesting = 0;
};
Budget& budget() {
    static Budget b;
    return b;
}
// Only the outermost scope resets the object count, so a build started during another one draws on
// the same allowance. The destructor keeps the nesting right when an error leaves the build early.
struct BuildScope {
    BuildScope() {
        if (budget().nesting++ == 0) budget().objects = 0;
    }
    ~BuildScope() { --budget().nesting; }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

// In a template or clone, paths start below the root, and "" or "." is the root itself. In a scene
// the first part names a root: "/Player/Arm" loses its slash, "Player" is looked up among the
// roots and "Arm" is found below it. Null means that nothing was found.
GameObject* resolvePath(BuildContext& ctx, const std::string& path) {
    if (GameObject* base = ctx.templateRoot) {
        if (path.empty() || path == ".") return base;
        return base->find(path);
    }
    if (!ctx.sceneRoots) return nullptr;
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = p.substr(1);
    size_t slash = p.find('/');
    std::string first = p.substr(0, slash);
    // One index of the roots, so resolving stays linear in a scene of many roots.
    if (ctx.rootsByName.empty())
        for (auto* r : *ctx.sceneRoots) ctx.rootsByName.emplace(r->name, r);
    // The index is filled at the first lookup, which comes after all roots are built and have
    // their final names. Filled earlier, it would miss the later roots. When two roots share a
    // name, emplace keeps the first.
    auto it = ctx.rootsByName.find(first);
    if (it == ctx.rootsByName.end()) return nullptr;
    return slash == std::string::npos ? it->second : it->second->find(p.substr(slash + 1));
}

float num(const json& v, const Where& w) {
    if (!v.is_number()) fail(w, "expected a number");
    double d = v.get<double>();
    // Beyond a float it would silently become infinity.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) fail(w, "number out of range");
    return static_cast<float>(d);
}

// A JSON integer that fits an int; anything wider would wrap.
int wholeNumber(const json& v, const Where& w, const char* expected = "expected a whole number") {
    if (!v.is_number_integer()) fail(w, expected);
    if (v.is_number_unsigned()) {
        // The unsigned case is tested before any conversion: 18446744073709551615 read as a signed
        // number would come out as -1 and pass. 2147483648 is refused here, being one above the
        // largest int.
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            fail(w, "number out of range");
        return static_cast<int>(v.get<std::uint64_t>());
    }
    std::int64_t i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) fail(w, "number out of range");
    return static_cast<int>(i);
}

Vec2 vec2(const json& v, const Where& w) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) fail(w, "expected [x, y]");
    return {num(v[0], w), num(v[1], w)};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes a hex text, with or without '#', or a list of three or four numbers. List values are used
// as they are, neither divided by 255 nor limited to 0..1.
Color color(const json& v, const Where& w) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        if (s.size() != 6 && s.size() != 8) fail(w, "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
        // Alpha starts at 1 for the six-digit form. "#FF8000" gives 255/255 = 1, 128/255 = about
        // 0.502 and 0, and the loop ends after three pairs with alpha untouched.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < s.size() / 2; ++i) {
            int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
            if (hi < 0 || lo < 0) fail(w, "bad hex colour");
            c[i] = (hi * 16 + lo) / 255.0f;
        }
        return {c[0], c[1], c[2], c[3]};
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        Color c;
        c.r = num(v[0], w);
        c.g = num(v[1], w);
        c.b = num(v[2], w);
        if (v.size() == 4) c.a = num(v[3], w);
        return c;
    }
    fail(w, "expected a colour [r, g, b, a] or \"#RRGGBB\"");
}

// Reads a component's fields from its JSON object.
class Reader final : public FieldVisitor {
public:
    // The JSON and the context are held by reference and must outlive the reader. The queued
    // references do not need the reader itself, as they go into the context with their own copy of
    // the place and path.
    Reader(const json& j, Where where, BuildContext& ctx) : j_(j), where_(std::move(where)), ctx_(ctx) {}

    // Refuses keys that no field asked for, so a misspelt name is an error and not a silent
    // default. It must come after the fields call, since that is what fills seen_. The key "//" is
    // let through as a remark.
    void finish() {
        if (!j_.is_object()) return;
        for (auto& [k, v] : j_.items()) {
            if (k == "type" || k == "//" || seen_.count(k)) continue;
            Where w = where_;
            w.field = k;
            fail(w, "unknown field");
        }
    }

    void field(const char* n, bool& v) override {
        if (auto* x = take(n)) {
            if (!x->is_boolean()) fail(at(n), "expected true or false");
            v = x->get<bool>();
        }
    }
    void field(const char* n, int& v) override {
        if (auto* x = take(n)) v = wholeNumber(*x, at(n));
    }
    void field(const char* n, float& v) override {
        if (auto* x = take(n)) v = num(*x, at(n));
    }
    void field(const char* n, std::string& v) override {
        if (auto* x = take(n)) {
            if (!x->is_string()) fail(at(n), "expected a text");
            v = x->get<std::string>();
        }
    }
    void field(const char* n, Vec2& v) override {
        if (auto* x = take(n)) v = vec2(*x, at(n));
    }
    void field(const char* n, Color& v) override {
        if (auto* x = take(n)) v = color(*x, at(n));
    }
    void field(const char* n, std::vector<int>& v) override {
        if (auto* x = take(n)) {
            if (!x->is_array()) fail(at(n), "expected a list of whole numbers");
            // The list in the file replaces the component's default list; it is not added to it.
            v.clear();
            for (auto& e : *x) v.push_back(wholeNumber(e, at(n), "expected a list of whole numbers"));
        }
    }
    void field(const char* n, std::vector<float>& v) override {
        if (auto* x = take(n)) {
            if (!x->is_array()) fail(at(n), "expected a list of numbers");
            v.clear();
            for (auto& e : *x) v.push_back(num(e, at(n)));
        }
    }
    void field(const char* n, std::vector<std::string>& v) override {
        if (auto* x = take(n)) {
            if (!x->is_array()) fail(at(n), "expected a list of texts");
            v.clear();
            for (auto& e : *x) {
                if (!e.is_string()) fail(at(n), "expected a list of texts");
                v.push_back(e.get<std::string>());
            }
        }
    }
    void layerMask(const char* n, std::uint32_t& mask) override {
        if (auto* x = take(n)) {
            if (!x->is_array()) fail(at(n), "expected a list of layer names");
            // Starting from 0 makes the list the whole mask, so an empty list selects no layer.
            // With "Default" as layer 0, ["Default", 3] gives 1 | 8 = 9.
            mask = 0;
            for (auto& e : *x) {
                int layer = -1;
                if (e.is_number_integer())
                    layer = wholeNumber(e, at(n));
                else if (e.is_string())
                    layer = Content::layerByName(e.get<std::string>());
                else
                    fail(at(n), "expected a list of layer names");
                // The bound also keeps the shift below within the mask's 32 bits. A name that is
                // not in the table arrives as -1.
                if (layer < 0 || layer > 31)
                    fail(at(n), "unknown layer " + (e.is_string() ? "'" + e.get<std::string>() + "'" : e.dump()));
                mask |= 1u << layer;
            }
        }
    }
    void field(const char* n, Ref<GameObject>& v) override {
        if (auto* x = take(n)) objectRef(*x, at(n), [&v](GameObject* o) { v = Ref<GameObject>(o); return true; });
    }
    void field(const char* n, std::vector<Ref<GameObject>>& v) override {
        if (auto* x = take(n)) {
            if (!x->is_array()) fail(at(n), "expected a list of object paths");
            // The list gets its full length before any reference is queued, and each assignment
            // goes by index. Entries that are null in the file stay empty, so positions match the
            // file's.
            v.assign(x->size(), Ref<GameObject>{});
            for (size_t i = 0; i < x->size(); ++i)
                objectRef((*x)[i], at(n), [&v, i](GameObject* o) { v[i] = Ref<GameObject>(o); return true; });
        }
    }
    void componentRef(const char* n, Assign assign, Read) override {
        if (auto* x = take(n)) componentPath(*x, at(n), assign);
    }
    void componentRefList(const char* n, std::function<void(size_t)> resize,
                          std::function<bool(size_t, Component*)> assign,
                          std::function<std::vector<Component*>()>) override {
        if (auto* x = take(n)) {
            if (!x->is_array()) fail(at(n), "expected a list of object paths");
            // Sized first, because the assignments run later, in any order with regard to the rest
            // of the build, and go by index.
            resize(x->size());
            for (size_t i = 0; i < x->size(); ++i)
                componentPath((*x)[i], at(n), [assign, i](Component* c) { return assign(i, c); });
        }
    }
    void enumField(const char* n, int& v, std::span<const char* const> names) override {
        if (auto* x = take(n)) {
            // A whole number is taken as an index into the names and must lie in range. A text
            // must match one of the names exactly, including upper and lower case.
            if (x->is_number_integer()) {
                int i = wholeNumber(*x, at(n));
                if (i < 0 || i >= static_cast<int>(names.size())) fail(at(n), "value out of range");
                v = i;
                return;
            }
            if (!x->is_string()) fail(at(n), "expected one of the names of the kind");
            std::string s = x->get<std::string>();
            for (size_t i = 0; i < names.size(); ++i)
                if (s == names[i]) {
                    v = static_cast<int>(i);
                    return;
                }
            fail(at(n), "unknown value '" + s + "'");
        }
    }
    void structList(const char* n, std::function<size_t()>, std::function<void(size_t)> resize,
                    std::function<void(size_t, FieldVisitor&)> visit) override {
        if (auto* x = take(n)) {
            if (!x->is_array()) fail(at(n), "expected a list of records");
            // All records are made before the first is visited. A queued reference may point into
            // a record, and a later change of the list's size could move it.
            resize(x->size());
            for (size_t i = 0; i < x->size(); ++i) {
                Where w = at(n);
                w.field += "[" + std::to_string(i) + "]";
                if (!(*x)[i].is_object()) fail(w, "expected a record");
                Reader sub((*x)[i], w, ctx_);
                // Each record has its own reader, so an unknown key is caught per record and names
                // used in one do not count for the next.
                visit(i, sub);
                sub.finish();
            }
        }
    }
    void structRecord(const char* n, std::function<void(FieldVisitor&)> visit) override {
        if (auto* x = take(n)) {
            if (!x->is_object()) fail(at(n), "expected a record");
            Reader sub(*x, at(n), ctx_);
            visit(sub);
            sub.finish();
        }
    }

private:
    // Gives the value of a key and marks it as known for finish. Null means that the key is
    // absent, and the callers then leave the field alone, so it keeps the value the component was
    // created with.
    const json* take(const char* n) {
        if (!j_.is_object()) return nullptr;
        auto it = j_.find(n);
        if (it == j_.end()) return nullptr;
        seen_.insert(n);
        return &*it;
    }
    Where at(const char* n) const {
        Where w = where_;
        w.field = n;
        return w;
    }
    // A text is queued as a path, since its target may come later in the file. A JSON null leaves
    // the field as it is. In a clone, {"$external": 2} takes the third entry of the outside table
    // at once, because that object already exists.
    void objectRef(const json& x, const Where& w, std::function<bool(GameObject*)> assign) {
        if (x.is_null()) return;
        if (ctx_.clone && x.is_object() && x.contains("$external")) {
            size_t i = x["$external"].get<size_t>();
            if (i < ctx_.externals.size()) assign(ctx_.externals[i]);
            return;
        }
        if (!x.is_string()) fail(w, "expected an object path");
        ctx_.refs.push_back({w, x.get<std::string>(), std::move(assign)});
    }
    // Outside components are assigned at once, from a table of their own. Other values are queued
    // like object references.
    void componentPath(const json& x, const Where& w, const std::function<bool(Component*)>& assign) {
        if (x.is_null()) return;
        if (ctx_.clone && x.is_object() && x.contains("$externalComponent")) {
            size_t i = x["$externalComponent"].get<size_t>();
            if (i < ctx_.externalComponents.size()) assign(ctx_.externalComponents[i]);
            return;
        }
        // The path names only an object, so its components are offered in order until assign
        // accepts one. Where an object has several that fit, the first is taken.
        objectRef(x, w, [assign](GameObject* o) {
            for (auto& c : o->components())
                if (assign(c.get())) return true;
            return false;
        });
    }

    const json& j_;
    Where where_;
    BuildContext& ctx_;
    std::set<std::string> seen_;
};

// Writes a component's fields as JSON; references inside `base` become paths,
// references outside it become indices into the clone's external tables.
class Writer final : public FieldVisitor {
public:
    // The output and the tables are borrowed, not owned. Without a base or tables, references are
    // written as the objects' full paths.
    Writer(json& out, const GameObject* base, std::vector<GameObject*>* ext, std::vector<Component*>* extC)
        : out_(out), base_(base), ext_(ext), extC_(extC) {}

    void field(const char* n, bool& v) override { out_[n] = v; }
    void field(const char* n, int& v) override { out_[n] = v; }
    void field(const char* n, float& v) override { out_[n] = v; }
    void field(const char* n, std::string& v) override { out_[n] = v; }
    void field(const char* n, Vec2& v) override { out_[n] = {v.x, v.y}; }
    void field(const char* n, Color& v) override { out_[n] = {v.r, v.g, v.b, v.a}; }
    void field(const char* n, std::vector<int>& v) override { out_[n] = v; }
    void field(const char* n, std::vector<float>& v) override { out_[n] = v; }
    void field(const char* n, std::vector<std::string>& v) override { out_[n] = v; }
    void layerMask(const char* n, std::uint32_t& mask) override {
        json a = json::array();
        for (int layer = 0; layer < 32; ++layer)
            if ((mask >> layer) & 1u) {
                // A layer without a name is written as its number, which Reader::layerMask takes
                // as well.
                const std::string& name = Content::layerName(layer);
                if (name.empty())
                    a.push_back(layer);
                else
                    a.push_back(name);
            }
        out_[n] = a;
    }
    void field(const char* n, Ref<GameObject>& v) override { out_[n] = ref(v.get()); }
    void field(const char* n, std::vector<Ref<GameObject>>& v) override {
        json a = json::array();
        for (auto& r : v) a.push_back(ref(r.get()));
        out_[n] = a;
    }
    void componentRef(const char* n, Assign, Read read) override { out_[n] = cref(read()); }
    void componentRefList(const char* n, std::function<void(size_t)>, std::function<bool(size_t, Component*)>,
                          std::function<std::vector<Component*>()> read) override {
        json a = json::array();
        for (auto* c : read()) a.push_back(cref(c));
        out_[n] = a;
    }
    void enumField(const char* n, int& v, std::span<const char* const> names) override {
        // A value outside the names is kept as a number, so that names[v] is not read past its
        // end.
        if (v >= 0 && v < static_cast<int>(names.size()))
            out_[n] = names[v];
        else
            out_[n] = v;
    }
    void structList(const char* n, std::function<size_t()> size, std::function<void(size_t)>,
                    std::function<void(size_t, FieldVisitor&)> visit) override {
        json a = json::array();
        for (size_t i = 0; i < size(); ++i) {
            json e = json::object();
            Writer w(e, base_, ext_, extC_);
            visit(i, w);
            a.push_back(e);
        }
        out_[n] = a;
    }
    void structRecord(const char* n, std::function<void(FieldVisitor&)> visit) override {
        json e = json::object();
        Writer w(e, base_, ext_, extC_);
        visit(w);
        out_[n] = e;
    }

private:
    // Climbs from the object to base_, putting each name in front: Hand below Arm below the base
    // gives "Arm/Hand". The base itself gives ".", which resolvePath reads as the root.
    std::string relPath(const GameObject* o) const {
        std::string p;
        for (const GameObject* x = o; x && x != base_; x = x->parent()) p = p.empty() ? x->name : x->name + "/" + p;
        return p.empty() ? "." : p;
    }
    // The number written is the position of the entry just added, so the first outside reference
    // is {"$external": 0}. An object referred to twice gets two entries, which both lead to it.
    json ref(GameObject* o) {
        if (!o) return nullptr;
        if (base_ && (o == base_ || o->isChildOf(base_))) return relPath(o);
        if (!ext_) return o->path();
        ext_->push_back(o);
        return json{{"$external", ext_->size() - 1}};
    }
    // A component inside the tree is written as its object's path alone; the reader finds the
    // component again by type. One outside is stored as the component itself.
    json cref(Component* c) {
        if (!c) return nullptr;
        GameObject* o = c->gameObject();
        if (base_ && (o == base_ || o->isChildOf(base_))) return relPath(o);
        if (!extC_) return o->path();
        extC_->push_back(c);
        return json{{"$externalComponent", extC_->size() - 1}};
    }

    json& out_;
    const GameObject* base_;
    std::vector<GameObject*>* ext_;
    std::vector<Component*>* extC_;
};

struct LayerTable {
    bool loaded = false;
    std::vector<std::string> names;
};
LayerTable& layerTable() {
    static LayerTable t;
    return t;
}
// Read at the first lookup and kept until clearCache. There are 32 slots, one for each bit of a
// layer mask. The file's entry at index i names layer i, entries past the 32nd are ignored, and
// one that is not a text leaves its slot alone.
LayerTable& layers() {
    LayerTable& t = layerTable();
    if (!t.loaded) {
        // Set before the file is read, so a failed read is not tried and logged again at each
        // lookup.
        t.loaded = true;
        t.names.assign(32, "");
        t.names[0] = "Default";
        std::string error;
        if (auto* doc = Content::loadJson("layers.json", error)) {
            if (doc->contains("layers") && (*doc)["layers"].is_array()) {
                auto& a = (*doc)["layers"];
                for (size_t i = 0; i < a.size() && i < 32; ++i)
                    if (a[i].is_string()) t.names[i] = a[i].get<std::string>();
            }
        } else {
            // Every named layer is unknown now; say why once.
            Log::error(error);
        }
    }
    return t;
}

// A map keeps its entries in place when others are added. That matters because loadJson hands out
// pointers into it, and a template's document is still in use while the templates it includes are
// loaded.
std::map<std::string, json>& cache() {
    static std::map<std::string, json> c;
    return c;
}

// Thread-local-free state for the dump of clones.
std::vector<GameObject*>* gDumpExt = nullptr;
// Both tables are null until the first dumpObject, which sets them together. They tell a Writer
// where to put outside references and buildObjects where to find them.
std::vector<Component*>* gDumpExtC = nullptr;

// Sets only what the JSON mentions, so on a template instance everything else stays as the
// template made it. The list of known keys includes those that buildObject handles itself, such as
// "components" and "children".
void applyObjectProps(GameObject* o, const json& j, const Where& w) {
    static const std::set<std::string> known = {"name", "tag", "layer", "active", "position", "rotation",
                                                "scale", "components", "children", "template", "set", "//"};
    for (auto& [k, v] : j.items())
        if (!known.count(k)) {
            Where f = w;
            f.field = k;
            fail(f, "unknown key of an object");
        }
    auto at = [&](const char* f) {
        Where x = w;
        x.field = f;
        return x;
    };
    if (j.contains("name")) {
        if (!j["name"].is_string()) fail(at("name"), "expected a text");
        o->name = j["name"].get<std::string>();
    }
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) fail(at("tag"), "expected a text");
        o->tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
        auto& l = j["layer"];
        int layer = -1;
        if (l.is_number_integer())
            layer = wholeNumber(l, at("layer"));
        else if (l.is_string())
            layer = Content::layerByName(l.get<std::string>());
        if (layer < 0 || layer > 31) fail(at("layer"), "unknown layer");
        o->setLayer(layer);
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) fail(at("active"), "expected true or false");
        o->setActive(j["active"].get<bool>());
    }
    if (j.contains("position")) o->setLocalPosition(vec2(j["position"], at("position")));
    if (j.contains("rotation")) o->setLocalRotation(num(j["rotation"], at("rotation")));
    if (j.contains("scale")) {
        auto& s = j["scale"];
        // A single number scales both axes: 2 gives (2, 2).
        if (s.is_number())
            o->setLocalScale({num(s, at("scale")), num(s, at("scale"))});
        else
            o->setLocalScale(vec2(s, at("scale")));
    }
}

GameObject* buildObject(BuildContext& ctx, const json& j, GameObject* parent, const std::string& parentPath,
                        int depth);

void addComponents(BuildContext& ctx, GameObject* o, const json& comps, const Where& w) {
    if (!comps.is_array()) fail(w, "\"components\" must be a list");
    for (auto& cj : comps) {
        Where cw = w;
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) fail(cw, "a component needs a \"type\"");
        std::string type = cj["type"].get<std::string>();
        cw.component = type;
        auto c = ComponentRegistry::global().create(type);
        if (!c) fail(cw, "unknown component");
        // The object owns the component before its fields are read, so an error in a field frees
        // it together with the object. The raw pointer is kept because the owning one has been
        // moved away.
        Component* raw = o->addComponent(std::move(c));
        Reader r(cj, cw, ctx);
        raw->fields(r);
        r.finish();
    }
}

// Overrides on a template instance: "set": { "child/path": { "tag": .., "Type": { fields } } }.
void applySet(BuildContext& ctx, GameObject* instance, const json& set, const Where& w) {
    // Runs on a finished template tree, whose own references are already settled. References in
    // the overrides go into the including file's context and resolve in its namespace, not the
    // template's.
    if (!set.is_object()) fail(w, "\"set\" must map child paths to overrides");
    for (auto& [path, ov] : set.items()) {
        GameObject* target = (path.empty() || path == ".") ? instance : instance->find(path);
        Where tw = w;
        tw.object = w.object + (path.empty() || path == "." ? "" : "/" + path);
        if (!target) fail(tw, "no such child in the template");
        if (!ov.is_object()) fail(tw, "expected overrides");
        json props = json::object();
        for (auto& [k, v] : ov.items()) {
            // An upper-case first letter with an object as value means a component type; other
            // keys are gathered as object properties. In {"Arm": {"tag": "x", "Sprite": {...}}},
            // "tag" goes to the object Arm and the fields to its first Sprite component.
            if (!k.empty() && std::isupper(static_cast<unsigned char>(k[0])) && v.is_object()) {
                Where cw = tw;
                cw.component = k;
                Component* c = nullptr;
                for (auto& comp : target->components())
                    if (k == comp->typeName()) {
                        c = comp.get();
                        break;
                    }
                if (!c) fail(cw, "the object has no such component");
                Reader r(v, cw, ctx);
                c->fields(r);
                r.finish();
            } else {
                props[k] = v;
            }
        }
        // Gathered properties go through the same checks as in an object's own entry, so an
        // unknown key is refused here too.
        applyObjectProps(target, props, tw);
    }
}

GameObject* buildTemplateTree(Engine& engine, const std::string& name, int depth, std::string& error);

GameObject* buildObject(BuildContext& ctx, const json& j, GameObject* parent, const std::string& parentPath,
                        int depth) {
    if (!j.is_object()) fail(Where{ctx.file, parentPath, "", ""}, "expected an object");
    // Used in messages before the object exists, hence the "?" for a missing name. Whether "name"
    // is a text is checked later, in applyObjectProps.
    const std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "?";
    Where w{ctx.file, parentPath.empty() ? name : parentPath + "/" + name, "", ""};
    // Only stepping into a template raises depth; children pass it on unchanged. It therefore
    // limits templates within templates, not the height of an object tree.
    if (depth > 32) fail(w, "templates nest too deep");
    // Counted per entry built, so an entry that uses a template counts once for itself and once
    // more for the template's root, besides the root's children.
    if (++budget().objects > Content::kMaxObjects)
        fail(w, "more than " + std::to_string(Content::kMaxObjects) + " objects in one build");
    GameObject* o = nullptr;
    if (j.contains("template")) {
        Where tw = w;
        tw.field = "template";
        if (!j["template"].is_string()) fail(tw, "expected a template name");
        std::string err;
        o = buildTemplateTree(Engine::current(), j["template"].get<std::string>(), depth + 1, err);
        // The inner message is wrapped in the place that asked for the template, so nested
        // failures read from the outer file to the inner one.
        if (!o) fail(tw, err);
    } else {
        o = new GameObject(j.contains("name") && j["name"].is_string() ? name : std::string("GameObject"));
    }
    // From here the object belongs to its parent (or to the caller), so an error frees it.
    if (parent) {
        o->setParent(parent, false);
    }
    try {
        applyObjectProps(o, j, w);
        // Taken again from the object, because an instance without a "name" of its own keeps the
        // name its template gave it.
        w.object = parentPath.empty() ? o->name : parentPath + "/" + o->name;
        if (j.contains("components")) addComponents(ctx, o, j["components"], w);
        // The overrides come before the entry's own children, so their paths find the template's
        // children and not those listed beside "set". Components added by the entry just above can
        // already be overridden.
        if (j.contains("set")) applySet(ctx, o, j["set"], w);
        if (j.contains("children")) {
            if (!j["children"].is_array()) fail(w, "\"children\" must be a list");
            for (auto& ch : j["children"]) buildObject(ctx, ch, o, w.object, depth);
        }
    } catch (...) {
        // An object with a parent is left to it: the error travels up to the call that has no
        // parent, which deletes the whole tree once. Deleting here as well would free the child
        // twice.
        if (!parent) delete o;
        throw;
    }
    return o;
}

// Must run after the last object of the file is built, so that a reference may point forward. Its
// first failure throws and ends the build, and the caller deletes the tree.
void resolveRefs(BuildContext& ctx) {
    for (auto& r : ctx.refs) {
        GameObject* o = resolvePath(ctx, r.path);
        if (!o) fail(r.where, "no object at path '" + r.path + "'");
        if (!r.assign(o)) fail(r.where, "the object at '" + r.path + "' has no component of the field's type");
    }
    ctx.refs.clear();
}

// Builds one template file and returns a tree that the caller owns, or null with the reason in
// error. It opens no BuildScope, so templates inside a scene count towards the scene's allowance.
GameObject* buildTemplateTree(Engine& engine, const std::string& name, int depth, std::string& error) {
    if (!Content::isSafeName(name)) {
        error = "template name '" + name + "' must name a file inside content/templates";
        return nullptr;
    }
    auto& inProgress = budget().templates;
    // Catches loops of any length: if a includes b and b includes a, the second a is still on the
    // list. Using a template twice side by side is allowed, as the first use has been popped by
    // then.
    if (std::find(inProgress.begin(), inProgress.end(), name) != inProgress.end()) {
        error = "template '" + name + "' includes itself";
        return nullptr;
    }
    std::string file = "templates/" + name + ".json";
    const json* doc = Content::loadJson(file, error);
    if (!doc) return nullptr;
    inProgress.push_back(name);
    // Takes the name off on each way out, returns and exceptions alike. A name left behind would
    // make the next use of the template look like a loop.
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{inProgress};
    if (!doc->contains("root") || !(*doc)["root"].is_object()) {
        error = Where{"content/" + file, "", "", ""}.text("a template needs a \"root\" object");
        return nullptr;
    }
    BuildContext ctx;
    ctx.file = "content/" + file;
    GameObject* root = nullptr;
    try {
        // References inside a template resolve against its root, once the whole tree exists.
        root = buildObject(ctx, (*doc)["root"], nullptr, "", depth);
        ctx.templateRoot = root;
        resolveRefs(ctx);
    } catch (ContentError& e) {
        // If buildObject threw, it has freed its tree and root is still null, so the delete does
        // nothing. If resolveRefs threw, root is the finished tree and is freed here.
        delete root;
        error = e.message;
        return nullptr;
    } catch (json::exception& e) {
        delete root;
        error = ctx.file + ": " + e.what();
        return nullptr;
    }
    (void)engine;
    return root;
}

}  // namespace

// The pointer stays valid until clearCache. Only a successful parse is cached, so a file that was
// missing or broken is read again at the next call. Content files may hold comments, and nesting
// is limited to kMaxDepth.
const json* Content::loadJson(const std::string& relPath, std::string& error) {
    auto& c = cache();
    if (auto it = c.find(relPath); it != c.end()) return &it->second;
    std::string path = Files::join(Files::contentFolder(), relPath);
    auto text = Files::readText(path);
    if (!text) {
        error = "content/" + relPath + ": cannot be read";
        return nullptr;
    }
    json j;
    std::string why;
    if (!JsonText::parse(*text, j, why, {kMaxDepth, /*comments=*/true})) {
        error = "content/" + relPath + ": not valid JSON (" + why + ")";
        return nullptr;
    }
    return &(c[relPath] = std::move(j));
}

// Ends the life of pointers from loadJson and of references from layerName, so it must not run
// during a build. The layer table goes too, because it is made from layers.json and would
// otherwise keep the old names.
void Content::clearCache() {
    cache().clear();
    layerTable() = LayerTable{};
}

// Allows subfolders but no way out of the folder: "enemies/boss" passes, "a/../b" and "/a" do not.
// Backslash and colon are refused since some systems read them as a separator or a drive.
bool Content::isSafeName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '/') return false;
    size_t start = 0;
    // With <=, a trailing slash gets one more round: for "a/" start becomes 2, the size, and the
    // empty part found there is refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (unsigned char ch : part)
            if (ch < 0x20 || ch == '\\' || ch == ':') return false;
        start = end + 1;
    }
    return true;
}

// Builds all or nothing: roots is added to only after each object is built and each reference
// settled. On failure it is unchanged, error is set and false returned. On success the caller owns
// the new roots.
bool Content::buildObjects(Engine&, const std::string& file, const json& objects, std::vector<GameObject*>& roots,
                           std::string& error, bool rootNamespace) {
    BuildScope scope;
    BuildContext ctx;
    ctx.file = file;
    std::vector<GameObject*> built;
    ctx.sceneRoots = &built;
    // The tables of the latest dumpObject are copied, so this build keeps its own set while it
    // runs.
    if (rootNamespace && gDumpExt) {
        ctx.clone = true;
        ctx.externals = *gDumpExt;
        ctx.externalComponents = *gDumpExtC;
    }
    try {
        if (!objects.is_array()) fail(Where{file, "", "", ""}, "\"objects\" must be a list");
        for (auto& j : objects) built.push_back(buildObject(ctx, j, nullptr, "", 0));
        // Clone paths were written relative to the dumped object, which is the first root here, so
        // they resolve from it and not by the names of scene roots.
        if (rootNamespace && !built.empty()) ctx.templateRoot = built.front();
        resolveRefs(ctx);
    } catch (ContentError& e) {
        // Holds only finished roots; the one in which the error arose has already been freed by
        // buildObject.
        for (auto* o : built) delete o;
        error = e.message;
        return false;
    } catch (json::exception& e) {
        for (auto* o : built) delete o;
        error = file + ": " + e.what();
        return false;
    }
    roots.insert(roots.end(), built.begin(), built.end());
    return true;
}

// The name serves only the messages; the document is the one the caller passes in. A missing
// "objects" key is an error, while an empty list builds an empty scene.
bool Content::buildScene(Engine& engine, const std::string& sceneName, const json& doc,
                         std::vector<GameObject*>& roots, std::string& error) {
    std::string file = "content/scenes/" + sceneName + ".json";
    if (!doc.is_object() || !doc.contains("objects")) {
        error = file + ": a scene needs an \"objects\" list";
        return false;
    }
    return buildObjects(engine, file, doc["objects"], roots, error);
}

// Opens the scope that a build from outside needs for a fresh object count. The caller owns the
// tree; null comes with the reason in error.
GameObject* Content::buildTemplate(Engine& engine, const std::string& templateName, std::string& error) {
    BuildScope scope;
    return buildTemplateTree(engine, templateName, 0, error);
}

// Writes "type" as well as the fields, since addComponents needs it to create the component again.
// Reading and writing share the component's fields method, so both use the same keys.
json Content::dumpComponent(Component& c, const GameObject* base) {
    json out = json::object();
    out["type"] = c.typeName();
    Writer w(out, base, gDumpExt, gDumpExtC);
    c.fields(w);
    return out;
}

namespace {
// Writes the keys that buildObject reads. Template instances are written out in full, with no
// "template" key, so changes made since they were built are kept. The same base is passed down, so
// paths at any depth start at the dumped root.
json dumpTree(const GameObject& o, const GameObject* base) {
    json j = json::object();
    j["name"] = o.name;
    j["tag"] = o.tag;
    j["layer"] = o.layer();
    j["active"] = o.activeSelf();
    j["position"] = {o.localPosition().x, o.localPosition().y};
    j["rotation"] = o.localRotation();
    j["scale"] = {o.localScale().x, o.localScale().y};
    json comps = json::array();
    for (auto& c : o.components()) comps.push_back(Content::dumpComponent(*c, base));
    j["components"] = comps;
    json children = json::array();
    for (auto* ch : o.children()) children.push_back(dumpTree(*ch, base));
    j["children"] = children;
    return j;
}
}  // namespace

json Content::dumpObject(const GameObject& obj) {
    // References inside the tree become paths from its root; references outside
    // it are kept as indices into tables the next build (the clone) reads.
    static std::vector<GameObject*> ext;
    static std::vector<Component*> extC;
    // The tables are shared by all dumps, so only the latest dump's numbers are valid. Build a
    // clone before dumping the next object, and while the outside objects still exist, since the
    // tables hold plain pointers.
    ext.clear();
    extC.clear();
    gDumpExt = &ext;
    gDumpExtC = &extC;
    json j = dumpTree(obj, &obj);
    return j;
}

// Visitors other than the content reader and writer leave the set as it is.
void FieldVisitor::layerMask(const char*, std::uint32_t&) {}

// Names match exactly, and the lowest layer wins when two share one. An unknown name gives -1,
// which callers must test before they shift by it.
int Content::layerByName(const std::string& name) {
    auto& t = layers();
    for (size_t i = 0; i < t.names.size(); ++i)
        if (t.names[i] == name) return static_cast<int>(i);
    return -1;
}

// Returns a reference, so a number out of range needs the static empty text to refer to. A layer
// in range without a name gives an empty text as well.
const std::string& Content::layerName(int layer) {
    static const std::string none;
    auto& t = layers();
    if (layer < 0 || layer >= static_cast<int>(t.names.size())) return none;
    return t.names[layer];
}

}  // namespace brunthe
