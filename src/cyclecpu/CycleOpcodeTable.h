#pragma once
#include <array>
#include <cstdint>

// The NMOS 6502's 256 opcodes as the cycle-exact CPU runs them: each opcode's operation and
// addressing mode. The operation decides how the CPU uses the addressed byte (read it, write
// it, read-modify-write it, or a sequence of its own), the mode which accesses find it.
namespace cycle_opcodes {

enum class Mode : uint8_t {
    Implied,     // a dummy read of the byte after the opcode
    Accumulator, // the same dummy read; the operation works on A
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

enum class Operation : uint8_t {
    // Reads of an operand (implied ones read the byte after the opcode and ignore it).
    ORA, AND, EOR, ADC, SBC, CMP, CPX, CPY, BIT, LDA, LDX, LDY, NOP,
    CLC, SEC, CLI, SEI, CLV, CLD, SED,
    TAX, TXA, TAY, TYA, TSX, TXS, INX, INY, DEX, DEY,
    LAX, ANC, ALR, ARR, XAA, LXA, SBX, LAS,
    // Writes.
    STA, STX, STY, SAX, SHA, SHX, SHY, TAS,
    // Read-modify-writes.
    ASL, LSR, ROL, ROR, INC, DEC, SLO, RLA, SRE, RRA, DCP, ISC,
    // Sequences of their own.
    BPL, BMI, BVC, BVS, BCC, BCS, BNE, BEQ,
    JMP, JSR, RTS, RTI, BRK, PHA, PHP, PLA, PLP, JAM,
};

// How an operation uses the byte its mode addresses; this decides the dummy accesses.
enum class Access : uint8_t { Read, Write, Modify, Sequence };

constexpr Access AccessOf(Operation operation)
{
    if (operation < Operation::STA) {
        return Access::Read;
    }
    if (operation < Operation::ASL) {
        return Access::Write;
    }
    return operation < Operation::BPL ? Access::Modify : Access::Sequence;
}

struct Opcode {
    Operation operation;
    Mode mode;
};

namespace grid {
using O = Operation;
using M = Mode;
constexpr M IMP = M::Implied, ACC = M::Accumulator, IMM = M::Immediate, ZPG = M::ZeroPage,
            ZPX = M::ZeroPageX, ZPY = M::ZeroPageY, ABS = M::Absolute, ABX = M::AbsoluteX,
            ABY = M::AbsoluteY, INX = M::IndirectX, INY = M::IndirectY, IND = M::Indirect,
            REL = M::Relative;

// Row n holds opcodes $n0-$nF.
constexpr Operation OPERATIONS[256] = {
    O::BRK, O::ORA, O::JAM, O::SLO, O::NOP, O::ORA, O::ASL, O::SLO,
    O::PHP, O::ORA, O::ASL, O::ANC, O::NOP, O::ORA, O::ASL, O::SLO,
    O::BPL, O::ORA, O::JAM, O::SLO, O::NOP, O::ORA, O::ASL, O::SLO,
    O::CLC, O::ORA, O::NOP, O::SLO, O::NOP, O::ORA, O::ASL, O::SLO,
    O::JSR, O::AND, O::JAM, O::RLA, O::BIT, O::AND, O::ROL, O::RLA,
    O::PLP, O::AND, O::ROL, O::ANC, O::BIT, O::AND, O::ROL, O::RLA,
    O::BMI, O::AND, O::JAM, O::RLA, O::NOP, O::AND, O::ROL, O::RLA,
    O::SEC, O::AND, O::NOP, O::RLA, O::NOP, O::AND, O::ROL, O::RLA,
    O::RTI, O::EOR, O::JAM, O::SRE, O::NOP, O::EOR, O::LSR, O::SRE,
    O::PHA, O::EOR, O::LSR, O::ALR, O::JMP, O::EOR, O::LSR, O::SRE,
    O::BVC, O::EOR, O::JAM, O::SRE, O::NOP, O::EOR, O::LSR, O::SRE,
    O::CLI, O::EOR, O::NOP, O::SRE, O::NOP, O::EOR, O::LSR, O::SRE,
    O::RTS, O::ADC, O::JAM, O::RRA, O::NOP, O::ADC, O::ROR, O::RRA,
    O::PLA, O::ADC, O::ROR, O::ARR, O::JMP, O::ADC, O::ROR, O::RRA,
    O::BVS, O::ADC, O::JAM, O::RRA, O::NOP, O::ADC, O::ROR, O::RRA,
    O::SEI, O::ADC, O::NOP, O::RRA, O::NOP, O::ADC, O::ROR, O::RRA,
    O::NOP, O::STA, O::NOP, O::SAX, O::STY, O::STA, O::STX, O::SAX,
    O::DEY, O::NOP, O::TXA, O::XAA, O::STY, O::STA, O::STX, O::SAX,
    O::BCC, O::STA, O::JAM, O::SHA, O::STY, O::STA, O::STX, O::SAX,
    O::TYA, O::STA, O::TXS, O::TAS, O::SHY, O::STA, O::SHX, O::SHA,
    O::LDY, O::LDA, O::LDX, O::LAX, O::LDY, O::LDA, O::LDX, O::LAX,
    O::TAY, O::LDA, O::TAX, O::LXA, O::LDY, O::LDA, O::LDX, O::LAX,
    O::BCS, O::LDA, O::JAM, O::LAX, O::LDY, O::LDA, O::LDX, O::LAX,
    O::CLV, O::LDA, O::TSX, O::LAS, O::LDY, O::LDA, O::LDX, O::LAX,
    O::CPY, O::CMP, O::NOP, O::DCP, O::CPY, O::CMP, O::DEC, O::DCP,
    O::INY, O::CMP, O::DEX, O::SBX, O::CPY, O::CMP, O::DEC, O::DCP,
    O::BNE, O::CMP, O::JAM, O::DCP, O::NOP, O::CMP, O::DEC, O::DCP,
    O::CLD, O::CMP, O::NOP, O::DCP, O::NOP, O::CMP, O::DEC, O::DCP,
    O::CPX, O::SBC, O::NOP, O::ISC, O::CPX, O::SBC, O::INC, O::ISC,
    O::INX, O::SBC, O::NOP, O::SBC, O::CPX, O::SBC, O::INC, O::ISC,
    O::BEQ, O::SBC, O::JAM, O::ISC, O::NOP, O::SBC, O::INC, O::ISC,
    O::SED, O::SBC, O::NOP, O::ISC, O::NOP, O::SBC, O::INC, O::ISC,
};

constexpr Mode MODES[256] = {
    IMP, INX, IMP, INX, ZPG, ZPG, ZPG, ZPG, IMP, IMM, ACC, IMM, ABS, ABS, ABS, ABS, // $0x
    REL, INY, IMP, INY, ZPX, ZPX, ZPX, ZPX, IMP, ABY, IMP, ABY, ABX, ABX, ABX, ABX, // $1x
    ABS, INX, IMP, INX, ZPG, ZPG, ZPG, ZPG, IMP, IMM, ACC, IMM, ABS, ABS, ABS, ABS, // $2x
    REL, INY, IMP, INY, ZPX, ZPX, ZPX, ZPX, IMP, ABY, IMP, ABY, ABX, ABX, ABX, ABX, // $3x
    IMP, INX, IMP, INX, ZPG, ZPG, ZPG, ZPG, IMP, IMM, ACC, IMM, ABS, ABS, ABS, ABS, // $4x
    REL, INY, IMP, INY, ZPX, ZPX, ZPX, ZPX, IMP, ABY, IMP, ABY, ABX, ABX, ABX, ABX, // $5x
    IMP, INX, IMP, INX, ZPG, ZPG, ZPG, ZPG, IMP, IMM, ACC, IMM, IND, ABS, ABS, ABS, // $6x
    REL, INY, IMP, INY, ZPX, ZPX, ZPX, ZPX, IMP, ABY, IMP, ABY, ABX, ABX, ABX, ABX, // $7x
    IMM, INX, IMM, INX, ZPG, ZPG, ZPG, ZPG, IMP, IMM, IMP, IMM, ABS, ABS, ABS, ABS, // $8x
    REL, INY, IMP, INY, ZPX, ZPX, ZPY, ZPY, IMP, ABY, IMP, ABY, ABX, ABX, ABY, ABY, // $9x
    IMM, INX, IMM, INX, ZPG, ZPG, ZPG, ZPG, IMP, IMM, IMP, IMM, ABS, ABS, ABS, ABS, // $Ax
    REL, INY, IMP, INY, ZPX, ZPX, ZPY, ZPY, IMP, ABY, IMP, ABY, ABX, ABX, ABY, ABY, // $Bx
    IMM, INX, IMM, INX, ZPG, ZPG, ZPG, ZPG, IMP, IMM, IMP, IMM, ABS, ABS, ABS, ABS, // $Cx
    REL, INY, IMP, INY, ZPX, ZPX, ZPX, ZPX, IMP, ABY, IMP, ABY, ABX, ABX, ABX, ABX, // $Dx
    IMM, INX, IMM, INX, ZPG, ZPG, ZPG, ZPG, IMP, IMM, IMP, IMM, ABS, ABS, ABS, ABS, // $Ex
    REL, INY, IMP, INY, ZPX, ZPX, ZPX, ZPX, IMP, ABY, IMP, ABY, ABX, ABX, ABX, ABX, // $Fx
};

constexpr std::array<Opcode, 256> Build()
{
    std::array<Opcode, 256> table{};
    for (int opcode = 0; opcode < 256; ++opcode) {
        table[opcode] = {OPERATIONS[opcode], MODES[opcode]};
    }
    return table;
}

constexpr int Count(const std::array<Opcode, 256>& table, Operation operation)
{
    int count = 0;
    for (const Opcode& opcode : table) {
        count += opcode.operation == operation ? 1 : 0;
    }
    return count;
}

// Every mode fits its operation: a write or read-modify-write has a memory operand, a sequence
// of its own takes the mode its sequence expects.
constexpr bool ModeFits(Opcode opcode)
{
    const Access access = AccessOf(opcode.operation);
    const bool memory = opcode.mode >= M::ZeroPage && opcode.mode <= M::IndirectY;
    switch (access) {
    case Access::Read: return memory || opcode.mode == M::Implied || opcode.mode == M::Immediate;
    case Access::Write: return memory;
    case Access::Modify: return memory || opcode.mode == M::Accumulator;
    case Access::Sequence: break;
    }
    if (opcode.operation <= O::BEQ) {
        return opcode.mode == M::Relative;
    }
    if (opcode.operation == O::JMP) {
        return opcode.mode == M::Absolute || opcode.mode == M::Indirect;
    }
    return opcode.mode == (opcode.operation == O::JSR ? M::Absolute : M::Implied);
}

constexpr bool ModesFit(const std::array<Opcode, 256>& table)
{
    for (const Opcode& opcode : table) {
        if (!ModeFits(opcode)) {
            return false;
        }
    }
    return true;
}

} // namespace grid

inline constexpr std::array<Opcode, 256> TABLE = grid::Build();
static_assert(grid::ModesFit(TABLE));
static_assert(grid::Count(TABLE, Operation::JAM) == 12);
static_assert(grid::Count(TABLE, Operation::NOP) == 28); // $EA and the 27 undocumented forms

} // namespace cycle_opcodes
