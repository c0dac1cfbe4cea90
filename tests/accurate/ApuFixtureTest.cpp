#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "FixtureMachine.h"

namespace {

constexpr int64_t FRAME_IRQ_PERIOD = 29830;
// An output cycle of the highest rate: 8 bits of 54 cycles.
constexpr int64_t SAMPLE_CYCLES = 8 * 54;

TEST(ApuFixture, IrqHandlerCountsEveryFrameInterruptAndSampleEnd)
{
    CFixtureMachine fixture("apu_irq");
    CAccurateMachine& machine = fixture.Machine();
    for (int frame = 0; frame < 120; ++frame) {
        ASSERT_TRUE(machine.RunFrame());
    }
    const int64_t cycles = machine.Cycles();
    // One interrupt per frame-counter period: a flag left unacknowledged would interrupt
    // without end, one that never reached the CPU not at all.
    const int64_t frameIrqs = machine.Peek(0x10);
    EXPECT_GE(frameIrqs, cycles / FRAME_IRQ_PERIOD - 1);
    EXPECT_LE(frameIrqs, cycles / FRAME_IRQ_PERIOD);
    // The handler starts each sample again long before its byte has played out, so the next
    // byte's DMA, and the sample's end, come at every output cycle of 8 bits.
    const int64_t sampleIrqs = machine.Peek(0x11) | machine.Peek(0x12) << 8;
    EXPECT_GE(sampleIrqs, cycles / SAMPLE_CYCLES - 3);
    EXPECT_LE(sampleIrqs, cycles / SAMPLE_CYCLES + 1);
}

}  // namespace
