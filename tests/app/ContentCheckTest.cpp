// The content as shipped: every template builds, every name a file gives for
// another resource (template, sprite, clip) resolves, every scene of the build
// list runs without a warning, and every campaign level can be won.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Audio.h"
#include "Content.h"
#include "Files.h"
#include "HeadlessRun.h"
#include "Log.h"
#include "MenuArt.h"
#include "Phone.h"
#include "Physics.h"
#include "SimulatedPhone.h"
#include "Sprites.h"
#include "SwapColorOnHit.h"
#include "Tags.h"
#include "TempFolder.h"
#include "TestWorld.h"
#include "WeaponAssets.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path content() { return fs::path(brunthe::Files::contentFolder()); }

json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// Template names relative to content/templates, without ".json".
std::vector<std::string> templateNames() {
    std::vector<std::string> out;
    fs::path root = content() / "templates";
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".json")
            out.push_back(fs::relative(e.path(), root).replace_extension().generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> buildList() {
    std::vector<std::string> out;
    json doc = readJson(content() / "scenes.json");
    for (auto& s : doc["scenes"]) out.push_back(s.get<std::string>());
    return out;
}

std::vector<std::string> campaignLevels() {
    std::vector<std::string> out;
    json doc = readJson(content() / "catalogue.json");
    for (auto& m : doc["modes"])
        for (int n = 1; n <= m["maxLevel"].get<int>(); ++n)
            out.push_back(m["keyMode"].get<std::string>() + "_" + std::to_string(n));
    return out;
}

// Every value under one of `keys` anywhere in the document, strings and lists of strings.
void collect(const json& j, const std::set<std::string>& keys, std::vector<std::string>& out) {
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if (keys.count(k)) {
                if (v.is_string()) out.push_back(v.get<std::string>());
                if (v.is_array())
                    for (auto& x : v)
                        if (x.is_string()) out.push_back(x.get<std::string>());
            }
            collect(v, keys, out);
        }
    } else if (j.is_array()) {
        for (auto& v : j) collect(v, keys, out);
    }
}

// Every content file: the scenes of the build list and every template.
std::vector<std::pair<std::string, json>> contentFiles() {
    std::vector<std::pair<std::string, json>> out;
    for (auto& s : buildList()) out.emplace_back("scenes/" + s, readJson(content() / "scenes" / (s + ".json")));
    for (auto& t : templateNames()) out.emplace_back("templates/" + t, readJson(content() / "templates" / (t + ".json")));
    return out;
}

using Played = brunthe::test::RunResult;

// A run in a fresh folder; with `data` the store is that folder's, kept between runs.
Played runBinary(const std::string& tag, const std::string& scene, const std::string& args, const json& input,
                 const fs::path& data = {}) {
    return brunthe::test::runHeadless("content-" + tag, "--scene '" + scene + "' " + args,
                                      brunthe::test::RunOptions().withInput(input.dump()).withData(data));
}

// Runs job(i) for i in [0, n) on a few threads (each job starts a process).
void parallel(size_t n, const std::function<void(size_t)>& job) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 3; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < n;) job(i);
        });
    for (auto& t : pool) t.join();
}

// Whether a sprite drawn by `r` covers the world point `p` (the built-in
// shapes the fighters are drawn with: "limb", a capsule; "head" and
// "circle", discs; anything else its rectangle).
bool covers(const brunthe::SpriteRenderer& r, brunthe::Vec2 p) {
    using namespace brunthe;
    const SpriteInfo* s = Sprites::get(r.sprite);
    Vec2 size = r.localSize();
    if (!s || size.x <= 0 || size.y <= 0) return false;
    Vec2 l = r.gameObject()->inverseTransformPoint(p);
    float u = l.x / size.x + s->pivot.x - 0.5f, v = l.y / size.y + s->pivot.y - 0.5f;  // -0.5..0.5 inside
    if (r.sprite == "head" || r.sprite == "circle") return std::hypot(u, v) <= 0.5f;
    if (std::abs(u) > 0.5f || std::abs(v) > 0.5f) return false;
    if (r.sprite != "limb") return true;
    // The capsule's pixels: 40 x 160 with round ends of radius 19.5.
    float x = std::abs(u) * 40, y = std::abs(v) * 160;
    float qx = x - 0.5f, qy = y - (80 - 19.5f);
    return qy <= 0 || std::hypot(std::max(qx, 0.0f), qy) <= 19.5f;
}

