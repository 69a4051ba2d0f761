// A boxing match's flag comes from the match controller's port. Fighters read
// it when they wake and start, so the controller must be there first whatever
// the order of the scene file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BadLogic.h"
#include "Content.h"
#include "EnemyMovement.h"
#include "Engine.h"
#include "FighterPorts.h"
#include "Files.h"
#include "FixLegContact.h"
#include "MovementScript.h"
#include "Records.h"
#include "Registry.h"
#include "SwapColorOnHit.h"
#include "Systems.h"
#include "TempFolder.h"
#include "TestWorld.h"

namespace brunthe::test {
namespace {

namespace fs = std::filesystem;

class BoxingMatchStandIn : public Component, public MatchControllerPort {
    BRUNTHE_COMPONENT(BoxingMatchStandIn)
public:
    void providePorts(Ports& p) override { p.provide<MatchControllerPort>(this, lifeToken()); }
    bool modeBoxer() const override { return true; }
    bool twoPlayerSolo() const override { return false; }
    void onLose() override {}
};
BRUNTHE_REGISTER_COMPONENT(BoxingMatchStandIn);

// What the boxing flag changes in the fighters, gathered after a few frames.
std::vector<std::string> boxingTraits(Engine& e) {
    std::vector<std::string> out;
    for (const char* name : {"Player", "Enemy"}) {
        GameObject* f = e.find(name);
        if (!f) {
            out.push_back(std::string("missing ") + name);
            continue;
        }
        out.push_back(std::string(name) + " power " + std::to_string(f->getComponent<MovementScript>()->power));
        if (auto* ai = f->getComponent<EnemyMovement>()) out.push_back(std::string(name) + " ai " + (ai->modeBoxer ? "box" : "plain"));
        for (auto* part : f->getComponentsInChildren<SwapColorOnHit>(true))
            out.push_back(part->gameObject()->path() + (part->bolbox ? " bolbox" : "") + (part->modeBoxer ? " boxer" : "") +
                          (part->gameObject()->getComponent<FixLegContact>() ? " untangler" : ""));
    }
    return out;
}

TEST(PortOrder, BoxingSceneBehavesTheSameWithTheControllerBeforeOrAfterTheFighters) {
    // A copy of the content with two scenes that differ only in object order.
    TempFolder dir("port-order");
    fs::copy(Files::contentFolder(), dir, fs::copy_options::recursive);
    nlohmann::json controller = {{"name", "Match"}, {"components", {{{"type", "BoxingMatchStandIn"}}}}};
    nlohmann::json fighters = nlohmann::json::array(
        {{{"template", "fighters/player"}, {"name", "Player"}, {"position", {-4, -2.45}}},
         {{"template", "fighters/enemy"}, {"name", "Enemy"}, {"position", {4, -2.45}}}});
    nlohmann::json floor = {{"name", "Floor"}, {"tag", "platform"}, {"layer", "Ground"}, {"position", {0, -8.5}},
                            {"components", {{{"type", "BoxCollider2D"}, {"size", {28, 1}}}}}};
    auto write = [&](const std::string& name, bool controllerFirst) {
        nlohmann::json objects = nlohmann::json::array({floor});
        if (controllerFirst) objects.push_back(controller);
        for (auto& f : fighters) objects.push_back(f);
        if (!controllerFirst) objects.push_back(controller);
        std::ofstream(dir / "scenes" / (name + ".json")) << nlohmann::json{{"objects", objects}}.dump();
    };
    write("BoxFirst", true);
    write("BoxLast", false);
    nlohmann::json build;
    std::ifstream(dir / "scenes.json") >> build;
    build["scenes"].push_back("BoxFirst");
    build["scenes"].push_back("BoxLast");
    std::ofstream(dir / "scenes.json") << build.dump();
    Files::setContentFolder(dir.string());

    std::vector<std::vector<std::string>> traits;
    for (const char* scene : {"BoxFirst", "BoxLast"}) {
        SCOPED_TRACE(scene);
        Records::resetAll();
        TestWorld w;
        Systems systems(*w.engine, true);
        ASSERT_TRUE(w.engine->loadSceneNow(scene));
        w.frames(5);
        traits.push_back(boxingTraits(*w.engine));
    }
    Files::setContentFolder("");
    Content::clearCache();
    ASSERT_EQ(traits.size(), 2u);
    EXPECT_EQ(traits[0], traits[1]);
    // And it is a boxing match in both: the pushes are stronger and the parts know it.
    bool anyBolbox = false;
    for (auto& t : traits[0]) anyBolbox = anyBolbox || t.find(" bolbox") != std::string::npos;
    EXPECT_TRUE(anyBolbox);
    EXPECT_NE(std::find(traits[0].begin(), traits[0].end(), "Enemy ai box"), traits[0].end());
}

}  // namespace
}  // namespace brunthe::test
