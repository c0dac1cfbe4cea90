#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cart/CBatteryFile.h"
#include "cart/CCpuBanks.h"
#include "support/HeadlessRun.h"
#include "support/ScratchDir.h"

namespace {

constexpr double FRAMES_PER_SECOND = 60.0988;

// A game's battery RAM and its file, played a frame at a time: a frame the game writes in
// leaves its number in the RAM's first two bytes.
struct BatteryRig {
    explicit BatteryRig(const std::string& path)
    {
        EXPECT_TRUE(file.Open(path, ram, FRAMES_PER_SECOND, error)) << error;
    }

    // False when the frame's write of the file failed.
    bool Frame(int frame, bool writes)
    {
        if (writes) {
            ram[0] = static_cast<uint8_t>(frame);
            ram[1] = static_cast<uint8_t>(frame >> 8);
            banks.written = true;
        }
        return file.OnFrame(banks, error);
    }

    std::array<uint8_t, 16> ram{};
    CCpuBanks banks;
    CBatteryFile file;
    std::string error;
};

// The frame number the file holds, or -1 when there is none.
int FileFrame(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    return bytes.size() < 2 ? -1 : static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8;
}

struct WriteCase {
    const char* name;
    int frames;
    std::function<bool(int)> writes;
    // The frames after which the file holds new contents, each with the frame whose write
    // they hold.
    std::function<std::vector<std::pair<int, int>>(int delay, int most)> expected;
};

class BatteryWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(BatteryWrites, FollowTheGamesLastWriteAndComeAtLeastEveryTenSeconds)
{
    ScratchDir dir;
    const std::string save = dir.File("game.sav");
    BatteryRig rig(save);
    const int most = rig.file.MaxUnwrittenFrames();
    ASSERT_LE(most / FRAMES_PER_SECOND, CBatteryFile::MAX_UNWRITTEN_SECONDS);
    ASSERT_GT((most + 1) / FRAMES_PER_SECOND, CBatteryFile::MAX_UNWRITTEN_SECONDS);

    std::vector<std::pair<int, int>> seen;
    int held = -1;
    for (int frame = 1; frame <= GetParam().frames; ++frame) {
        ASSERT_TRUE(rig.Frame(frame, GetParam().writes(frame))) << rig.error;
        if (const int now = FileFrame(save); now != held) {
            seen.emplace_back(frame, now);
            held = now;
        }
    }
    // The frame of the game's last write is the delay's first.
    EXPECT_EQ(seen, GetParam().expected(CBatteryFile::WRITE_DELAY_FRAMES - 1, most));
}

INSTANTIATE_TEST_SUITE_P(
    Games, BatteryWrites,
    testing::Values(
        WriteCase{"WritesAWhileThenStops", 600, [](int frame) { return frame <= 100; },
                  [](int delay, int) { return std::vector<std::pair<int, int>>{{100 + delay, 100}}; }},
        WriteCase{"WritesEveryFrame", 1300, [](int) { return true; },
                  [](int, int most) { return std::vector<std::pair<int, int>>{{most, most}, {2 * most, 2 * most}}; }},
        WriteCase{"NeverQuietForTheDelay", 1300, [](int frame) { return frame % 100 == 1; },
                  [](int, int most) {
                      return std::vector<std::pair<int, int>>{{most, 501}, {2 * most, 1101}};
                  }},
        WriteCase{"WritesEveryFrameThenStops", 1000, [](int frame) { return frame <= 700; },
                  [](int delay, int most) {
                      return std::vector<std::pair<int, int>>{{most, most}, {700 + delay, 700}};
                  }}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// A save whose folder does not exist yet, so that the file binds to it, and which the test
// then blocks by a regular file of the folder's name (root writes into a read-only folder).
struct BlockedSave {
    BlockedSave() : folder(dir.File("saves")), save(folder + "/game.sav") {}

    void Block() const { dir.Write("saves", "not a folder"); }
    void Unblock() const { std::filesystem::remove(folder); }

    ScratchDir dir;
    std::string folder;
    std::string save;
};

TEST(BatteryFile, AFailedWriteKeepsTheRamChangedAndIsTriedAgainWhenTheNextFallsDue)
{
    BlockedSave blocked;
    BatteryRig rig(blocked.save);
    blocked.Block();
    std::vector<int> failed;
    for (int frame = 1; frame <= 400; ++frame) {
        if (!rig.Frame(frame, frame == 1)) {
            failed.push_back(frame);
            EXPECT_EQ(rig.error.rfind("cannot write save " + blocked.save + ": ", 0), 0u) << rig.error;
        }
    }
    const int delay = CBatteryFile::WRITE_DELAY_FRAMES;
    EXPECT_EQ(failed, (std::vector<int>{delay, 2 * delay})) << "tried again after the delay, not every frame";

    blocked.Unblock();
    int written = 0;
    for (int frame = 401; frame <= 3 * delay && written == 0; ++frame) {
        ASSERT_TRUE(rig.Frame(frame, false)) << rig.error;
        written = FileFrame(blocked.save) == 1 ? frame : 0;
    }
    EXPECT_EQ(written, 3 * delay);
}

TEST(BatteryFile, AFlushTriesAFailedWriteAgainAtOnceAndWritesNothingUnchanged)
{
    BlockedSave blocked;
    BatteryRig rig(blocked.save);
    blocked.Block();
    ASSERT_TRUE(rig.Frame(7, true));
    EXPECT_FALSE(rig.file.Flush(rig.error));
    EXPECT_FALSE(rig.file.Flush(rig.error)) << "still changed";

    blocked.Unblock();
    EXPECT_TRUE(rig.file.Flush(rig.error)) << rig.error;
    EXPECT_EQ(FileFrame(blocked.save), 7);

    std::filesystem::remove(blocked.save);
    EXPECT_TRUE(rig.file.Flush(rig.error));
    EXPECT_FALSE(std::filesystem::exists(blocked.save)) << "nothing changed since the last write";
}

}  // namespace
