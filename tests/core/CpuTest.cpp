#include <gtest/gtest.h>

#include "CpuRig.h"

namespace {

// The three bytes an interrupt pushes with SP = $01FF: PC high, PC low, P.
std::vector<uint8_t> InterruptFrame(const CpuRig& rig)
{
    return {rig.Peek(0x01FF), rig.Peek(0x01FE), rig.Peek(0x01FD)};
}

TEST(Cpu, ResetLoadsTheVectorAndClearsTheRegisters)
{
    CpuRig rig;
    rig.cpu.SetRegisters(1, 2, 3, 0xFF, 0x0123, 0x4567);
    rig.Poke(0xFFFC, {0x00, 0x80});
    rig.cpu.Reset();
    EXPECT_EQ(rig.cpu.PC(), 0x8000);
    EXPECT_EQ(rig.cpu.SP(), 0x01FF);
    EXPECT_EQ(rig.cpu.P(), 0x20);
    EXPECT_EQ(rig.cpu.A(), 0);
    EXPECT_EQ(rig.cpu.X(), 0);
    EXPECT_EQ(rig.cpu.Y(), 0);
}

TEST(Cpu, TheStackPointerIsSixteenBitsAndLeavesPageOne)
{
    CpuRig rig;
    rig.SetA(0xAB);
    rig.SetSP(0x0100);
    ASSERT_TRUE(rig.Run({0x48, 0x48})); // PHA, PHA
    ASSERT_TRUE(rig.cpu.Step(rig.cycles));
    EXPECT_EQ(rig.Peek(0x0100), 0xAB);
    EXPECT_EQ(rig.Peek(0x00FF), 0xAB);
    EXPECT_EQ(rig.cpu.SP(), 0x00FE);

    CpuRig pull;
    pull.Poke(0x0200, {0x80});
    ASSERT_TRUE(pull.Run({0x68})); // PLA
    EXPECT_EQ(pull.cpu.A(), 0x80);
    EXPECT_EQ(pull.cpu.SP(), 0x0200);
    EXPECT_EQ(pull.cpu.P(), 0xA0);

    CpuRig transfer;
    transfer.SetX(0xFF);
    ASSERT_TRUE(transfer.Run({0x9A})); // TXS
    EXPECT_EQ(transfer.cpu.SP(), 0x01FF);
    transfer.SetSP(0x00FE);
    ASSERT_TRUE(transfer.Run({0xBA})); // TSX
    EXPECT_EQ(transfer.cpu.X(), 0xFE);
    EXPECT_EQ(transfer.cpu.P() & 0x82, 0x80);
}

TEST(Cpu, PointersAreReadWithoutPageWrap)
{
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint8_t x;
        uint16_t expectedPc; // 0: expect A = $5A instead
    };
    // Pointers: $00FF/$0100 = $0300, wrapped $00FF/$0000 = $0400; $0010/$0011 = $055A.
    // $0300, $055A and $0010 hold $5A; $0400 and $0110 (an unwrapped zp,X) do not.
    const Case cases[] = {
        {"LDA ($FF),Y", {0xB1, 0xFF}, 0, 0},
        {"LDA ($80,X) X=$7F", {0xA1, 0x80}, 0x7F, 0},
        {"LDA ($80,X) X=$90", {0xA1, 0x80}, 0x90, 0},
        {"LDA $F0,X X=$20", {0xB5, 0xF0}, 0x20, 0},
        {"JMP ($62FF)", {0x6C, 0xFF, 0x62}, 0, 0x3412},
        {"JMP ($FFFF)", {0x6C, 0xFF, 0xFF}, 0, 0x04AB},
    };
    for (const Case& c : cases) {
        CpuRig rig;
        rig.Poke(0x0000, {0x04});
        rig.Poke(0x0010, {0x5A, 0x05});
        rig.Poke(0x00FF, {0x00, 0x03});
        rig.Poke(0x0300, {0x5A});
        rig.Poke(0x0400, {0xEE});
        rig.Poke(0x055A, {0x5A});
        rig.Poke(0x62FF, {0x12, 0x34});
        rig.Poke(0x6200, {0x99});
        rig.Poke(0xFFFF, {0xAB});
        rig.SetX(c.x);
        rig.Poke(0x8000, c.code);
        ASSERT_TRUE(rig.cpu.Step(rig.cycles)) << c.name;
        if (c.expectedPc != 0) {
            EXPECT_EQ(rig.cpu.PC(), c.expectedPc) << c.name;
        } else {
            EXPECT_EQ(rig.cpu.A(), 0x5A) << c.name;
        }
    }
}

TEST(Cpu, BrkPushesItsAddressPlusTwoAndPThenSetsBAndI)
{
    CpuRig rig;
    rig.Poke(0xFFFE, {0x00, 0x90});
    rig.Poke(0x9000, {0x40}); // RTI
    ASSERT_TRUE(rig.Run({0x00, 0xEA}));
    EXPECT_EQ(InterruptFrame(rig), (std::vector<uint8_t>{0x80, 0x02, 0x20}));
    EXPECT_EQ(rig.cpu.SP(), 0x01FC);
    EXPECT_EQ(rig.cpu.P(), 0x34);
    EXPECT_EQ(rig.cpu.PC(), 0x9000);
    EXPECT_EQ(rig.cycles, 7);

    // RTI restores P as it was and resumes after the BRK and its padding byte.
    ASSERT_TRUE(rig.cpu.Step(rig.cycles));
    EXPECT_EQ(rig.cpu.PC(), 0x8002);
    EXPECT_EQ(rig.cpu.P(), 0x20);
    EXPECT_EQ(rig.cpu.SP(), 0x01FF);
}

