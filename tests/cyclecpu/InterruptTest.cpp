// Interrupts, reset and the halt: their bus sequences and when the CPU notices its inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CycleCpuRig.h"

namespace {

constexpr uint8_t NOP = 0xEA;
constexpr uint64_t FOREVER = ~0ull;

// A rig whose code area holds NOPs, so that any step after the one under test is a NOP.
struct InterruptRig : CycleCpuRig {
    InterruptRig()
    {
        for (uint16_t address : {START, NMI_HANDLER, IRQ_HANDLER}) {
            for (int i = 0; i < 0x200; ++i) {
                bus.memory[address + i] = NOP;
            }
        }
    }
    // Asserts IRQ from the end of the next step's n-th cycle on.
    void IrqFromCycle(int n) { bus.irq = {CycleOfNext(n), FOREVER}; }
    // Asserts NMI during the next step's n-th cycle only: its edge is seen at that cycle's end.
    void NmiPulseAtCycle(int n) { bus.nmi = {CycleOfNext(n), CycleOfNext(n + 1)}; }
};

TEST(InterruptSequence, IrqPushesPcAndPWithoutBAndJumpsThroughFFFE)
{
    InterruptRig rig;
    rig.SetP(0x31);
    rig.IrqFromCycle(0);
    ASSERT_TRUE(rig.Step()); // the NOP at $0400 polls and finds IRQ
    ASSERT_TRUE(rig.cpu.InterruptDue());
    ASSERT_TRUE(rig.Step());
    const std::vector<BusAccess> expected = {R(0x0401, NOP),  R(0x0401, NOP),  W(0x01FD, 0x04),
                                             W(0x01FC, 0x01), W(0x01FB, 0x21), R(0xFFFE, 0x00),
                                             R(0xFFFF, 0xE0)};
    EXPECT_EQ(rig.bus.log, expected);
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::IRQ_HANDLER);
    EXPECT_EQ(rig.cpu.P(), 0x35);
    EXPECT_EQ(rig.cpu.SP(), 0x01FA);
    EXPECT_FALSE(rig.cpu.InterruptDue());
}

TEST(InterruptSequence, NmiJumpsThroughFFFA)
{
    InterruptRig rig;
    rig.NmiPulseAtCycle(1);
    ASSERT_TRUE(rig.Step());
    ASSERT_TRUE(rig.Step());
    const std::vector<BusAccess> expected = {R(0x0401, NOP),  R(0x0401, NOP),  W(0x01FD, 0x04),
                                             W(0x01FC, 0x01), W(0x01FB, 0x20), R(0xFFFA, 0x00),
                                             R(0xFFFB, 0xA0)};
    EXPECT_EQ(rig.bus.log, expected);
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::NMI_HANDLER);
}

TEST(InterruptSequence, PowerOnClearsTheRegistersAndReadsThroughTheResetSequence)
{
    CycleCpuRig rig;
    rig.bus.memory[0x0000] = 0x77;
    rig.cpu.SetRegisters(1, 2, 3, 0xC3, 0x01F0, 0x0400);
    rig.cpu.PowerOn();
    const std::vector<BusAccess> expected = {R(0x0000, 0x77), R(0x0000, 0x77), R(0x0100, 0x00),
                                             R(0x01FF, 0x00), R(0x01FE, 0x00), R(0xFFFC, 0x00),
                                             R(0xFFFD, 0xC0)};
    EXPECT_EQ(rig.bus.log, expected);
    EXPECT_EQ(rig.Registers(), (RegisterSet{.a = 0, .x = 0, .y = 0, .p = 0x34, .s = 0xFD}));
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::RESET_HANDLER);
}

TEST(InterruptSequence, SoftResetKeepsTheRegistersButSetsIAndDropsSBy3)
{
    InterruptRig rig;
    rig.cpu.SetRegisters(1, 2, 3, 0xC3, 0x01F0, 0x0400);
    rig.cpu.Reset();
    const std::vector<BusAccess> expected = {R(0x0400, NOP),  R(0x0400, NOP),  R(0x01F0, 0x00),
                                             R(0x01EF, 0x00), R(0x01EE, 0x00), R(0xFFFC, 0x00),
                                             R(0xFFFD, 0xC0)};
    EXPECT_EQ(rig.bus.log, expected);
    EXPECT_EQ(rig.Registers(), (RegisterSet{.a = 1, .x = 2, .y = 3, .p = 0xF7, .s = 0xED}));
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::RESET_HANDLER);
}

// Instructions of every kind with their cycle counts: an input seen at the end of the
// penultimate cycle is served after the instruction, one seen at the end of the last cycle only
// after the next.
struct PollCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t y;
    int cycles;
};

