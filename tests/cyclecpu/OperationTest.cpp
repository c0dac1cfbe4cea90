// What the operations compute: registers, flags and the byte in memory, binary arithmetic only.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CycleCpuRig.h"

namespace {

struct OperationCase {
    const char* name;
    std::vector<uint8_t> code;
    RegisterSet before;
    uint8_t operand; // the byte at OPERAND before the step
    RegisterSet after;
    uint8_t stored; // the byte at OPERAND after it
};

// Memory operands are at $0080 (zero page) or $1280 (absolute).
constexpr uint16_t ZERO_PAGE = 0x0080;
constexpr uint16_t ABSOLUTE = 0x1280;

const std::vector<OperationCase> CASES = {
    // ADC and SBC: carry in and out, signed overflow, and D kept without decimal arithmetic.
    {"AdcAdds", {0x69, 0x10}, {.a = 0x20}, 0, {.a = 0x30}, 0},
    {"AdcAddsTheCarry", {0x69, 0x10}, {.a = 0x20, .p = 0x31}, 0, {.a = 0x31}, 0},
    {"AdcCarriesOutToZero", {0x69, 0x01}, {.a = 0xFF}, 0, {.a = 0x00, .p = 0x33}, 0},
    {"AdcOverflowsPositiveToNegative", {0x69, 0x01}, {.a = 0x7F}, 0, {.a = 0x80, .p = 0xF0}, 0},
    {"AdcOverflowsNegativeToZero", {0x69, 0x80}, {.a = 0x80}, 0, {.a = 0x00, .p = 0x73}, 0},
    {"AdcIgnoresDecimalMode", {0x69, 0x01}, {.a = 0x09, .p = 0x38}, 0, {.a = 0x0A, .p = 0x38}, 0},
    {"SbcSubtracts", {0xE9, 0x10}, {.a = 0x30, .p = 0x31}, 0, {.a = 0x20, .p = 0x31}, 0},
    {"SbcBorrowsWithCarryClear", {0xE9, 0x10}, {.a = 0x30}, 0, {.a = 0x1F, .p = 0x31}, 0},
    {"SbcBelowZeroClearsCarry", {0xE9, 0x10}, {.a = 0x00, .p = 0x31}, 0, {.a = 0xF0, .p = 0xB0}, 0},
    {"SbcOverflowsNegativeToPositive", {0xE9, 0x01}, {.a = 0x80, .p = 0x31}, 0,
     {.a = 0x7F, .p = 0x71}, 0},
    {"SbcIgnoresDecimalMode", {0xE9, 0x01}, {.a = 0x10, .p = 0x39}, 0, {.a = 0x0F, .p = 0x39}, 0},
    {"SbcImmediateEBIsSbc", {0xEB, 0x10}, {.a = 0x30, .p = 0x31}, 0, {.a = 0x20, .p = 0x31}, 0},
    // Documented operations with flags worth pinning.
    {"BitTakesNAndVFromMemoryAndZFromTheAnd", {0x24, 0x80}, {.a = 0x3F}, 0xC0,
     {.a = 0x3F, .p = 0xF2}, 0xC0},
    {"CmpEqualSetsZAndC", {0xC9, 0x40}, {.a = 0x40}, 0, {.a = 0x40, .p = 0x33}, 0},
    {"CmpLessClearsCAndSetsN", {0xC9, 0x41}, {.a = 0x40, .p = 0x31}, 0, {.a = 0x40, .p = 0xB0}, 0},
    {"RorAccumulatorRotatesTheCarryIn", {0x6A}, {.a = 0x01, .p = 0x31}, 0,
     {.a = 0x80, .p = 0xB1}, 0},
    {"TxsSetsNoFlags", {0x9A}, {.x = 0x00}, 0, {.x = 0x00, .s = 0x00}, 0},
    {"TsxSetsNAndZ", {0xBA}, {.s = 0x80}, 0, {.x = 0x80, .p = 0xB0, .s = 0x80}, 0},
    // The stable undocumented ones.
    {"AncCopiesNIntoC", {0x0B, 0xFF}, {.a = 0x80}, 0, {.a = 0x80, .p = 0xB1}, 0},
    {"Anc2BClearsC", {0x2B, 0x7F}, {.a = 0xFF, .p = 0x31}, 0, {.a = 0x7F, .p = 0x30}, 0},
    {"AlrAndsThenShiftsRight", {0x4B, 0x03}, {.a = 0xFF}, 0, {.a = 0x01, .p = 0x31}, 0},
    {"ArrRotatesTheCarryInAndTakesCFromBit6", {0x6B, 0xFF}, {.a = 0xC0, .p = 0x31}, 0,
     {.a = 0xE0, .p = 0xB1}, 0},
    {"ArrSetsVWhenBits6And5Differ", {0x6B, 0xFF}, {.a = 0x80}, 0, {.a = 0x40, .p = 0x71}, 0},
    {"ArrBit5AloneSetsVButNotC", {0x6B, 0x40}, {.a = 0xFF}, 0, {.a = 0x20, .p = 0x70}, 0},
    {"ArrZeroClearsV", {0x6B, 0x00}, {.a = 0xFF, .p = 0x70}, 0, {.a = 0x00, .p = 0x32}, 0},
    {"SbxSubtractsFromAAndX", {0xCB, 0x02}, {.a = 0x0F, .x = 0xF3}, 0,
     {.a = 0x0F, .x = 0x01, .p = 0x31}, 0},
    {"SbxBelowZeroClearsC", {0xCB, 0x05}, {.a = 0x0F, .x = 0xF3, .p = 0x31}, 0,
     {.a = 0x0F, .x = 0xFE, .p = 0xB0}, 0},
    {"SbxIgnoresTheCarryIn", {0xCB, 0x03}, {.a = 0xFF, .x = 0x03}, 0,
     {.a = 0xFF, .x = 0x00, .p = 0x33}, 0},
    {"LaxLoadsAAndX", {0xA7, 0x80}, {}, 0x85, {.a = 0x85, .x = 0x85, .p = 0xB0}, 0x85},
    {"SaxStoresAAndXWithoutFlags", {0x87, 0x80}, {.a = 0xF0, .x = 0x3C, .p = 0x32}, 0xFF,
     {.a = 0xF0, .x = 0x3C, .p = 0x32}, 0x30},
    {"DcpDecrementsThenCompares", {0xC7, 0x80}, {.a = 0x10}, 0x11, {.a = 0x10, .p = 0x33}, 0x10},
    {"IscIncrementsThenSubtracts", {0xE7, 0x80}, {.a = 0x20, .p = 0x31}, 0x0F,
     {.a = 0x10, .p = 0x31}, 0x10},
    {"SloShiftsLeftThenOrs", {0x07, 0x80}, {.a = 0x01}, 0x81, {.a = 0x03, .p = 0x31}, 0x02},
    {"RlaRotatesLeftThenAnds", {0x27, 0x80}, {.a = 0xFF, .p = 0x31}, 0x81,
     {.a = 0x03, .p = 0x31}, 0x03},
    {"SreShiftsRightThenEors", {0x47, 0x80}, {.a = 0xFF}, 0x03, {.a = 0xFE, .p = 0xB1}, 0x01},
    {"RraRotatesRightThenAddsWithTheCarryShiftedOut", {0x67, 0x80}, {.a = 0x10}, 0x03,
     {.a = 0x12, .p = 0x30}, 0x01},
    // The unstable ones, as documented for the console's CPU.
    {"LasAndsMemoryWithSIntoASAndX", {0xBB, 0x80, 0x12}, {.s = 0xFD}, 0xF3,
     {.a = 0xF1, .x = 0xF1, .p = 0xB0, .s = 0xF1}, 0xF3},
    {"XaaAndsXAndTheOperandWithAOrMagic", {0x8B, 0xFF}, {.a = 0x00, .x = 0xFF}, 0,
     {.a = 0xEE, .x = 0xFF, .p = 0xB0}, 0},
    {"LxaLoadsTheOperandIntoAAndX", {0xAB, 0x5A}, {.a = 0x00}, 0, {.a = 0x5A, .x = 0x5A}, 0},
    {"TasSetsSToAAndXAndStoresItAndHighPlusOne", {0x9B, 0x80, 0x12}, {.a = 0xF3, .x = 0x3F}, 0,
     {.a = 0xF3, .x = 0x3F, .s = 0x33}, 0x13},
    {"ShaStoresAAndXAndHighPlusOne", {0x9F, 0x80, 0x12}, {.a = 0xF3, .x = 0x3F}, 0,
     {.a = 0xF3, .x = 0x3F}, 0x13},
    {"ShyStoresYAndHighPlusOne", {0x9C, 0x80, 0x12}, {.y = 0xFF}, 0, {.y = 0xFF}, 0x13},
};

void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

class Operations : public testing::TestWithParam<OperationCase> {};

TEST_P(Operations, GiveTheDocumentedResult)
{
    const OperationCase& c = GetParam();
    const uint16_t operand = c.code.size() == 3 ? ABSOLUTE : ZERO_PAGE;
    CycleCpuRig rig;
    rig.bus.memory[operand] = c.operand;
    for (size_t i = 0; i < c.code.size(); ++i) {
        rig.bus.memory[CycleCpuRig::START + i] = c.code[i];
    }
    rig.Set(c.before, CycleCpuRig::START);
    ASSERT_TRUE(rig.Step());
    EXPECT_EQ(rig.Registers(), c.after);
    EXPECT_EQ(rig.bus.memory[operand], c.stored);
}

INSTANTIATE_TEST_SUITE_P(Results, Operations, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<OperationCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
