#include <gtest/gtest.h>

#include <map>
#include <random>

#include "machine/CRewindHistory.h"
#include "support/FrameRig.h"

namespace {

// Snapshots as a machine's look: mostly the same bytes, a few changed each frame, and now and
// then a different length.
std::vector<std::vector<uint8_t>> Snapshots(int count)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(20000);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    std::vector<std::vector<uint8_t>> snapshots;
    for (int i = 0; i < count; ++i) {
        for (int change = 0; change < 30; ++change) {
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        }
        if (i % 7 == 3) {
            bytes.resize(bytes.size() + 1 + random() % 100, static_cast<uint8_t>(i));
        }
        snapshots.push_back(bytes);
    }
    return snapshots;
}

TEST(RewindHistory, StepsBackThroughEverySnapshotExactlyAndHoldsAtTheOldest)
{
    const auto snapshots = Snapshots(40);
    CRewindHistory history(100, 1u << 30);
    EXPECT_FALSE(history.StepBack()) << "an empty history has nothing to go back to";
    for (const auto& snapshot : snapshots) {
        history.Push(snapshot);
    }
    // Similar snapshots share their bytes.
    EXPECT_LT(history.MemoryBytes(), 2 * snapshots.back().size() + 40 * 2000);
    for (size_t i = snapshots.size() - 1; i > 0; --i) {
        ASSERT_TRUE(std::ranges::equal(history.Newest(), snapshots[i])) << i;
        ASSERT_TRUE(history.StepBack());
    }
    EXPECT_TRUE(std::ranges::equal(history.Newest(), snapshots[0]));
    EXPECT_FALSE(history.StepBack());
    EXPECT_TRUE(std::ranges::equal(history.Newest(), snapshots[0])) << "the oldest stays";
    EXPECT_EQ(history.Count(), 1u);
}

TEST(RewindHistory, LetsTheOldestGoPastItsCapacityOrItsByteBudget)
{
    const auto snapshots = Snapshots(60);
    CRewindHistory counted(10, 1u << 30);
    for (const auto& snapshot : snapshots) {
        counted.Push(snapshot);
    }
    EXPECT_EQ(counted.Count(), 10u);
    while (counted.StepBack()) {
    }
    EXPECT_TRUE(std::ranges::equal(counted.Newest(), snapshots[50]));

    // Unrelated snapshots do not compress: the budget decides.
    std::mt19937 random(3);
    CRewindHistory budgeted(1000, 100000);
    for (int i = 0; i < 30; ++i) {
        std::vector<uint8_t> noise(20000);
        for (uint8_t& byte : noise) {
            byte = static_cast<uint8_t>(random());
        }
        budgeted.Push(noise);
        ASSERT_LE(budgeted.MemoryBytes(), 100000u);
    }
    EXPECT_LT(budgeted.Count(), 6u);
    EXPECT_GE(budgeted.Count(), 4u);
}

// What the machine was and showed after a frame's present.
struct Seen {
    std::vector<uint8_t> state;
    std::vector<uint8_t> picture;
};

class RewindMachine : public testing::TestWithParam<MachineKind> {};

TEST_P(RewindMachine, GoesBackFrameByFrameToTheExactStateAndPictureAndPlaysOnFromThere)
{
    constexpr int64_t REWIND_AT = 150;
    constexpr int64_t STEPS = 20;
    constexpr int64_t END = 170;

    FrameRig straight(GetParam());
    ASSERT_TRUE(straight.app.PowerOn(DEMO_ROM));
    std::vector<uint8_t> expected;
    straight.Run([&] {
        straight.HoldButtons(straight.app.Frames());
        if (straight.app.Frames() == END) {
            expected = straight.app.SaveState();
            straight.shell.PostQuit(0);
        }
    });

    FrameRig rig(GetParam());
    rig.app.Timeline().SetRewindEnabled(true);
    ASSERT_TRUE(rig.app.PowerOn(DEMO_ROM));
    std::map<int64_t, Seen> seen;
    int64_t steps = 0;
    bool rewound = false;
    std::vector<uint8_t> result;
    rig.Run([&] {
        const int64_t frame = rig.app.Frames();
        if (rig.app.Timeline().IsRewinding()) {
            ++steps;
            ASSERT_EQ(frame, REWIND_AT - steps);
            EXPECT_EQ(rig.app.SaveState(), seen[frame].state) << "frame " << frame;
            EXPECT_EQ(rig.device.LastPicture(), seen[frame].picture) << "frame " << frame;
            if (steps == STEPS) {
                rig.app.Timeline().SetRewinding(false);
                rewound = true;
                rig.HoldButtons(frame);
            }
            return;
        }
        rig.HoldButtons(frame);
        if (!rewound) {
            seen[frame] = {rig.app.SaveState(), rig.device.LastPicture()};
        }
        if (frame == REWIND_AT && !rewound) {
            if (GetParam() == MachineKind::Accurate) {
                // Its state holds the picture (122,880 bytes): the snapshot keeps no copy beside it.
                EXPECT_LT(rig.app.Timeline().RewindHistory()->Newest().size(), seen[frame].state.size() + 1024);
            }
            rig.app.Timeline().SetRewinding(true);
        } else if (frame == END) {
            result = rig.app.SaveState();
            rig.shell.PostQuit(0);
        }
    });
    EXPECT_EQ(steps, STEPS);
    EXPECT_EQ(result, expected) << "the game plays on from the earlier frame as it did the first time";
}

INSTANTIATE_TEST_SUITE_P(BothMachines, RewindMachine, testing::Values(MachineKind::Classic, MachineKind::Accurate),
                         [](const testing::TestParamInfo<MachineKind>& info) {
                             return std::string(info.param == MachineKind::Classic ? "Classic" : "Accurate");
                         });

TEST(Rewind, HoldsAtTheOldestFrameItKeeps)
{
    FrameRig rig(MachineKind::Classic);
    rig.app.Timeline().SetRewindEnabled(true);
    ASSERT_TRUE(rig.app.PowerOn(DEMO_ROM));
    std::vector<int64_t> frames;
    rig.Run([&] {
        if (rig.app.Timeline().IsRewinding()) {
            frames.push_back(rig.app.Frames());
            if (frames.size() == 8) {
                rig.shell.PostQuit(0);
            }
        } else if (rig.app.Frames() == 5) {
            rig.app.Timeline().SetRewinding(true);
        }
    });
    EXPECT_EQ(frames, (std::vector<int64_t>{4, 3, 2, 1, 1, 1, 1, 1}));
}

}  // namespace