// The drawn pictures of one body part: the visible sprites on its direct children.
std::vector<brunthe::SpriteRenderer*> drawnParts(brunthe::GameObject* part) {
    std::vector<brunthe::SpriteRenderer*> out;
    for (brunthe::GameObject* c : part->children())
        if (auto* r = c->getComponent<brunthe::SpriteRenderer>())
            if (r->color.a > 0 && !r->sprite.empty()) out.push_back(r);
    return out;
}

// The narrowest drawn width of a part, in world units.
float drawnWidth(brunthe::GameObject* part) {
    float w = 1e9f;
    for (auto* r : drawnParts(part)) {
        brunthe::Vec2 sc = r->gameObject()->lossyScale();
        w = std::min(w, std::min(r->localSize().x * std::abs(sc.x), r->localSize().y * std::abs(sc.y)));
    }
    return w;
}

// Whether the part's pictures cover every point of the disc around `p`.
bool coversDisc(brunthe::GameObject* part, brunthe::Vec2 p, float radius) {
    auto parts = drawnParts(part);
    for (int i = 0; i <= 24; ++i) {
        float a = i * 6.2831853f / 24;
        brunthe::Vec2 q = i == 24 ? p : brunthe::Vec2{p.x + radius * std::cos(a), p.y + radius * std::sin(a)};
        if (std::none_of(parts.begin(), parts.end(), [&](auto* r) { return covers(*r, q); })) return false;
    }
    return true;
}

// A fresh data folder opens a level on its tutorial: asked never to show
// again, it gives way to the mission panel, whose start begins the countdown.
const json kStart = json::array({{{"t", 2.0 / 60}, {"press", "TutorialManager.NeverShowAgain"}},
                                 {{"t", 1.0}, {"press", "SkipMission"}}});

}  // namespace

TEST(ContentCheck, EveryTemplateBuildsAndEveryNamedResourceResolves) {
    using namespace brunthe;
    test::TestWorld w;
    PhysicsSystem physics;
    w.engine->addSystem(&physics);
    // Templates that reach the service bridge find the phone side a run has.
    Zk::SimulatedPhone phone(false);
    Phone::setTransport(&phone);
    w.engine->addSystem(&phone);
    std::vector<std::string> errors;
    Log::setSink([&](LogLevel l, const std::string& m) {
        // A content fault is an error naming its file (components waking up
        // without a phone or a store say so too; that is not the content's).
        if (l == LogLevel::Error && m.find("content/") != std::string::npos) errors.push_back(m);
    });
    // Each built into the world (so the world owns it), far apart.
    float x = 0;
    for (const std::string& name : templateNames()) {
        EXPECT_NE(w.engine->instantiate(name, {x, 1000}, 0, nullptr), nullptr) << name;
        x += 100;
    }
    Log::setSink({});
    w.engine->removeSystem(&phone);
    Phone::setTransport(nullptr);
    EXPECT_TRUE(errors.empty()) << errors.size() << " logged, the first: " << (errors.empty() ? "" : errors.front());

    // The pictures and clips made by code exist once their makers ran.
    WeaponAssets::registerAll();
    MenuArt::paintAll();
    std::vector<std::string> templates = templateNames();
    auto isTemplate = [&](const std::string& n) {
        return std::find(templates.begin(), templates.end(), n) != templates.end();
    };
    // Names the code asks for by itself.
    for (const char* n : {"TriggerFixWeapon", "canvasTutorial"}) EXPECT_TRUE(isTemplate(n)) << n;
    json catalogue = readJson(content() / "catalogue.json");
    for (auto& m : catalogue["modes"])
        EXPECT_TRUE(Sprites::has(m["imageMode"].get<std::string>())) << "catalogue image " << m["imageMode"];

    for (auto& [file, doc] : contentFiles()) {
        std::vector<std::string> tpl, sprites, clips;
        collect(doc, {"template", "pref", "prefBullet", "enemies"}, tpl);
        collect(doc, {"sprite", "baseSprite", "knobSprite", "onSprite", "offSprite"}, sprites);
        collect(doc, {"clip", "clipsBG", "clipHit", "clipDame", "clipDead_Player", "clipKick", "clipWeapon", "clipCoin", "clipButton"},
                clips);
        for (auto& n : tpl) EXPECT_TRUE(isTemplate(n)) << file << ": template '" << n << "'";
        for (auto& n : sprites) EXPECT_TRUE(n.empty() || Sprites::has(n)) << file << ": sprite '" << n << "'";
        for (auto& n : clips) EXPECT_TRUE(n.empty() || AudioClips::has(n)) << file << ": clip '" << n << "'";
    }
    w.engine->removeSystem(&physics);
}

