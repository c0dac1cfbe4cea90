#include <gtest/gtest.h>

#include <array>
#include <map>
#include <tuple>

#include "support/FrameRig.h"

namespace {

constexpr int64_t END = 200;

// A run of the demo to END: the state after every present, the pictures shown and the sound.
struct Timeline {
    std::map<int64_t, std::vector<uint8_t>> states;
    std::map<int64_t, std::vector<uint8_t>> pictures;
    std::vector<int16_t> sound;
};

Timeline RunDemo(MachineKind kind, int32_t runAhead)
{
    FrameRig rig(kind);
    CSampleSink sink;
    std::string error;
    EXPECT_TRUE(rig.app.SetAudioSink(&sink, error)) << error;
    rig.app.Timeline().SetRunAhead(runAhead);
    EXPECT_TRUE(rig.app.PowerOn(DEMO_ROM));
    Timeline timeline;
    rig.Run([&] {
        const int64_t frame = rig.app.Frames();
        rig.HoldButtons(frame);
        timeline.states[frame] = rig.app.SaveState();
        timeline.pictures[frame] = rig.device.LastPicture();
        if (frame == END) {
            rig.shell.PostQuit(0);
        }
    });
    rig.app.FlushSound();
    timeline.sound = sink.Samples();
    return timeline;
}

class RunAhead : public testing::TestWithParam<std::tuple<MachineKind, int32_t>> {};

TEST_P(RunAhead, KeepsTheGameAndItsSoundAsWithoutAndShowsTheFrameAhead)
{
    const auto [kind, frames] = GetParam();
    const Timeline plain = RunDemo(kind, 0);
    const Timeline ahead = RunDemo(kind, frames);
    ASSERT_EQ(ahead.states.size(), plain.states.size()) << "one picture shown per frame";
    EXPECT_TRUE(ahead.states == plain.states) << "the real timeline is the same";
    EXPECT_TRUE(ahead.sound == plain.sound) << "the sound is the real timeline's";

    // The frames ahead of frame N run with the buttons of frame N (held from the present of
    // N - 1). Where the buttons held still over them, the picture shown is the one the plain
    // run showed that many frames later.
    FrameRig buttons(kind);
    const auto keysAt = [&buttons](int64_t frame) {
        buttons.HoldButtons(frame);
        uint8_t keys[256];
        buttons.keys.GetState(keys);
        return std::to_array(keys);
    };
    int shownAhead = 0;
    for (int64_t frame = 1; frame + frames <= END; ++frame) {
        bool steady = true;
        for (int64_t later = frame; later < frame + frames; ++later) {
            steady = steady && keysAt(later) == keysAt(frame - 1);
        }
        if (steady) {
            ++shownAhead;
            ASSERT_EQ(ahead.pictures.at(frame), plain.pictures.at(frame + frames)) << "frame " << frame;
        }
    }
    EXPECT_GT(shownAhead, END / 4);
}

INSTANTIATE_TEST_SUITE_P(
    BothMachines, RunAhead,
    testing::Combine(testing::Values(MachineKind::Classic, MachineKind::Accurate), testing::Values(1, 2)),
    [](const testing::TestParamInfo<std::tuple<MachineKind, int32_t>>& info) {
        return std::string(std::get<0>(info.param) == MachineKind::Classic ? "Classic" : "Accurate") +
               std::to_string(std::get<1>(info.param)) + "Frames";
    });

}  // namespace