TEST(Cpu, PushAndPullOfPKeepAllEightBits)
{
    CpuRig rig;
    ASSERT_TRUE(rig.Run({0x08})); // PHP
    EXPECT_EQ(rig.Peek(0x01FF), 0x20);

    rig.Poke(0x0200, {0x00});
    rig.SetSP(0x01FF);
    ASSERT_TRUE(rig.Run({0x28})); // PLP
    EXPECT_EQ(rig.cpu.P(), 0x00);
}

TEST(Cpu, ArithmeticAndLogicSetFlagsAsDescribed)
{
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint8_t a;
        uint8_t p;
        uint8_t expectedA;
        uint8_t expectedP;
    };
    // P bits: N $80, V $40, (unused) $20, D $08, Z $02, C $01.
    const Case cases[] = {
        {"ADC overflow", {0x69, 0x01}, 0x7F, 0x20, 0x80, 0xE0},
        {"ADC ignores D", {0x69, 0x01}, 0x09, 0x28, 0x0A, 0x28},
        {"ADC carry out", {0x69, 0x01}, 0xFF, 0x20, 0x00, 0x23},
        {"ADC carry in", {0x69, 0x01}, 0x01, 0x21, 0x03, 0x20},
        {"SBC borrow", {0xE9, 0x01}, 0x00, 0x21, 0xFF, 0xA0},
        {"SBC overflow", {0xE9, 0x01}, 0x80, 0x21, 0x7F, 0x61},
        {"SBC borrow in", {0xE9, 0x01}, 0x05, 0x20, 0x03, 0x21},
        {"CMP less", {0xC9, 0x20}, 0x10, 0x23, 0x10, 0xA0},
        {"CMP equal", {0xC9, 0x10}, 0x10, 0xA0, 0x10, 0x23},
        {"CMP greater", {0xC9, 0x01}, 0x80, 0x22, 0x80, 0x21},
        {"BIT", {0x24, 0x10}, 0x01, 0x20, 0x01, 0xE2},
        {"ROR A", {0x6A}, 0x01, 0x21, 0x80, 0xA1},
        {"ROL A", {0x2A}, 0x80, 0x20, 0x00, 0x23},
        {"LSR A", {0x4A}, 0x01, 0x80, 0x00, 0x03},
        {"AND", {0x29, 0x0F}, 0xF0, 0x20, 0x00, 0x22},
        {"ORA", {0x09, 0x80}, 0x01, 0x22, 0x81, 0xA0},
        {"EOR", {0x49, 0xFF}, 0xFF, 0x20, 0x00, 0x22},
        {"LDA #0", {0xA9, 0x00}, 0x55, 0xA0, 0x00, 0x22},
        {"CLV", {0xB8}, 0x00, 0xFF, 0x00, 0xBF},
        {"SED", {0xF8}, 0x00, 0x00, 0x00, 0x08},
    };
    for (const Case& c : cases) {
        CpuRig rig;
        rig.Poke(0x0010, {0xC0});
        rig.SetA(c.a);
        rig.SetP(c.p);
        rig.Poke(0x8000, c.code);
        ASSERT_TRUE(rig.cpu.Step(rig.cycles)) << c.name;
        EXPECT_EQ(rig.cpu.A(), c.expectedA) << c.name;
        EXPECT_EQ(rig.cpu.P(), c.expectedP) << c.name;
    }
}

TEST(Cpu, CyclesDifferFromThePublishedCountsWhereDescribed)
{
    CpuRig rig;
    ASSERT_TRUE(rig.Run({0xA2, 0x00})); // LDX #0: 4
    EXPECT_EQ(rig.cycles, 4);
    EXPECT_EQ(rig.cpu.P() & 0x02, 0x02);
    ASSERT_TRUE(rig.Run({0xA0, 0x00})); // LDY #0: 2
    EXPECT_EQ(rig.cycles, 6);

    // Indexing across a page costs nothing extra.
    rig.SetX(0x20);
    rig.SetY(0x20);
    rig.Poke(0x0010, {0xF0, 0x12});
    ASSERT_TRUE(rig.Run({0xBD, 0xF0, 0x12})); // LDA $12F0,X: 4
    EXPECT_EQ(rig.cycles, 10);
    ASSERT_TRUE(rig.Run({0xB1, 0x10})); // LDA ($10),Y: 5
    EXPECT_EQ(rig.cycles, 15);
    ASSERT_TRUE(rig.Run({0x91, 0x10})); // STA ($10),Y: 5
    EXPECT_EQ(rig.cycles, 20);
}