// Limbs join: at every shoulder, elbow, hip and knee both parts reach the
// joint and one of them draws a disc around it as wide as the thinner part (a
// round end or a ball), which turns with the joint, so a bent joint shows no
// notch; head, neck and the torso's halves overlap their neighbours by as much.
TEST(ContentCheck, EveryFightersPartsJoinAtTheirJoints) {
    using namespace brunthe;
    test::TestWorld w;
    PhysicsSystem physics;
    w.engine->addSystem(&physics);
    int joints = 0;
    float x = 0;
    for (const std::string& name : templateNames()) {
        if (!name.starts_with("fighters/")) continue;
        GameObject* f = w.engine->instantiate(name, {x += 100, 1000}, 0, nullptr);
        ASSERT_NE(f, nullptr) << name;
        std::vector<std::pair<Joint2D*, Vec2>> found;
        for (auto* j : f->getComponentsInChildren<FixedJoint2D>(true)) found.emplace_back(j, j->gameObject()->position());
        for (auto* j : f->getComponentsInChildren<HingeJoint2D>(true))
            found.emplace_back(j, j->gameObject()->transformPoint(j->anchor()));
        for (auto& [j, at] : found) {
            GameObject* a = j->gameObject();
            GameObject* b = j->connectedBody() ? j->connectedBody()->gameObject() : nullptr;
            if (!b || drawnParts(a).empty() || drawnParts(b).empty()) continue;  // the root's core is not drawn
            float radius = 0.45f * std::min(drawnWidth(a), drawnWidth(b));
            std::string where = name + ": " + a->name + " on " + b->name;
            ++joints;
            bool limb = a->name.find("Hand") != std::string::npos || a->name.find("Leg") != std::string::npos;
            if (limb) {
                EXPECT_TRUE(coversDisc(a, at, 0) && coversDisc(b, at, 0)) << where << ": one does not reach the joint";
                EXPECT_TRUE(coversDisc(a, at, radius) || coversDisc(b, at, radius)) << where << ": a notch when bent";
                continue;
            }
            // Somewhere within a unit of the joint a disc lies under both.
            bool overlap = false;
            for (float dy = -1; dy <= 1 && !overlap; dy += 0.05f)
                for (float dx = -0.5f; dx <= 0.5f && !overlap; dx += 0.05f) {
                    Vec2 q = at + rotateDeg({dx, dy}, a->rotation());
                    overlap = coversDisc(a, q, radius) && coversDisc(b, q, radius);
                }
            EXPECT_TRUE(overlap) << where << " do not overlap";
        }
    }
    EXPECT_GT(joints, 100);
    w.engine->removeSystem(&physics);
}

