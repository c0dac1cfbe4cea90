#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/CApu.h"
#include "sound/CChannelOutput.h"
#include "sound/ICartridgeSound.h"
#include "sound/SoundTiming.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/StateFormat.h"

namespace {

constexpr uint32_t TAG = StateTag("TCSN");

// A cartridge chip that goes to a level of a quarter of the mixer's output `at` cycles after
// it is first run, and records the times it is run from.
class CStepSound final : public ICartridgeSound {
public:
    explicit CStepSound(int32_t at) : m_nAt(at) {}

    void Attach(CStepBuffer* buffer) override
    {
        m_output.Attach(buffer, static_cast<int64_t>(CMixer::CARTRIDGE_SCALE / 4));
    }
    void Advance(int32_t time, int32_t cycles) override
    {
        if (m_nAt >= 0 && m_nAt < cycles) {
            m_output.Set(time + m_nAt, 1);
        }
        m_nAt -= cycles;
        runCycles += cycles;
    }

    int64_t runCycles = 0;

private:
    int32_t m_nAt;
    CChannelOutput m_output;
};

TEST(CartridgeSound, ItsLevelAddsToTheConsolesMixBoxByBox)
{
    CApu plain;
    CApu withChip;
    CStepSound chip(100 * BOX_CYCLES + 4);
    withChip.SetCartridgeSound(&chip);
    plain.Run(100 * BOX_CYCLES);
    withChip.Run(100 * BOX_CYCLES);
    EXPECT_EQ(withChip.LastBoxLevel(), plain.LastBoxLevel()) << "silent until its step";
    plain.Run(BOX_CYCLES);
    withChip.Run(BOX_CYCLES);
    // The step covers 12 of the box's 16 cycles.
    EXPECT_NEAR(withChip.LastBoxLevel() - plain.LastBoxLevel(), 0.25f * (BOX_CYCLES - 4) / BOX_CYCLES, 1e-6f);
    plain.Run(10000);
    withChip.Run(10000);
    EXPECT_NEAR(withChip.LastBoxLevel() - plain.LastBoxLevel(), 0.25f, 1e-6f);
    EXPECT_EQ(chip.runCycles, withChip.Cycles()) << "the chip runs every cycle the unit runs";
    // The samples go through the same filters: the step shows in them, and fades as the
    // console's own output would.
    ASSERT_EQ(withChip.SampleCount(), plain.SampleCount());
    const size_t step = 101;
    EXPECT_GT(withChip.Samples()[step + 1] - plain.Samples()[step + 1], 0.2f);
    EXPECT_LT(withChip.Samples()[withChip.SampleCount() - 1] - plain.Samples()[plain.SampleCount() - 1],
              withChip.Samples()[step + 1] - plain.Samples()[step + 1]);
}

TEST(CartridgeSound, ItsBoxSurvivesAStateAndLevelsOutOfRangeAreRefused)
{
    CApu apu;
    CStepSound chip(3);
    apu.SetCartridgeSound(&chip);
    apu.Run(10);
    CStateWriter writer(1);
    writer.BeginSection(TAG);
    apu.SaveCartridgeState(writer);
    writer.EndSection();
    const std::vector<uint8_t> bytes = writer.Finish();
    CApu copy;
    CStepSound copyChip(-1);
    copy.SetCartridgeSound(&copyChip);
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, 1, error)) << error;
    reader.EnterSection(TAG);
    copy.LoadCartridgeState(reader);
    reader.LeaveSection();
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    apu.Run(BOX_CYCLES * 4);
    copy.Run(BOX_CYCLES * 4);
    EXPECT_EQ(copy.LastBoxLevel(), apu.LastBoxLevel());

    CStateWriter crafted(1);
    crafted.BeginSection(TAG);
    crafted.Write64(static_cast<uint64_t>(CMixer::CARTRIDGE_HIGHEST_LEVEL + 1));
    crafted.Write64(0);
    crafted.Write64(0);
    crafted.EndSection();
    const std::vector<uint8_t> craftedBytes = crafted.Finish();
    CStateReader craftedReader;
    ASSERT_TRUE(craftedReader.Open(craftedBytes, 1, error)) << error;
    craftedReader.EnterSection(TAG);
    copy.LoadCartridgeState(craftedReader);
    EXPECT_TRUE(craftedReader.Failed());
}

}  // namespace
