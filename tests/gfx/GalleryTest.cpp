/*
 * Draws the Gallery scene and checks it by its pixels, its widgets and a run of the executable.
 * The fixture loads the scene before each test; frames are then rendered and read back as 1280 by
 * 720 pixel arrays, which are compared with one another instead of with stored pictures. Clicks go
 * both through the input handler and straight to the UI. The last test does without the fixture:
 * it starts a headless run with an input script and judges it by its screenshots and logged
 * events.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Files.h"
#include "GfxFixture.h"
#include "HeadlessRun.h"
#include "Sprites.h"

namespace brunthe {
namespace {

namespace fs = std::filesystem;
using test::GfxFixture;

class GalleryTest : public GfxFixture {
protected:
    // A fatal failure in SetUp makes googletest skip the test's body, so the tests may look up
    // scene objects without loading anything themselves.
    void SetUp() override { ASSERT_TRUE(world.engine->loadSceneNow("Gallery")); }

    std::vector<std::uint32_t> frame() {
        gfx->render();
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(gfx->readPixels(px, w, h));
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
        return px;
    }
    // Counts the pixels inside r that are not exactly equal. The row width is fixed at 1280 and
    // the indices are not checked, so r must lie within the frame and both arrays must come from
    // frame().
    static int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, const Rect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
                if (a[static_cast<size_t>(y) * 1280 + x] != b[static_cast<size_t>(y) * 1280 + x]) ++n;
        return n;
    }
};

TEST_F(GalleryTest, FrameIsNotBlankAndShowsItsTexts) {
    world.seconds(0.5);
    auto px = frame();
    std::set<std::uint32_t> colours(px.begin(), px.end());
    EXPECT_GT(colours.size(), 500u) << "sprites, panels and anti-aliased text give many colours";
    std::uint32_t bg = px[static_cast<size_t>(700) * 1280 + 5];  // the bottom-left corner is background
    size_t drawn = 0;
    for (auto p : px) drawn += p != bg;
    // A quarter of 1280 x 720 is 230400 pixels that must differ from the background colour.
    EXPECT_GT(drawn, px.size() / 4);

    // Each text of the block draws glyph pixels: the picture changes where the text is removed.
    for (const char* path : {"Canvas/TextBlock/txtZh", "Canvas/TextBlock/txtSensitivity", "Canvas/TextBlock/txtVi",
                             "Canvas/TextBlock/txtViMarks", "Canvas/TextBlock/txtWin"}) {
        GameObject* o = world.engine->find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* t = o->getComponent<Text>();
        Rect r = o->getComponent<RectTransform>()->screenRect();
        std::string saved = t->text;
        // No time passes between the two renders, so the moving parts of the scene stay put and
        // the text accounts for the difference. The string is put back before the second frame,
        // which also leaves the scene whole for the next path.
        t->text.clear();
        auto without = frame();
        t->text = saved;
        auto with = frame();
        EXPECT_GT(differing(with, without, r), 150) << path;
    }
}

TEST_F(GalleryTest, FontCoversEveryScriptTheGameShows) {
    for (const char* s : {"击杀所有敌人", "灵敏度: 0.6", "Khong du tien", "WIN!", "Tiếng Việt: Không đủ tiền",
                          "头部 腿部 手部", "< 不可选的 >", "ạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹđ"}) {
        std::uint32_t missing = 0;
        // The message is built after the call and just on failure, so missing already holds the
        // code point that the font lacks.
        EXPECT_TRUE(GfxSystem::fontCovers(s, &missing)) << s << " lacks U+" << std::hex << missing;
    }
}

TEST_F(GalleryTest, JoystickMovesByItselfAndTheRunnerCanClick) {
    auto* joy = world.engine->find("Canvas/JoyLeft")->getComponent<Joystick>();
    world.seconds(0.5);
    Vec2 a = joy->knobCanvasPosition();
    world.seconds(0.5);
    Vec2 b = joy->knobCanvasPosition();
    // Nobody touches the stick here: the knob has to travel more than 10 canvas units in half a
    // second of scene time, and the axes must show the push.
    EXPECT_GT((a - b).length(), 10);
    EXPECT_GT(Vec2(Input::getAxis("Horizontal"), Input::getAxis("Vertical")).length(), 0.5f);

    GameObject* btn = world.engine->find("Canvas/Widgets/btnClick");
    auto* label = world.engine->find("Canvas/Widgets/txtClicks")->getComponent<Text>();
    // Stops the test here when no handler is installed, before the calls below would use an empty
    // one.
    ASSERT_TRUE(Input::clickHandler);
    EXPECT_TRUE(Input::clickHandler(btn));
    // The counter in the label shows that one click reached the button once; the disabled button
    // must refuse with false.
    EXPECT_EQ(label->text, "WIN! x1");
    EXPECT_FALSE(Input::clickHandler(world.engine->find("Canvas/Widgets/btnDisabled")));
    // The panel button opens the hidden popup through its content call.
    GameObject* popup = world.engine->find("Canvas")->find("Popup");
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_TRUE(Ui::click(world.engine->find("Canvas/Widgets/btnPopup")));
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_TRUE(Ui::click(popup->find("btnClose")));
    EXPECT_FALSE(popup->activeSelf());
}

// The executable: headless screenshots and the runner's click action.
TEST(GalleryRunTest, HeadlessRunWritesScreenshotsAndClicksThroughTheScript) {
    test::TempFolder dir("gallery_run");
    const std::string input = R"([{"t": 0.3, "click": "Canvas/Widgets/btnClick"},
                                  {"t": 0.4, "click": "Canvas/Widgets/btnDisabled"},
                                  {"t": 0.5, "click": "Canvas/Widgets/btnClick"}])";
    // All three scripted clicks fall before the run ends at 1.1 s, and the next screenshot would
    // be due at 1.5 s.
    test::RunResult r = test::runHeadlessIn(
        dir, "--scene Gallery --seconds 1.1 --every 0.5 --screenshots '" + (dir / "shots").string() + "'",
        test::RunOptions().withInput(input));
    ASSERT_EQ(r.code, 0) << r.output;

    std::vector<fs::path> shots;
    for (auto& e : fs::directory_iterator(dir / "shots")) shots.push_back(e.path());
    EXPECT_EQ(shots.size(), 3u) << "at 0, 0.5 and 1.0 s";
    ASSERT_FALSE(shots.empty());
    // Directory order is unspecified, so this may be any of the shots; the size checked below must
    // hold for whichever comes first.
    auto bytes = Files::readText(shots.front().string());
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(Sprites::addEncoded("shot", *bytes));
    EXPECT_EQ(Sprites::get("shot")->width, 1280);
    EXPECT_EQ(Sprites::get("shot")->height, 720);

    int clicks = 0, disabled = 0;
    for (auto& j : r.of("ui_click")) {
        // An event without a path falls back to an empty string and counts for neither button.
        if (j.value("path", "") == "Canvas/Widgets/btnClick") ++clicks;
        if (j.value("path", "") == "Canvas/Widgets/btnDisabled") ++disabled;
    }
    EXPECT_EQ(clicks, 2);
    // The click at 0.4 s was sent to the disabled button, yet must leave no ui_click event.
    EXPECT_EQ(disabled, 0);
}

}  // namespace
}  // namespace brunthe