// A fighter's lunge area is there for the other side's parts, which lunge at
// it (and for the weapons' lunge areas): it passes through its own side's
// layer, whose parts never react to it, and meets every layer a reacting part is on.
TEST(ContentCheck, EveryLungeAreaMeetsThePartsThatReactToItAndNoneOfItsOwnSide) {
    using namespace brunthe;
    test::TestWorld w;
    PhysicsSystem physics;
    w.engine->addSystem(&physics);
    struct Area {
        std::string fighter;
        GameObject* root;
        Collider2D* collider;
    };
    std::vector<Area> areas;
    std::vector<std::pair<GameObject*, SwapColorOnHit*>> parts;
    float x = 0;
    for (const std::string& name : templateNames()) {
        if (!name.starts_with("fighters/")) continue;
        GameObject* f = w.engine->instantiate(name, {x += 100, 1000}, 0, nullptr);
        ASSERT_NE(f, nullptr) << name;
        for (auto* part : f->getComponentsInChildren<SwapColorOnHit>(true)) parts.emplace_back(f, part);
        for (auto* c : f->getComponentsInChildren<Collider2D>(true))
            if (c->isTrigger() && c->gameObject()->layer() == Content::layerByName("Trigger") &&
                (c->gameObject()->tag == tags::kSlowTrigger || c->gameObject()->tag == tags::kSlowPlayer))
                areas.push_back({name, f, c});
    }
    ASSERT_FALSE(areas.empty());
    int reacting = 0;
    for (const Area& a : areas) {
        const std::string& tag = a.collider->gameObject()->tag;
        EXPECT_FALSE((a.collider->excludeLayers() >> Content::layerByName("WeaponTrigger")) & 1u) << a.fighter;
        for (auto& [root, part] : parts) {
            ASSERT_FALSE(part->tagTriggerCheckAttack.empty());
            const int layer = part->gameObject()->layer();
            const bool excluded = (a.collider->excludeLayers() >> layer) & 1u;
            const std::string where = a.fighter + "'s " + tag + " and " + root->name + "/" + part->gameObject()->name;
            if (part->tagTriggerCheckAttack == tag) {
                ++reacting;
                EXPECT_FALSE(excluded) << where << ": the part would never lunge at it";
            }
            if (root == a.root) {
                EXPECT_TRUE(excluded) << where << ": its own part costs a contact for nothing";
            }
        }
    }
    EXPECT_GT(reacting, 100);
    w.engine->removeSystem(&physics);
}

TEST(ContentCheck, EveryClipMadeInCodeIsWithin3dBOfTheOthers) {
    using namespace brunthe;
    float lo = 0, hi = -1000;
    std::string quiet, loud;
    for (const std::string& n : AudioClips::names()) {
        float l = AudioClips::loudness(n);
        if (!std::isfinite(l)) continue;
        if (l > hi) hi = l, loud = n;
        if (l < lo || quiet.empty()) lo = l, quiet = n;
    }
    ::testing::Test::RecordProperty("spread_dB", std::to_string(hi - lo));
    EXPECT_LE(hi - lo, 3.0f) << loud << " " << hi << " LUFS, " << quiet << " " << lo << " LUFS";

    // As the scenes play them: a source that sets its own clip and volume
    // (the countdown, a saw, a gun) stays within 3 dB of the effects the sound
    // player plays at full volume. The music loops lie under them on purpose.
    const float full = AudioClips::loudness("punch");
    std::function<void(const std::string&, const json&)> sources = [&](const std::string& file, const json& j) {
        if (j.is_object() && j.value("type", "") == "AudioSource" && j.contains("clip") && !j.value("loop", false)) {
            const std::string clip = j["clip"].get<std::string>();
            const float played = AudioClips::loudness(clip) + 20 * std::log10(j.value("volume", 1.0f));
            EXPECT_LE(std::abs(played - full), 3.0f) << file << ": " << clip << " plays at " << played << " LUFS";
        }
        if (j.is_structured())
            for (auto& v : j) sources(file, v);
    };
    for (auto& [file, doc] : contentFiles()) sources(file, doc);
}

// Each sound of the game is a clip of its own, and each music loop comes back
// round to its start without a click.
TEST(ContentCheck, EverySoundIsAClipOfItsOwnAndTheLoopsJoinSmoothly) {
    using namespace brunthe;
    const std::vector<std::string> sounds = {"punch", "kick", "weapon_hit", "shot", "saw", "death", "coin",
                                             "countdown", "win", "lose", "button", "music_title", "music_fight",
                                             "music_endless"};
    // Names may differ and still hold the same sound: compare the samples.
    test::TempFolder clips("clips");
    const std::string dir = clips.string();
    ASSERT_GT(AudioClips::writeAll(dir), 0);
    std::map<std::string, std::string> bytes;
    for (const std::string& n : sounds) {
        std::ifstream in(dir + "/" + n + ".wav", std::ios::binary);
        ASSERT_TRUE(in) << n;
        bytes[n].assign(std::istreambuf_iterator<char>(in), {});
        for (auto& [other, b] : bytes) {
            if (other != n) {
                EXPECT_NE(b, bytes[n]) << n << " sounds as " << other;
            }
        }
    }
    for (const char* loop : {"music_title", "music_fight", "music_endless"}) {
        EXPECT_GT(AudioClips::length(loop), 8.0f) << loop;
        EXPECT_LE(AudioClips::loopJoin(loop), 1.0f) << loop;
    }
    // The measure sees a click: a tone cut in the middle of a wave.
    std::vector<float> cut(44100 * 2 + 137);
    for (size_t i = 0; i < cut.size(); ++i) cut[i] = 0.5f * std::sin(6.2831853f * 440.0f * static_cast<float>(i) / 44100);
    AudioClips::addPcm("test_cut_loop", cut);
    EXPECT_GT(AudioClips::loopJoin("test_cut_loop"), 2.0f);
}

