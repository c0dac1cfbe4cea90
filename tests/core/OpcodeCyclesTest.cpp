#include <gtest/gtest.h>

#include <set>

#include "CpuRig.h"

namespace {

struct Expected {
    uint8_t opcode;
    int32_t cycles;
    int length;
};

// Every opcode that falls through to the next instruction, typed from the instruction
// tables: opcode, cycles, length.
constexpr Expected STRAIGHT_LINE[] = {
    // ORA, AND, EOR, ADC, STA, LDA, CMP, SBC: imm, zp, zp,X, abs, abs,X, abs,Y, (ind,X), (ind),Y
    {0x09, 2, 2}, {0x05, 3, 2}, {0x15, 4, 2}, {0x0D, 4, 3}, {0x1D, 4, 3}, {0x19, 4, 3}, {0x01, 6, 2}, {0x11, 5, 2},
    {0x29, 2, 2}, {0x25, 3, 2}, {0x35, 4, 2}, {0x2D, 4, 3}, {0x3D, 4, 3}, {0x39, 4, 3}, {0x21, 6, 2}, {0x31, 5, 2},
    {0x49, 2, 2}, {0x45, 3, 2}, {0x55, 4, 2}, {0x4D, 4, 3}, {0x5D, 4, 3}, {0x59, 4, 3}, {0x41, 6, 2}, {0x51, 5, 2},
    {0x69, 2, 2}, {0x65, 3, 2}, {0x75, 4, 2}, {0x6D, 4, 3}, {0x7D, 4, 3}, {0x79, 4, 3}, {0x61, 6, 2}, {0x71, 5, 2},
                  {0x85, 3, 2}, {0x95, 4, 2}, {0x8D, 4, 3}, {0x9D, 4, 3}, {0x99, 4, 3}, {0x81, 6, 2}, {0x91, 5, 2},
    {0xA9, 2, 2}, {0xA5, 3, 2}, {0xB5, 4, 2}, {0xAD, 4, 3}, {0xBD, 4, 3}, {0xB9, 4, 3}, {0xA1, 6, 2}, {0xB1, 5, 2},
    {0xC9, 2, 2}, {0xC5, 3, 2}, {0xD5, 4, 2}, {0xCD, 4, 3}, {0xDD, 4, 3}, {0xD9, 4, 3}, {0xC1, 6, 2}, {0xD1, 5, 2},
    {0xE9, 2, 2}, {0xE5, 3, 2}, {0xF5, 4, 2}, {0xED, 4, 3}, {0xFD, 4, 3}, {0xF9, 4, 3}, {0xE1, 6, 2}, {0xF1, 5, 2},
    // ASL, ROL, LSR, ROR, DEC, INC: accumulator, zp, zp,X, abs, abs,X
    {0x0A, 2, 1}, {0x06, 5, 2}, {0x16, 6, 2}, {0x0E, 6, 3}, {0x1E, 7, 3},
    {0x2A, 2, 1}, {0x26, 5, 2}, {0x36, 6, 2}, {0x2E, 6, 3}, {0x3E, 7, 3},
    {0x4A, 2, 1}, {0x46, 5, 2}, {0x56, 6, 2}, {0x4E, 6, 3}, {0x5E, 7, 3},
    {0x6A, 2, 1}, {0x66, 5, 2}, {0x76, 6, 2}, {0x6E, 6, 3}, {0x7E, 7, 3},
                  {0xC6, 5, 2}, {0xD6, 6, 2}, {0xCE, 6, 3}, {0xDE, 7, 3},
                  {0xE6, 5, 2}, {0xF6, 6, 2}, {0xEE, 6, 3}, {0xFE, 7, 3},
    // LDX, LDY, STX, STY, CPX, CPY, BIT
    {0xA2, 4, 2}, {0xA6, 3, 2}, {0xB6, 4, 2}, {0xAE, 4, 3}, {0xBE, 4, 3},
    {0xA0, 2, 2}, {0xA4, 3, 2}, {0xB4, 4, 2}, {0xAC, 4, 3}, {0xBC, 4, 3},
    {0x86, 3, 2}, {0x96, 4, 2}, {0x8E, 4, 3},
    {0x84, 3, 2}, {0x94, 4, 2}, {0x8C, 4, 3},
    {0xE0, 2, 2}, {0xE4, 3, 2}, {0xEC, 4, 3},
    {0xC0, 2, 2}, {0xC4, 3, 2}, {0xCC, 4, 3},
    {0x24, 3, 2}, {0x2C, 4, 3},
    // PHA, PHP, PLA, PLP
    {0x48, 3, 1}, {0x08, 3, 1}, {0x68, 4, 1}, {0x28, 4, 1},
    // CLC SEC CLI SEI CLV CLD SED TAX TXA TAY TYA TSX TXS INX INY DEX DEY NOP
    {0x18, 2, 1}, {0x38, 2, 1}, {0x58, 2, 1}, {0x78, 2, 1}, {0xB8, 2, 1}, {0xD8, 2, 1},
    {0xF8, 2, 1}, {0xAA, 2, 1}, {0x8A, 2, 1}, {0xA8, 2, 1}, {0x98, 2, 1}, {0xBA, 2, 1},
    {0x9A, 2, 1}, {0xE8, 2, 1}, {0xC8, 2, 1}, {0xCA, 2, 1}, {0x88, 2, 1}, {0xEA, 2, 1},
};

struct Jump {
    uint8_t opcode;
    int32_t cycles;
    uint16_t target;
};

// With operand bytes $34 $12, $1234 holding $78 $56, the stack ($0200 up) holding
// $20 $10 $90 and the BRK vector $9ABC.
constexpr Jump JUMPS[] = {
    {0x4C, 3, 0x1234}, // JMP abs
    {0x6C, 5, 0x5678}, // JMP (ind)
    {0x20, 6, 0x1234}, // JSR
    {0x60, 6, 0x1021}, // RTS: pulls $1020, adds 1
    {0x40, 6, 0x9010}, // RTI: pulls P, then $9010
    {0x00, 7, 0x9ABC}, // BRK
};

struct BranchCase {
    uint8_t opcode;
    uint8_t takenWhen; // a P value under which the branch is taken
    uint8_t notTakenWhen;
};

constexpr BranchCase BRANCHES[] = {
    {0x10, 0x00, 0x80}, {0x30, 0x80, 0x00}, // BPL BMI
    {0x50, 0x00, 0x40}, {0x70, 0x40, 0x00}, // BVC BVS
    {0x90, 0x00, 0x01}, {0xB0, 0x01, 0x00}, // BCC BCS
    {0xD0, 0x00, 0x02}, {0xF0, 0x02, 0x00}, // BNE BEQ
};

TEST(OpcodeCycles, StraightLineOpcodesAddTheirCyclesAndAdvanceByTheirLength)
{
    for (const Expected& e : STRAIGHT_LINE) {
        CpuRig rig;
        ASSERT_TRUE(rig.Run({e.opcode, 0x00, 0x00})) << std::hex << int(e.opcode);
        EXPECT_EQ(rig.cycles, e.cycles) << std::hex << int(e.opcode);
        EXPECT_EQ(rig.cpu.PC(), 0x8000 + e.length) << std::hex << int(e.opcode);
    }
}

TEST(OpcodeCycles, JumpsAddTheirCyclesAndLandOnTheirTarget)
{
    for (const Jump& j : JUMPS) {
        CpuRig rig;
        rig.Poke(0x1234, {0x78, 0x56});
        rig.Poke(0x0200, {0x20, 0x10, 0x90});
        rig.Poke(0xFFFE, {0xBC, 0x9A});
        ASSERT_TRUE(rig.Run({j.opcode, 0x34, 0x12})) << std::hex << int(j.opcode);
        EXPECT_EQ(rig.cycles, j.cycles) << std::hex << int(j.opcode);
        EXPECT_EQ(rig.cpu.PC(), j.target) << std::hex << int(j.opcode);
    }
}

TEST(OpcodeCycles, BranchesCostTwoMoreWhenTakenInAnyPage)
{
    for (const BranchCase& b : BRANCHES) {
        CpuRig notTaken;
        notTaken.SetP(b.notTakenWhen);
        ASSERT_TRUE(notTaken.Run({b.opcode, 0x10}));
        EXPECT_EQ(notTaken.cycles, 2) << std::hex << int(b.opcode);
        EXPECT_EQ(notTaken.cpu.PC(), 0x8002) << std::hex << int(b.opcode);

        CpuRig forward;
        forward.SetP(b.takenWhen);
        ASSERT_TRUE(forward.Run({b.opcode, 0x10}));
        EXPECT_EQ(forward.cycles, 4) << std::hex << int(b.opcode);
        EXPECT_EQ(forward.cpu.PC(), 0x8012) << std::hex << int(b.opcode);

        CpuRig backIntoAnotherPage;
        backIntoAnotherPage.SetP(b.takenWhen);
        ASSERT_TRUE(backIntoAnotherPage.Run({b.opcode, 0xF0}));
        EXPECT_EQ(backIntoAnotherPage.cycles, 4) << std::hex << int(b.opcode);
        EXPECT_EQ(backIntoAnotherPage.cpu.PC(), 0x7FF2) << std::hex << int(b.opcode);
    }
}

TEST(OpcodeCycles, TheOtherOpcodesAreUndefinedAndChangeNothingButTheOpcode)
{
    std::set<int> defined;
    for (const Expected& e : STRAIGHT_LINE) {
        defined.insert(e.opcode);
    }
    for (const Jump& j : JUMPS) {
        defined.insert(j.opcode);
    }
    for (const BranchCase& b : BRANCHES) {
        defined.insert(b.opcode);
    }
    ASSERT_EQ(defined.size(), 151u);

    for (int opcode = 0; opcode < 256; ++opcode) {
        if (defined.count(opcode) != 0) {
            continue;
        }
        CpuRig rig;
        rig.cpu.SetRegisters(0x11, 0x22, 0x33, 0xC3, 0x01F0, 0x8000);
        rig.cycles = 100;
        EXPECT_FALSE(rig.Run({static_cast<uint8_t>(opcode), 0x00, 0x00})) << std::hex << opcode;
        EXPECT_EQ(rig.cpu.Opcode(), opcode);
        EXPECT_EQ(rig.cycles, 100);
        EXPECT_EQ(rig.cpu.PC(), 0x8000);
        EXPECT_EQ(rig.cpu.A(), 0x11);
        EXPECT_EQ(rig.cpu.X(), 0x22);
        EXPECT_EQ(rig.cpu.Y(), 0x33);
        EXPECT_EQ(rig.cpu.P(), 0xC3);
        EXPECT_EQ(rig.cpu.SP(), 0x01F0);
        // The opcode fetch is the only access.
        EXPECT_EQ(rig.mapper.log, std::vector<Access>{ReadOf(0x8000, opcode)});
    }
}

} // namespace
