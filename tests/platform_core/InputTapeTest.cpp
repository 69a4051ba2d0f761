// The tape of a run's inputs: quiet frames fold into runs, a frame with input
// stands alone, and a played tape hands each frame its own inputs by phase.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Background.h"
#include "InputTape.h"

namespace brunthe {
namespace {

using K = TapeInput::Kind;

TEST(InputTape, QuietFramesFoldIntoRunsAndAFrameWithInputStandsAlone) {
    InputTape tape;
    for (int i = 0; i < 5; ++i) tape.beginFrame(0.02);
    tape.note(TapeInput::of(K::Pointer, true, 0, 10, 20));  // the fifth frame leaves the run
    tape.note(TapeInput::script("key", "\"escape\""));
    tape.beginFrame(0.02);
    tape.beginFrame(0.03);  // another step: another run
    tape.beginFrame(0.03);

    ASSERT_EQ(tape.runs().size(), 4u);
    EXPECT_EQ(tape.runs()[0].frames, 4u);
    EXPECT_EQ(tape.runs()[1].frames, 1u);
    EXPECT_EQ(tape.runs()[1].inputs, 2u);
    EXPECT_EQ(tape.runs()[2].frames, 1u);
    EXPECT_EQ(tape.runs()[3].frames, 2u);
    EXPECT_EQ(tape.frameCount(), 8u);

    // Played, every frame comes back with its step and its inputs split by phase.
    tape.setMode(InputTape::Mode::Play);
    double dt = 0;
    std::vector<double> steps;
    int withInput = -1;
    while (tape.nextFrame(dt)) {
        steps.push_back(dt);
        auto devices = tape.inputsOf(TapeInput::Phase::Devices);
        auto script = tape.inputsOf(TapeInput::Phase::Script);
        if (!devices.empty()) {
            withInput = static_cast<int>(steps.size()) - 1;
            ASSERT_EQ(devices.size(), 1u);
            EXPECT_EQ(devices[0].x, 10);
            ASSERT_EQ(script.size(), 1u);
            EXPECT_EQ(script[0].name, "key");
        } else {
            EXPECT_TRUE(script.empty());
        }
    }
    EXPECT_EQ(steps, (std::vector<double>{0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.03, 0.03}));
    EXPECT_EQ(withInput, 4);
    EXPECT_EQ(tape.played(), 8u);
}

TEST(InputTape, DroppingTheFramesBeforeAPointKeepsTheRestWhole) {
    InputTape tape;
    for (int i = 0; i < 3; ++i) tape.beginFrame(0.02);
    tape.note(TapeInput::of(K::Key, true, 1));
    tape.note(TapeInput::script("key", "\"space\""));
    for (int i = 0; i < 4; ++i) tape.beginFrame(0.02);
    tape.note(TapeInput::of(K::Key, false, 1));
    tape.note(TapeInput::script("axes", "{}"));
    tape.beginFrame(0.02);

    tape.dropBefore(5);  // frames 0-4 go (the press in 2), 5 (quiet), 6 (the release) and 7 stay
    EXPECT_EQ(tape.frameCount(), 3u);
    ASSERT_EQ(tape.inputCount(), 2u);
    EXPECT_FALSE(tape.input(0).held);
    EXPECT_EQ(tape.input(1), TapeInput::script("axes", "{}"));
    tape.setMode(InputTape::Mode::Play);
    double dt = 0;
    std::vector<size_t> inputsPerFrame;
    while (tape.nextFrame(dt)) inputsPerFrame.push_back(tape.inputsOf(TapeInput::Phase::Devices).size());
    EXPECT_EQ(inputsPerFrame, (std::vector<size_t>{0, 1, 0}));

    tape.dropBefore(100);
    EXPECT_EQ(tape.frameCount(), 0u);
    EXPECT_TRUE(tape.runs().empty() && tape.inputCount() == 0);
}

TEST(InputTape, AFullTapeStopsKeepingFramesAndTheirInputs) {
    InputTape tape;
    tape.setLimit(2);
    tape.beginFrame(0.02);
    tape.beginFrame(0.02);
    EXPECT_FALSE(tape.full());
    tape.beginFrame(0.02);
    tape.note(TapeInput::of(K::Release));
    EXPECT_TRUE(tape.full());
    EXPECT_EQ(tape.frameCount(), 2u);
    EXPECT_EQ(tape.inputCount(), 0u);
}

}  // namespace
}  // namespace brunthe

namespace brunthe {
namespace {

// Background work first seen done at some frame of a window: a recording
// notes that frame, and the played tape shows the result then and no earlier,
// however fast the work is done the second time.
TEST(InputTape, ABackgroundResultIsSeenReadyAtTheFrameTheRecordingSawIt) {
    const bool settled = background::settled();
    background::setSettled(false);  // a window's: work is not waited for
    background::setSerial(0);
    InputTape tape;
    InputTape::setActive(&tape);
    std::atomic<bool> release{false};
    tape.beginFrame(0.02);
    Pending<int> slow([&release] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 7;
    });
    EXPECT_FALSE(slow.ready());
    tape.beginFrame(0.02);
    release = true;
    while (background::running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    tape.beginFrame(0.02);  // the third frame sees it
    EXPECT_TRUE(slow.ready());
    EXPECT_TRUE(slow.ready());
    ASSERT_EQ(tape.inputCount(), 1u);
    EXPECT_EQ(tape.input(0), TapeInput::of(TapeInput::Kind::Ready, false, 0));

    tape.setMode(InputTape::Mode::Play);
    background::setSerial(0);
    Pending<int> again([] { return 7; });  // done at once this time
    double dt = 0;
    std::vector<bool> seen;
    while (tape.nextFrame(dt)) seen.push_back(again.ready());
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(again.take(), 7);
    InputTape::setActive(nullptr);
    background::setSettled(settled);
}

}  // namespace
}  // namespace brunthe
