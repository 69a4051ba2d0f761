/*
 * Gives each test a fresh world with a headless 1280x720 drawing system, and clears the global
 * run, UI and device state around it. Tests build objects with the creation helpers, then drive
 * them with pointer helpers that set the input and run one frame, so results can be checked right
 * after the call.
 */
#pragma once
// A UI built in code on a headless drawing system, and pointer helpers in screen pixels.
#include <gtest/gtest.h>

#include "Engine.h"
#include "GfxSystem.h"
#include "Input.h"
#include "Joystick.h"
#include "RunConfig.h"
#include "TestWorld.h"
#include "Ui.h"

namespace brunthe::test {

class GfxFixture : public ::testing::Test {
protected:
    // Global state is reset before the drawing system starts, so nothing held or pressed in an
    // earlier test leaks in. Doing this in the constructor leaves SetUp free for derived fixtures.
    GfxFixture() {
        RunConfig::clear();
        Ui::reset();
        InputDevices::reset();
        gfx = std::make_unique<GfxSystem>(GfxOptions{.headless = true, .width = 1280, .height = 720});
        world.engine->addSystem(gfx.get());
        world.frames(1);
    }
    ~GfxFixture() override {
        // The engine was given a raw pointer, so the system is taken out before gfx is destroyed.
        world.engine->removeSystem(gfx.get());
        Ui::reset();
        InputDevices::reset();
    }

    GameObject* canvas(const std::string& name = "Canvas") {
        GameObject* o = world.engine->createObject(name);
        o->addComponent<Canvas>();
        return o;
    }
    // A rectangle anchored at the centre of its parent, placed by its centre (canvas units, y up).
    GameObject* rect(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
        GameObject* o = world.engine->createObject(name, parent);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o;
    }
    // The listener keeps the counter's address, so the counter must outlive any click; null adds
    // no listener.
    Button* button(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, int* counter) {
        GameObject* o = rect(name, parent, pos, size);
        o->addComponent<Image>();
        auto* b = o->addComponent<Button>();
        if (counter) b->addListener([counter] { ++*counter; });
        return b;
    }
    static Vec2 centre(GameObject* o) { return o->getComponent<RectTransform>()->screenRect().center(); }

    // One frame each.
    void press(Vec2 p) {
        Input::setPointer(true, p);
        world.frames(1);
    }
    void moveTo(Vec2 p) {
        Input::setPointer(true, p);
        world.frames(1);
    }
    void release(Vec2 p) {
        Input::setPointer(false, p);
        world.frames(1);
    }
    void tap(Vec2 p) {
        press(p);
        release(p);
    }

    // Declared before gfx, so the world is destroyed after it.
    TestWorld world;
    std::unique_ptr<GfxSystem> gfx;
};

}  // namespace brunthe::test