// The clips each run lets the player hear (played unmuted, above volume 0),
// with the sources that played them.
std::map<std::string, std::set<std::string>> heard(const Played& r) {
    std::map<std::string, std::set<std::string>> out;
    for (auto& e : r.events)
        if (e.is_object() && e.value("ev", "") == "sound" && !e.value("muted", true) && e.value("volume", 0.0) > 0)
            out[e.value("clip", "")].insert(e.value("source", ""));
    return out;
}

// Every sound of the game is heard somewhere in a few headless runs: the
// title's menu with a coin video, a won and a lost level, weapons and guns, the
// endless match; each scene plays its own music loop.
TEST(ContentCheck, EveryGameSoundIsHeardInAHeadlessRun) {
    struct Run {
        const char* scene;
        const char* args;
        json input;
        const char* music;  // the loop its music source plays
    };
    const json video = json::array({{{"t", 1.2}, {"click", "Canvas/Daily/winDaily/Card/btnClose"}},
                                    {{"t", 2.0}, {"press", "ADGetCoin.OnWatchAD"}}});
    const std::vector<Run> runs = {
        {"Title", "--seconds 6 --ads ready", video, "music_title"},
        {"Classic_1", "--seconds 60 --autoplay --seed 1", kStart, "music_fight"},
        {"Classic_3", "--seconds 60 --seed 1", kStart, "music_fight"},  // standing still loses
        {"Warrior_3", "--seconds 60 --autoplay --seed 1", kStart, "music_fight"},
        {"Warrior_10", "--seconds 60 --autoplay --seed 1", kStart, "music_fight"},
        {"Legend_1", "--seconds 60 --autoplay --seed 1", kStart, "music_fight"},
        {"Legend_2", "--seconds 60 --autoplay --seed 1", kStart, "music_fight"},
        {"EndlessMode", "--seconds 20 --autoplay --seed 1", kStart, "music_endless"},
    };
    std::vector<std::map<std::string, std::set<std::string>>> got(runs.size());
    parallel(runs.size(), [&](size_t i) {
        got[i] = heard(runBinary("sound-" + std::to_string(i), runs[i].scene, runs[i].args, runs[i].input));
    });
    std::set<std::string> all;
    for (size_t i = 0; i < runs.size(); ++i) {
        std::set<std::string> music;
        for (auto& [clip, sources] : got[i]) {
            all.insert(clip);
            for (auto& src : sources)
                if (src.ends_with("MusicBg")) music.insert(clip);
        }
        EXPECT_EQ(music, std::set<std::string>{runs[i].music}) << runs[i].scene;
    }
    for (const char* clip : {"punch", "kick", "weapon_hit", "shot", "saw", "death", "coin", "countdown", "win", "lose",
                             "button", "music_title", "music_fight", "music_endless"})
        EXPECT_TRUE(all.count(clip)) << clip << " is never heard";
    // The coin video's coins ring on a source the video silenced: it has its volume back.
    EXPECT_TRUE(got[0]["coin"].count("SoundManager/SoundHit"));
}