const std::vector<PollCase> POLL_CASES = {
    {"Implied", {0xEA}, 0, 2},
    {"Immediate", {0xA9, 0x01}, 0, 2},
    {"ZeroPageRead", {0xA5, 0x80}, 0, 3},
    {"AbsoluteRead", {0xAD, 0x00, 0x12}, 0, 4},
    {"AbsoluteYReadAcrossPage", {0xB9, 0xF0, 0x12}, 0x20, 5},
    {"IndirectYReadAcrossPage", {0xB1, 0x80}, 0xFF, 6},
    {"AbsoluteYWrite", {0x99, 0x00, 0x12}, 0, 5},
    {"ZeroPageModify", {0xE6, 0x80}, 0, 5},
    {"AbsoluteYModify", {0xDB, 0x00, 0x12}, 0, 7},
    {"IndirectYModify", {0xD3, 0x80}, 0, 8},
    {"PushA", {0x48}, 0, 3},
    {"PullA", {0x68}, 0, 4},
    {"JumpAbsolute", {0x4C, 0x00, 0x12}, 0, 3},
    {"JumpIndirect", {0x6C, 0x00, 0x12}, 0, 5},
    {"JumpToSubroutine", {0x20, 0x00, 0x12}, 0, 6},
    {"ReturnFromSubroutine", {0x60}, 0, 6},
    {"ReturnFromInterrupt", {0x40}, 0, 6},
};

void PrintTo(const PollCase& c, std::ostream* out) { *out << c.name; }

class InterruptPolling : public testing::TestWithParam<PollCase> {
protected:
    // Runs the case's instruction with I clear, and tells whether the next step is an
    // interrupt; checks the instruction's cycle count on the way.
    bool DueAfter(void (InterruptRig::*raise)(int), int cycle)
    {
        const PollCase& c = GetParam();
        InterruptRig rig;
        rig.bus.memory[0x0080] = 0x10; // an (indirect),Y pointer to $0010 / $1210 area
        rig.bus.memory[0x0081] = 0x12;
        rig.bus.memory[0x01FE] = 0x30; // what RTI pulls as P: I clear
        rig.SetY(c.y);
        std::copy(c.code.begin(), c.code.end(), rig.bus.memory.begin() + CycleCpuRig::START);
        (rig.*raise)(cycle);
        EXPECT_TRUE(rig.Step());
        EXPECT_EQ(static_cast<int>(rig.bus.log.size()), c.cycles);
        return rig.cpu.InterruptDue();
    }
};

TEST_P(InterruptPolling, IrqSeenBeforeTheLastCycleIsServedNext)
{
    EXPECT_TRUE(DueAfter(&InterruptRig::IrqFromCycle, GetParam().cycles - 1));
    EXPECT_FALSE(DueAfter(&InterruptRig::IrqFromCycle, GetParam().cycles));
}

TEST_P(InterruptPolling, NmiEdgeSeenBeforeTheLastCycleIsServedNext)
{
    EXPECT_TRUE(DueAfter(&InterruptRig::NmiPulseAtCycle, GetParam().cycles - 1));
    EXPECT_FALSE(DueAfter(&InterruptRig::NmiPulseAtCycle, GetParam().cycles));
}

