#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// How an instruction finds its operand.
enum class AddressMode : uint8_t {
    Implied,
    Accumulator,
    Immediate,
    ZeroPage,
    ZeroPageX,
    ZeroPageY,
    Absolute,
    AbsoluteX,
    AbsoluteY,
    IndirectX,
    IndirectY,
    Indirect,
    Relative,
};

// Cycles an opcode adds, bytes it occupies and how it finds its operand; cycles 0 marks an
// undefined opcode.
struct OpcodeInfo {
    uint8_t cycles = 0;
    uint8_t length = 0;
    AddressMode mode = AddressMode::Implied;
};

namespace opcode_table {

constexpr uint8_t LengthOf(AddressMode mode)
{
    switch (mode) {
    case AddressMode::Implied:
    case AddressMode::Accumulator:
        return 1;
    case AddressMode::Absolute:
    case AddressMode::AbsoluteX:
    case AddressMode::AbsoluteY:
    case AddressMode::Indirect:
        return 3;
    default:
        return 2;
    }
}

struct Entry {
    uint8_t opcode;
    AddressMode mode;
    uint8_t cycles;
};

using M = AddressMode;
constexpr int NONE = -1;

// ORA, AND, EOR, ADC, STA, LDA, CMP, SBC: one cycle count per addressing mode.
constexpr M GROUP1_MODES[] = {M::Immediate, M::ZeroPage,  M::ZeroPageX, M::Absolute,
                              M::AbsoluteX, M::AbsoluteY, M::IndirectX, M::IndirectY};
constexpr uint8_t GROUP1_CYCLES[] = {2, 3, 4, 4, 4, 4, 6, 5};
constexpr int GROUP1[][8] = {
    {0x09, 0x05, 0x15, 0x0D, 0x1D, 0x19, 0x01, 0x11}, // ORA
    {0x29, 0x25, 0x35, 0x2D, 0x3D, 0x39, 0x21, 0x31}, // AND
    {0x49, 0x45, 0x55, 0x4D, 0x5D, 0x59, 0x41, 0x51}, // EOR
    {0x69, 0x65, 0x75, 0x6D, 0x7D, 0x79, 0x61, 0x71}, // ADC
    {NONE, 0x85, 0x95, 0x8D, 0x9D, 0x99, 0x81, 0x91}, // STA
    {0xA9, 0xA5, 0xB5, 0xAD, 0xBD, 0xB9, 0xA1, 0xB1}, // LDA
    {0xC9, 0xC5, 0xD5, 0xCD, 0xDD, 0xD9, 0xC1, 0xD1}, // CMP
    {0xE9, 0xE5, 0xF5, 0xED, 0xFD, 0xF9, 0xE1, 0xF1}, // SBC
};

// ASL, ROL, LSR, ROR, DEC, INC.
constexpr M GROUP2_MODES[] = {M::Accumulator, M::ZeroPage, M::ZeroPageX, M::Absolute,
                              M::AbsoluteX};
constexpr uint8_t GROUP2_CYCLES[] = {2, 5, 6, 6, 7};
constexpr int GROUP2[][5] = {
    {0x0A, 0x06, 0x16, 0x0E, 0x1E}, // ASL
    {0x2A, 0x26, 0x36, 0x2E, 0x3E}, // ROL
    {0x4A, 0x46, 0x56, 0x4E, 0x5E}, // LSR
    {0x6A, 0x66, 0x76, 0x6E, 0x7E}, // ROR
    {NONE, 0xC6, 0xD6, 0xCE, 0xDE}, // DEC
    {NONE, 0xE6, 0xF6, 0xEE, 0xFE}, // INC
};

// X and Y register instructions, BIT, branches, jumps, the stack and the one-byte group.
constexpr Entry OTHERS[] = {
    {0xA2, M::Immediate, 4}, {0xA6, M::ZeroPage, 3},  {0xB6, M::ZeroPageY, 4}, // LDX
    {0xAE, M::Absolute, 4},  {0xBE, M::AbsoluteY, 4},
    {0xA0, M::Immediate, 2}, {0xA4, M::ZeroPage, 3},  {0xB4, M::ZeroPageX, 4}, // LDY
    {0xAC, M::Absolute, 4},  {0xBC, M::AbsoluteX, 4},
    {0x86, M::ZeroPage, 3},  {0x96, M::ZeroPageY, 4}, {0x8E, M::Absolute, 4},  // STX
    {0x84, M::ZeroPage, 3},  {0x94, M::ZeroPageX, 4}, {0x8C, M::Absolute, 4},  // STY
    {0xE0, M::Immediate, 2}, {0xE4, M::ZeroPage, 3},  {0xEC, M::Absolute, 4},  // CPX
    {0xC0, M::Immediate, 2}, {0xC4, M::ZeroPage, 3},  {0xCC, M::Absolute, 4},  // CPY
    {0x24, M::ZeroPage, 3},  {0x2C, M::Absolute, 4},                           // BIT
    {0x10, M::Relative, 2},  {0x30, M::Relative, 2},  {0x50, M::Relative, 2},  // branches
    {0x70, M::Relative, 2},  {0x90, M::Relative, 2},  {0xB0, M::Relative, 2},
    {0xD0, M::Relative, 2},  {0xF0, M::Relative, 2},
    {0x4C, M::Absolute, 3},  {0x6C, M::Indirect, 5},  {0x20, M::Absolute, 6},  // JMP, JSR
    {0x60, M::Implied, 6},   {0x40, M::Implied, 6},   {0x00, M::Implied, 7},   // RTS RTI BRK
    {0x48, M::Implied, 3},   {0x08, M::Implied, 3},   {0x68, M::Implied, 4},   // PHA PHP PLA
    {0x28, M::Implied, 4},                                                     // PLP
    {0x18, M::Implied, 2},   {0x38, M::Implied, 2},   {0x58, M::Implied, 2},   // CLC SEC CLI
    {0x78, M::Implied, 2},   {0xB8, M::Implied, 2},   {0xD8, M::Implied, 2},   // SEI CLV CLD
    {0xF8, M::Implied, 2},   {0xAA, M::Implied, 2},   {0x8A, M::Implied, 2},   // SED TAX TXA
    {0xA8, M::Implied, 2},   {0x98, M::Implied, 2},   {0xBA, M::Implied, 2},   // TAY TYA TSX
    {0x9A, M::Implied, 2},   {0xE8, M::Implied, 2},   {0xC8, M::Implied, 2},   // TXS INX INY
    {0xCA, M::Implied, 2},   {0x88, M::Implied, 2},   {0xEA, M::Implied, 2},   // DEX DEY NOP
};

template <std::size_t ROWS, std::size_t COLUMNS>
constexpr void AddGroup(std::array<OpcodeInfo, 256>& table, const int (&rows)[ROWS][COLUMNS],
                        const M (&modes)[COLUMNS], const uint8_t (&cycles)[COLUMNS])
{
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < COLUMNS; ++column) {
            if (row[column] != NONE) {
                table[row[column]] = {cycles[column], LengthOf(modes[column]), modes[column]};
            }
        }
    }
}

constexpr std::array<OpcodeInfo, 256> Build()
{
    std::array<OpcodeInfo, 256> table{};
    AddGroup(table, GROUP1, GROUP1_MODES, GROUP1_CYCLES);
    AddGroup(table, GROUP2, GROUP2_MODES, GROUP2_CYCLES);
    for (const Entry& entry : OTHERS) {
        table[entry.opcode] = {entry.cycles, LengthOf(entry.mode), entry.mode};
    }
    return table;
}

constexpr int CountDefined(const std::array<OpcodeInfo, 256>& table)
{
    int count = 0;
    for (const OpcodeInfo& info : table) {
        count += info.cycles != 0 ? 1 : 0;
    }
    return count;
}

} // namespace opcode_table

// The cycle count, length and addressing mode of every opcode byte.
inline constexpr std::array<OpcodeInfo, 256> OPCODE_TABLE = opcode_table::Build();
static_assert(opcode_table::CountDefined(OPCODE_TABLE) == 151);