// Switched off in the options, music and sound stay off in the next fight:
// nothing is heard, the saw's own source included.
TEST(ContentCheck, MusicAndSoundSwitchedOffInTheOptionsSilenceTheNextFight) {
    const json off = json::array({{{"t", 1.2}, {"click", "Canvas/Daily/winDaily/Card/btnClose"}},
                                  {{"t", 2.0}, {"click", "Canvas/GUIStart/Menu/btnOptions"}},
                                  {{"t", 2.5}, {"click", "Canvas/GUIOptions/Card/Toggles/Music/Switch"}},
                                  {{"t", 3.0}, {"click", "Canvas/GUIOptions/Card/Toggles/Sound/Switch"}},
                                  {{"t", 3.5}, {"click", "Canvas/GUIOptions/Card/btnClose"}}});
    brunthe::test::TempFolder data("content-options-off-data");
    Played options = runBinary("options-off", "Title", "--seconds 4", off, data.path());
    ASSERT_EQ(options.code, 0);
    Played fight = runBinary("options-off", "Warrior_6", "--seconds 30 --autoplay --seed 1", kStart, data.path());
    ASSERT_EQ(fight.code, 0);
    size_t played = 0;
    for (auto& e : fight.events) played += e.is_object() && e.value("ev", "") == "sound";
    EXPECT_GT(played, 0u) << "the saw still plays, muted";
    EXPECT_TRUE(heard(fight).empty()) << heard(fight).begin()->first;
}

TEST(ContentCheck, EverySceneOfTheBuildListRunsWithoutAWarning) {
    std::vector<std::string> scenes = buildList();
    std::vector<std::string> faults(scenes.size());
    parallel(scenes.size(), [&](size_t i) {
        Played r = runBinary("scene-" + std::to_string(i), scenes[i], "--frames 30", json::array());
        std::ostringstream f;
        if (r.code != 0) f << "exit " << r.code << "; ";
        for (auto& e : r.events)
            if (e.is_object() && e.value("ev", "") == "log" &&
                (e.value("level", "") == "warning" || e.value("level", "") == "error"))
                f << e.value("msg", "") << "; ";
        faults[i] = f.str();
    });
    for (size_t i = 0; i < scenes.size(); ++i) EXPECT_EQ(faults[i], "") << scenes[i];
}

// The campaign's scenes and enemy templates are what the level plan
// (scripts/make-levels) makes of its tables, and the plan holds its own rules:
// no two levels of a mode alike, a weapon in each mode's first levels.
TEST(ContentCheck, TheCampaignIsWhatTheLevelPlanMakes) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 on this machine";
    const std::string cmd = "python3 " + (content() / ".." / "scripts" / "make-levels").string() + " --check";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run scripts/make-levels after changing its tables or a level it writes";
}

// A player who does nothing loses: the enemies close in and their fists and
// feet land on the still fighter before it lands much on them.
TEST(ContentCheck, AStillFighterLosesTheFirstLevelsOfEachMode) {
    const std::vector<std::string> levels = {"Classic_1", "Classic_2", "Warrior_1", "Warrior_2", "Legend_2"};
    std::vector<std::string> outcome(levels.size());
    parallel(levels.size(), [&](size_t i) {
        Played r = runBinary("still-" + std::to_string(i), levels[i], "--seconds 127 --seed 1", kStart);
        std::string banner;
        int taken = 0, blows = 0, dealt = 0;
        for (auto& e : r.events) {
            if (!e.is_object()) continue;
            if (e.value("ev", "") == "banner") {
                banner = e.value("text", "");
                break;
            }
            if (e.value("ev", "") != "damage") continue;
            const int amount = e.value("amount", 0);
            if (e.value("side", "") == "player") {
                taken += amount;
                const std::string kind = e.value("kind", "");
                if (kind == "PUNCH" || kind == "KICK") blows += amount;
            } else {
                dealt += amount;
            }
        }
        std::ostringstream o;
        o << "exit " << r.code << ", banner '" << banner << "', took " << taken << " (" << blows << " from fists and feet)"
          << ", dealt " << dealt;
        outcome[i] = o.str();
        if (r.code == 0 && banner == "LOSE!" && 2 * blows > taken && 2 * dealt < taken) outcome[i] = "lost";
    });
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(outcome[i], "lost") << levels[i];
}

