/*
 * Checks that components find each other through an interface and that signals reach their
 * listeners. One component registers itself under an abstract interface; another looks that
 * interface up as it wakes and keeps the string it gets, so the kept string shows whether the
 * provider was there in time. Registrations and connections are both tied to a component's life
 * token, and the tests destroy the owner and run a frame before they expect either to be gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Content.h"
#include "Engine.h"
#include "Ports.h"
#include "Registry.h"
#include "TestWorld.h"

namespace brunthe::test {
namespace {

class GreeterPort {
public:
    virtual ~GreeterPort() = default;
    virtual std::string greet() const = 0;
};

struct Knock {
    int n = 0;
};

// Provides the port and reads it back in its own awake(), as managers do.
class Greeter : public Component, public GreeterPort {
    BRUNTHE_COMPONENT(Greeter)
public:
    std::string word = "hello";
    void fields(FieldVisitor& f) override { f("word", word); }
    // Registered under the interface type, which is the type lookups ask for; the life token ties
    // the entry to this component's life.
    void providePorts(Ports& p) override { p.provide<GreeterPort>(this, lifeToken()); }
    std::string greet() const override { return word; }
};
BRUNTHE_REGISTER_COMPONENT(Greeter);

// Reads the port when it wakes.
class Listener : public Component {
    BRUNTHE_COMPONENT(Listener)
public:
    std::string heard;
    // Looks once and keeps the answer, so a provider that is missing at this moment leaves heard
    // empty.
    void awake() override {
        if (auto* g = port<GreeterPort>()) heard = g->greet();
    }
};
BRUNTHE_REGISTER_COMPONENT(Listener);

TEST(Ports, NewestLivingProviderWinsAndADestroyedOneIsGone) {
    TestWorld w;
    EXPECT_EQ(port<GreeterPort>(), nullptr);  // a fresh engine has none
    auto* a = w.engine->createObject("A")->addComponent<Greeter>();
    a->word = "a";
    auto* b = w.engine->createObject("B")->addComponent<Greeter>();
    b->word = "b";
    ASSERT_NE(port<GreeterPort>(), nullptr);
    // Both are registered and b came last; a is not replaced for good, as it answers again once b
    // is gone.
    EXPECT_EQ(port<GreeterPort>()->greet(), "b");
    w.engine->destroy(b->gameObject());
    w.frames(1);
    EXPECT_EQ(port<GreeterPort>()->greet(), "a");
    w.engine->destroy(a->gameObject());
    w.frames(1);
    EXPECT_EQ(port<GreeterPort>(), nullptr);
}

TEST(Ports, AProviderLaterInTheFileIsThereWhenAnEarlierConsumerWakes) {
    for (bool providerFirst : {true, false}) {
        SCOPED_TRACE(providerFirst ? "provider first" : "provider last");
        TestWorld w;
        nlohmann::json consumer = {{"name", "C"}, {"components", {{{"type", "Listener"}}}}};
        // "hi" differs from the default "hello", so hearing it shows the provider's fields were
        // also read before the consumer woke.
        nlohmann::json provider = {{"name", "P"}, {"components", {{{"type", "Greeter"}, {"word", "hi"}}}}};
        nlohmann::json children = nlohmann::json::array();
        children.push_back(providerFirst ? provider : consumer);
        children.push_back(providerFirst ? consumer : provider);
        nlohmann::json root = {{"name", "Root"}, {"children", children}};
        nlohmann::json objects = nlohmann::json::array();
        objects.push_back(root);
        std::vector<GameObject*> roots;
        std::string error;
        ASSERT_TRUE(Content::buildObjects(*w.engine, "test.json", objects, roots, error))
            << error;
        for (auto* r : roots) w.engine->adopt(r);
        // No frame has run yet: the waking must already have happened during the build or the
        // adopt.
        auto* l = w.engine->find("Root/C")->getComponent<Listener>();
        EXPECT_EQ(l->heard, "hi");
    }
}

TEST(Ports, SignalListenersHearInOrderAndGoWithTheirOwner) {
    TestWorld w;
    std::vector<std::string> heard;
    // These only lend their life tokens as owners of the connections below.
    auto* a = w.engine->createObject("A")->addComponent<Listener>();
    auto* b = w.engine->createObject("B")->addComponent<Listener>();
    w.engine->ports().connect<Knock>(a->lifeToken(), [&](const Knock& k) { heard.push_back("a" + std::to_string(k.n)); });
    w.engine->ports().connect<Knock>(b->lifeToken(), [&](const Knock& k) { heard.push_back("b" + std::to_string(k.n)); });
    signal(Knock{1});
    w.engine->destroy(a->gameObject());
    w.frames(1);
    signal(Knock{2});
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "b2"}));
}

}  // namespace
}  // namespace brunthe::test