TEST(Cpu, ReadModifyWriteReadsOnceAndWritesOnce)
{
    CpuRig inc;
    inc.Poke(0x6010, {0xFF});
    ASSERT_TRUE(inc.Run({0xEE, 0x10, 0x60})); // INC $6010
    EXPECT_EQ(inc.mapper.log, (std::vector<Access>{ReadOf(0x8000, 0xEE), ReadOf(0x8001, 0x10),
                                                    ReadOf(0x8002, 0x60), ReadOf(0x6010, 0xFF),
                                                    WriteOf(0x6010, 0x00)}));
    EXPECT_EQ(inc.cpu.P() & 0x02, 0x02);

    CpuRig asl;
    asl.SetX(0x10);
    asl.Poke(0x6010, {0x80});
    ASSERT_TRUE(asl.Run({0x1E, 0x00, 0x60})); // ASL $6000,X
    EXPECT_EQ(asl.mapper.log.back(), WriteOf(0x6010, 0x00));
    EXPECT_EQ(asl.mapper.log.size(), 5u);
    EXPECT_EQ(asl.cpu.P() & 0x03, 0x03);
    EXPECT_EQ(asl.cycles, 7);
}

TEST(Cpu, StoresWriteOnceWithoutReadingFirst)
{
    CpuRig rig;
    rig.SetA(0x42);
    rig.SetX(0x20);
    ASSERT_TRUE(rig.Run({0x9D, 0xF0, 0x60})); // STA $60F0,X
    EXPECT_EQ(rig.mapper.log, (std::vector<Access>{ReadOf(0x8000, 0x9D), ReadOf(0x8001, 0xF0),
                                                    ReadOf(0x8002, 0x60), WriteOf(0x6110, 0x42)}));
    EXPECT_EQ(rig.cycles, 4);

    // STA $12F0,X lands in the RAM mirror.
    ASSERT_TRUE(rig.Run({0x9D, 0xF0, 0x12}));
    EXPECT_EQ(rig.Peek(0x0310), 0x42);
}

TEST(Cpu, JsrPushesBeforeReadingItsTargetAndRtsReturnsPastIt)
{
    CpuRig rig;
    rig.cpu.SetRegisters(0, 0, 0, 0x20, 0x61FF, 0xC000); // stack in logged cartridge space
    rig.Poke(0xD000, {0x60});
    ASSERT_TRUE(rig.Run({0x20, 0x00, 0xD0}));
    EXPECT_EQ(rig.mapper.log, (std::vector<Access>{ReadOf(0xC000, 0x20), WriteOf(0x61FF, 0xC0),
                                                    WriteOf(0x61FE, 0x02), ReadOf(0xC001, 0x00),
                                                    ReadOf(0xC002, 0xD0)}));
    EXPECT_EQ(rig.cpu.PC(), 0xD000);
    ASSERT_TRUE(rig.cpu.Step(rig.cycles));
    EXPECT_EQ(rig.cpu.PC(), 0xC003);
    EXPECT_EQ(rig.cpu.SP(), 0x61FF);
    EXPECT_EQ(rig.cycles, 12);
}

TEST(Cpu, BranchReadsItsOffsetOnlyWhenTaken)
{
    CpuRig rig;
    rig.SetP(0x22); // Z set: BNE not taken
    ASSERT_TRUE(rig.Run({0xD0, 0x05}));
    EXPECT_EQ(rig.mapper.log, std::vector<Access>{ReadOf(0x8000, 0xD0)});

    rig.SetP(0x20);
    ASSERT_TRUE(rig.Run({0xD0, 0x05}));
    EXPECT_EQ(rig.mapper.log, (std::vector<Access>{ReadOf(0x8002, 0xD0), ReadOf(0x8003, 0x05)}));
    EXPECT_EQ(rig.cpu.PC(), 0x8009);
}

TEST(Cpu, NmiPushesPcAndUnchangedP)
{
    CpuRig rig;
    rig.cpu.SetRegisters(0, 0, 0, 0xA5, 0x01FF, 0xC123);
    rig.Poke(0xFFFA, {0x00, 0x90});
    rig.cpu.Nmi(rig.cycles);
    EXPECT_EQ(InterruptFrame(rig), (std::vector<uint8_t>{0xC1, 0x23, 0xA5}));
    EXPECT_EQ(rig.cpu.P(), 0xA5);
    EXPECT_EQ(rig.cpu.SP(), 0x01FC);
    EXPECT_EQ(rig.cpu.PC(), 0x9000);
    EXPECT_EQ(rig.cycles, 7);
}

TEST(Cpu, FetchOpcodeReadsOnceAndExecuteDoesNotReadItAgain)
{
    CpuRig rig;
    rig.Poke(0x8000, {0xEA});
    EXPECT_EQ(rig.cpu.FetchOpcode(), 0xEA);
    EXPECT_EQ(rig.mapper.log, std::vector<Access>{ReadOf(0x8000, 0xEA)});
    rig.mapper.log.clear();
    ASSERT_TRUE(rig.cpu.Execute(rig.cycles));
    EXPECT_TRUE(rig.mapper.log.empty());
    EXPECT_EQ(rig.cpu.PC(), 0x8001);
}

} // namespace