// Fights are chaotic but a run is fixed by its seed: some seed of the first
// five wins every level within 120 s of fight (a mode's last level ends on
// "<mode>\nCompleted!" instead of "WIN!"), and each of the five wins a mode's first level.
TEST(ContentCheck, EveryCampaignLevelIsWonByTheAutoplayOnOneOfFiveSeeds) {
    std::vector<std::string> levels = campaignLevels();
    ASSERT_GE(levels.size(), 30u);  // the campaign's thirty, and any level added to it
    std::vector<std::string> outcome(levels.size());
    parallel(levels.size(), [&](size_t i) {
        std::ostringstream tried;
        const bool first = levels[i].ends_with("_1");
        int won = 0;
        for (int seed = 1; seed <= 5; ++seed) {
            Played r = runBinary("level-" + std::to_string(i), levels[i],
                              "--seconds 127 --autoplay --seed " + std::to_string(seed), kStart);
            std::string banner;
            for (auto& e : r.events)
                if (e.is_object() && e.value("ev", "") == "banner") {
                    banner = e.value("text", "");
                    break;
                }
            double timer = r.summary.is_object() && r.summary["match"].is_object()
                               ? r.summary["match"].value("timer", 1e9)
                               : 1e9;
            const bool win = banner == "WIN!" || banner.ends_with("Completed!");
            if (r.code == 0 && win && timer <= 120.0) {
                ++won;
                if (!first) break;
                continue;
            }
            tried << " seed " << seed << ": exit " << r.code << ", banner '" << banner << "', fight " << timer
                  << " s;";
        }
        outcome[i] = (first ? won == 5 : won > 0) ? "won" : (won ? "lost on" : "never won:") + tried.str();
    });
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(outcome[i], "won") << levels[i];
}

// The binary checks the whole content before its first frame: a fault in any
// file a scene reaches stops it with exit 3 and one line naming file, object
// and field, however late in a run the file would have been needed.
TEST(ContentCheck, AFaultAnywhereTheScenesReachStopsTheRunBeforeItsFirstFrame) {
    using brunthe::test::RunOptions;
    using brunthe::test::runHeadless;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* says;
    } cases[] = {
        {"clean", [](const fs::path&) {}, ""},
        {"a number beyond a double",
         [](const fs::path& c) {
             std::ofstream(c / "templates" / "odd.json") << R"({"root": {"name": "Odd", "position": [1e400, 0]}})";
             json scene = readJson(c / "scenes" / "Sandbox.json");
             scene["objects"].push_back({{"name", "Late"}, {"components", {{{"type", "CreateObjectPooling"}, {"pref", "odd"}, {"maxnumOb", 1}}}}});
             std::ofstream(c / "scenes" / "Sandbox.json") << scene.dump();
         },
         "content/templates/odd.json: not valid JSON"},
        {"a template that does not exist",
         [](const fs::path& c) {
             json scene = readJson(c / "scenes" / "Classic_3.json");
             scene["objects"].push_back({{"name", "Ghost"}, {"template", "no/such"}});
             std::ofstream(c / "scenes" / "Classic_3.json") << scene.dump();
         },
         "content/scenes/Classic_3.json: object 'Ghost': field 'template'"},
        {"a sprite that does not exist",
         [](const fs::path& c) {
             json scene = readJson(c / "scenes" / "Legend_2.json");
             scene["objects"].push_back(
                 {{"name", "Sign"}, {"components", {{{"type", "SpriteRenderer"}, {"sprite", "no_such_sprite"}}}}});
             std::ofstream(c / "scenes" / "Legend_2.json") << scene.dump();
         },
         "content/scenes/Legend_2.json: object 'Sign': field 'sprite': no sprite 'no_such_sprite'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brunthe::test::TempFolder copy(brunthe::test::perTest("content-copy"));
        fs::copy(content(), copy.path() / "content", fs::copy_options::recursive);
        c.damage(copy.path() / "content");
        RunOptions env = RunOptions().withEnv("BRUNTHE_CONTENT='" + (copy.path() / "content").string() + "'");
        Played alone = runHeadless("content-alone", "--check-content", env);
        Played run = runHeadless("content-run", "--scene Title --seconds 1", env);
        if (!*c.says) {
            EXPECT_EQ(alone.code, 0) << alone.output;
            EXPECT_EQ(run.code, 0) << run.output;
            continue;
        }
        for (const Played* r : {&alone, &run}) {
            EXPECT_EQ(r->code, 3) << r->output;
            EXPECT_NE(r->output.find(c.says), std::string::npos) << r->output;
            EXPECT_EQ(r->count("scene"), 0) << "nothing ran";
        }
    }
}