INSTANTIATE_TEST_SUITE_P(Instructions, InterruptPolling, testing::ValuesIn(POLL_CASES),
                         [](const testing::TestParamInfo<PollCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(InterruptLatency, NmiEdgeAtTheLastCycleIsServedAfterTheNextInstruction)
{
    InterruptRig rig;
    rig.NmiPulseAtCycle(2);
    ASSERT_TRUE(rig.Run({0xA9, 0x01}));
    EXPECT_FALSE(rig.cpu.InterruptDue());
    ASSERT_TRUE(rig.Step());
    EXPECT_TRUE(rig.cpu.InterruptDue());
}

TEST(InterruptLatency, CliLetsOneMoreInstructionRunBeforeAPendingIrq)
{
    InterruptRig rig;
    rig.SetP(0x34);
    rig.IrqFromCycle(0);
    ASSERT_TRUE(rig.Run({0x58}));
    EXPECT_FALSE(rig.cpu.InterruptDue());
    EXPECT_EQ(rig.cpu.P() & 0x04, 0);
    ASSERT_TRUE(rig.Step());
    EXPECT_TRUE(rig.cpu.InterruptDue());
}

TEST(InterruptLatency, SeiStillLetsAnIrqInWhoseStackedPHasISet)
{
    InterruptRig rig;
    rig.IrqFromCycle(1);
    ASSERT_TRUE(rig.Run({0x78}));
    EXPECT_TRUE(rig.cpu.InterruptDue());
    ASSERT_TRUE(rig.Step());
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::IRQ_HANDLER);
    EXPECT_EQ(rig.bus.memory[0x01FB], 0x24);
}

TEST(InterruptLatency, PlpClearingILetsOneMoreInstructionRunFirst)
{
    InterruptRig rig;
    rig.SetP(0x34);
    rig.bus.memory[0x01FE] = 0x30;
    rig.IrqFromCycle(0);
    ASSERT_TRUE(rig.Run({0x28}));
    EXPECT_FALSE(rig.cpu.InterruptDue());
    ASSERT_TRUE(rig.Step());
    EXPECT_TRUE(rig.cpu.InterruptDue());
}

TEST(InterruptLatency, PlpSettingIStillLetsAnIrqIn)
{
    InterruptRig rig;
    rig.bus.memory[0x01FE] = 0x34;
    rig.IrqFromCycle(0);
    ASSERT_TRUE(rig.Run({0x28}));
    EXPECT_TRUE(rig.cpu.InterruptDue());
}

TEST(InterruptLatency, RtiClearingILetsAPendingIrqInAtOnce)
{
    InterruptRig rig;
    rig.SetP(0x34);
    rig.bus.Poke(0x01FE, {0x30, 0x00});
    rig.bus.memory[0x0100] = 0x05; // the stack wraps within page 1
    rig.IrqFromCycle(0);
    ASSERT_TRUE(rig.Run({0x40}));
    EXPECT_EQ(rig.cpu.PC(), 0x0500);
    EXPECT_TRUE(rig.cpu.InterruptDue());
}

struct BranchCase {
    const char* name;
    uint16_t pc;
    uint8_t offset;
    uint8_t p;
    int lastPolledCycle; // the input must be seen by the end of this cycle to be served next
    int cycles;
};

const std::vector<BranchCase> BRANCH_CASES = {
    {"NotTaken", 0x0400, 0x10, 0x32, 1, 2},
    {"TakenWithinPageIgnoresItsLastTwoCycles", 0x0400, 0x10, 0x30, 1, 3},
    {"TakenAcrossPagePollsBeforeTheFix", 0x04F0, 0x20, 0x30, 3, 4},
};

void PrintTo(const BranchCase& c, std::ostream* out) { *out << c.name; }

class BranchPolling : public testing::TestWithParam<BranchCase> {
protected:
    // Runs BNE with the case's flags and tells whether the input, first seen at the end of the
    // given cycle, is served right after it; when it is not, it is after the instruction at the
    // target.
    bool DueAfterBranch(void (InterruptRig::*raise)(int), int cycle)
    {
        const BranchCase& c = GetParam();
        InterruptRig rig;
        rig.SetPC(c.pc);
        rig.SetP(c.p);
        (rig.*raise)(cycle);
        EXPECT_TRUE(rig.Run({0xD0, c.offset}));
        EXPECT_EQ(static_cast<int>(rig.bus.log.size()), c.cycles);
        if (rig.cpu.InterruptDue()) {
            return true;
        }
        EXPECT_TRUE(rig.Step());
        EXPECT_TRUE(rig.cpu.InterruptDue());
        return false;
    }
};

TEST_P(BranchPolling, IrqIsServedAfterTheBranchOnlyWhenSeenByItsLastPoll)
{
    const int last = GetParam().lastPolledCycle;
    EXPECT_TRUE(DueAfterBranch(&InterruptRig::IrqFromCycle, last));
    EXPECT_FALSE(DueAfterBranch(&InterruptRig::IrqFromCycle, last + 1));
}

TEST_P(BranchPolling, NmiIsServedAfterTheBranchOnlyWhenSeenByItsLastPoll)
{
    const int last = GetParam().lastPolledCycle;
    EXPECT_TRUE(DueAfterBranch(&InterruptRig::NmiPulseAtCycle, last));
    EXPECT_FALSE(DueAfterBranch(&InterruptRig::NmiPulseAtCycle, last + 1));
}

// IRQ seen by the first poll of a branch that crosses a page, then dropped before its second
// poll, is still served after the branch.
TEST(BranchPolling, IrqFoundByTheFirstPollOfAPageCrossingBranchStaysDue)
{
    InterruptRig rig;
    rig.SetPC(0x04F0);
    rig.bus.irq = {rig.CycleOfNext(1), rig.CycleOfNext(2)};
    ASSERT_TRUE(rig.Run({0xD0, 0x20}));
    ASSERT_EQ(rig.bus.log.size(), 4u);
    EXPECT_TRUE(rig.cpu.InterruptDue());
}

INSTANTIATE_TEST_SUITE_P(Branches, BranchPolling, testing::ValuesIn(BRANCH_CASES),
                         [](const testing::TestParamInfo<BranchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(InterruptHijack, NmiDuringTheFirstFourCyclesOfBrkTakesItsVectorWithBPushed)
{
    InterruptRig rig;
    rig.NmiPulseAtCycle(4);
    ASSERT_TRUE(rig.Run({0x00, 0x00}));
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::NMI_HANDLER);
    EXPECT_EQ(rig.bus.memory[0x01FB], 0x30);
    EXPECT_EQ(rig.bus.memory[0x01FC], 0x02); // the return address is BRK's, + 2
    ASSERT_TRUE(rig.Step());
    EXPECT_FALSE(rig.cpu.InterruptDue()); // the NMI was served by the hijack
}

TEST(InterruptHijack, NmiAfterTheFourthCycleOfBrkWaitsForTheHandlersFirstInstruction)
{
    InterruptRig rig;
    rig.NmiPulseAtCycle(5);
    ASSERT_TRUE(rig.Run({0x00, 0x00}));
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::IRQ_HANDLER);
    EXPECT_FALSE(rig.cpu.InterruptDue());
    ASSERT_TRUE(rig.Step());
    EXPECT_TRUE(rig.cpu.InterruptDue());
    ASSERT_TRUE(rig.Step());
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::NMI_HANDLER);
}

TEST(InterruptHijack, NmiDuringAnIrqSequenceTakesItsVectorWithBClear)
{
    InterruptRig rig;
    rig.IrqFromCycle(0);
    ASSERT_TRUE(rig.Step());
    ASSERT_TRUE(rig.cpu.InterruptDue());
    rig.NmiPulseAtCycle(4);
    ASSERT_TRUE(rig.Step());
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::NMI_HANDLER);
    EXPECT_EQ(rig.bus.memory[0x01FB], 0x20);
}

TEST(NmiEdge, AHeldLineIsServedOnce)
{
    InterruptRig rig;
    rig.bus.nmi = {rig.CycleOfNext(1), FOREVER};
    ASSERT_TRUE(rig.Step());
    ASSERT_TRUE(rig.cpu.InterruptDue());
    ASSERT_TRUE(rig.Step());
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::NMI_HANDLER);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rig.Step());
        EXPECT_FALSE(rig.cpu.InterruptDue());
    }
}

TEST(NmiEdge, APulseBetweenPollsIsStillServed)
{
    InterruptRig rig;
    rig.NmiPulseAtCycle(1);
    ASSERT_TRUE(rig.Run({0xAD, 0x00, 0x12})); // polls before cycle 4, after the pulse ended
    EXPECT_TRUE(rig.cpu.InterruptDue());
}

TEST(NmiEdge, IrqIsMaskedByIButNmiIsNot)
{
    InterruptRig rig;
    rig.SetP(0x34);
    rig.IrqFromCycle(0);
    ASSERT_TRUE(rig.Step());
    EXPECT_FALSE(rig.cpu.InterruptDue());
    rig.NmiPulseAtCycle(1);
    ASSERT_TRUE(rig.Step());
    EXPECT_TRUE(rig.cpu.InterruptDue());
}

TEST(Jam, EveryJamOpcodeHaltsTheCpuAtItsAddress)
{
    for (uint8_t opcode :
         {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2}) {
        InterruptRig rig;
        EXPECT_FALSE(rig.Run({opcode, 0x77}));
        EXPECT_EQ(rig.bus.log, (std::vector<BusAccess>{R(0x0400, opcode), R(0x0401, 0x77)}));
        EXPECT_EQ(rig.cpu.Opcode(), opcode);
        EXPECT_EQ(rig.cpu.PC(), 0x0400);
        // It stays halted, without bus accesses, whatever its inputs do.
        rig.bus.nmi = {0, FOREVER};
        EXPECT_FALSE(rig.Step());
        EXPECT_FALSE(rig.Step());
        EXPECT_TRUE(rig.bus.log.empty());
    }
}

TEST(Jam, ResetReleasesTheCpu)
{
    InterruptRig rig;
    ASSERT_FALSE(rig.Run({0x02}));
    rig.cpu.Reset();
    EXPECT_EQ(rig.cpu.PC(), CycleCpuRig::RESET_HANDLER);
    rig.bus.memory[CycleCpuRig::RESET_HANDLER] = NOP;
    EXPECT_TRUE(rig.Step());
}

} // namespace
