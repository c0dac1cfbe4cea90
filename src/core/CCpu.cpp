#include "core/CCpu.h"

#include "core/COpcodeTable.h"

namespace {

constexpr uint8_t FLAG_C = 0x01;
constexpr uint8_t FLAG_Z = 0x02;
constexpr uint8_t FLAG_I = 0x04;
constexpr uint8_t FLAG_D = 0x08;
constexpr uint8_t FLAG_B = 0x10;
constexpr uint8_t FLAG_V = 0x40;
constexpr uint8_t FLAG_N = 0x80;

constexpr int BIT_C = 0;
constexpr int BIT_Z = 1;
constexpr int BIT_V = 6;
constexpr int BIT_N = 7;

constexpr uint16_t NMI_VECTOR = 0xFFFA;
constexpr uint16_t RESET_VECTOR = 0xFFFC;
constexpr uint16_t BRK_VECTOR = 0xFFFE;
constexpr int32_t INTERRUPT_CYCLES = 7;
constexpr int32_t TAKEN_BRANCH_CYCLES = 2;

using M = AddressMode;

} // namespace

void CCpu::Reset()
{
    m_sp = 0x01FF;
    m_p = 0x20;
    m_a = 0;
    m_x = 0;
    m_y = 0;
    m_pc = m_pBus->Read16(RESET_VECTOR);
}

void CCpu::Nmi(int32_t& cycles)
{
    cycles += INTERRUPT_CYCLES;
    PushWord(m_pc);
    Push(m_p);
    m_pc = m_pBus->Read16(NMI_VECTOR);
}

void CCpu::SetRegisters(uint8_t a, uint8_t x, uint8_t y, uint8_t p, uint16_t sp, uint16_t pc)
{
    m_a = a;
    m_x = x;
    m_y = y;
    m_p = p;
    m_sp = sp;
    m_pc = pc;
}

void CCpu::Push(uint8_t value)
{
    m_pBus->Write(m_sp, value);
    --m_sp;
}

void CCpu::PushWord(uint16_t value)
{
    Push(static_cast<uint8_t>(value >> 8));
    Push(static_cast<uint8_t>(value));
}

uint8_t CCpu::Pull()
{
    ++m_sp;
    return m_pBus->Read(m_sp);
}

void CCpu::SetFlag(uint8_t mask, bool set)
{
    m_p = static_cast<uint8_t>(set ? (m_p | mask) : (m_p & ~mask));
}

void CCpu::SetNZ(uint8_t value)
{
    m_p = static_cast<uint8_t>((m_p & ~(FLAG_N | FLAG_Z)) | (value & FLAG_N)
                               | (value == 0 ? FLAG_Z : 0));
}

template <AddressMode MODE>
uint16_t CCpu::Address(uint16_t operand)
{
    CMemoryBus& bus = *m_pBus;
    if constexpr (MODE == M::Immediate) {
        return operand;
    } else if constexpr (MODE == M::ZeroPage) {
        return bus.Read(operand);
    } else if constexpr (MODE == M::ZeroPageX) {
        return static_cast<uint8_t>(bus.Read(operand) + m_x);
    } else if constexpr (MODE == M::ZeroPageY) {
        return static_cast<uint8_t>(bus.Read(operand) + m_y);
    } else if constexpr (MODE == M::Absolute) {
        return bus.Read16(operand);
    } else if constexpr (MODE == M::AbsoluteX) {
        return static_cast<uint16_t>(bus.Read16(operand) + m_x);
    } else if constexpr (MODE == M::AbsoluteY) {
        return static_cast<uint16_t>(bus.Read16(operand) + m_y);
    } else if constexpr (MODE == M::IndirectX) {
        // The index wraps within page 0; the pointer's high byte does not.
        return bus.Read16(static_cast<uint8_t>(bus.Read(operand) + m_x));
    } else if constexpr (MODE == M::IndirectY) {
        return static_cast<uint16_t>(bus.Read16(bus.Read(operand)) + m_y);
    } else if constexpr (MODE == M::Indirect) {
        return bus.Read16(bus.Read16(operand));
    } else {
        // Implied, accumulator and relative opcodes never ask for a memory operand; their
        // handlers still compile every case of Perform.
        return operand;
    }
}

template <AddressMode MODE>
uint8_t CCpu::Fetch(uint16_t operand)
{
    return m_pBus->Read(Address<MODE>(operand));
}

template <AddressMode MODE>
void CCpu::Store(uint16_t operand, uint8_t value)
{
    m_pBus->Write(Address<MODE>(operand), value);
}

template <AddressMode MODE, uint8_t (CCpu::*OPERATION)(uint8_t)>
void CCpu::Modify(uint16_t operand)
{
    if constexpr (MODE == M::Accumulator) {
        m_a = (this->*OPERATION)(m_a);
        return;
    }
    const uint16_t address = Address<MODE>(operand);
    const uint8_t result = (this->*OPERATION)(m_pBus->Read(address));
    m_pBus->Write(address, result);
}

void CCpu::Assign(uint8_t& reg, uint8_t value)
{
    reg = value;
    SetNZ(value);
}

void CCpu::Adc(uint8_t operand)
{
    const unsigned sum = m_a + operand + (m_p & FLAG_C);
    const uint8_t result = static_cast<uint8_t>(sum);
    SetFlag(FLAG_C, sum > 0xFF);
    SetFlag(FLAG_V, (~(m_a ^ operand) & (m_a ^ result) & 0x80) != 0);
    Assign(m_a, result);
}

void CCpu::Compare(uint8_t operand, uint8_t reg)
{
    SetFlag(FLAG_C, reg >= operand);
    SetNZ(static_cast<uint8_t>(reg - operand));
}

void CCpu::Bit(uint8_t operand)
{
    m_p = static_cast<uint8_t>((m_p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (operand & (FLAG_N | FLAG_V))
                               | ((m_a & operand) == 0 ? FLAG_Z : 0));
}

uint8_t CCpu::Asl(uint8_t value)
{
    SetFlag(FLAG_C, (value & 0x80) != 0);
    const uint8_t result = static_cast<uint8_t>(value << 1);
    SetNZ(result);
    return result;
}

uint8_t CCpu::Lsr(uint8_t value)
{
    SetFlag(FLAG_C, (value & 0x01) != 0);
    const uint8_t result = static_cast<uint8_t>(value >> 1);
    SetNZ(result);
    return result;
}

uint8_t CCpu::Rol(uint8_t value)
{
    const uint8_t result = static_cast<uint8_t>((value << 1) | (m_p & FLAG_C));
    SetFlag(FLAG_C, (value & 0x80) != 0);
    SetNZ(result);
    return result;
}

uint8_t CCpu::Ror(uint8_t value)
{
    const uint8_t result = static_cast<uint8_t>((value >> 1) | ((m_p & FLAG_C) << 7));
    SetFlag(FLAG_C, (value & 0x01) != 0);
    SetNZ(result);
    return result;
}

uint8_t CCpu::Inc(uint8_t value)
{
    const uint8_t result = static_cast<uint8_t>(value + 1);
    SetNZ(result);
    return result;
}

uint8_t CCpu::Dec(uint8_t value)
{
    const uint8_t result = static_cast<uint8_t>(value - 1);
    SetNZ(result);
    return result;
}

// PC already addresses the next instruction; the offset is read only when the branch is taken.
void CCpu::Branch(bool taken, uint16_t operand, int32_t& cycles)
{
    if (taken) {
        cycles += TAKEN_BRANCH_CYCLES;
        m_pc = static_cast<uint16_t>(m_pc + static_cast<int8_t>(m_pBus->Read(operand)));
    }
}

// Pushes the address of the JSR's last byte before reading the target.
void CCpu::Jsr(uint16_t operand)
{
    PushWord(static_cast<uint16_t>(operand + 1));
    m_pc = m_pBus->Read16(operand);
}

void CCpu::Rts()
{
    const uint8_t low = Pull();
    const uint8_t high = Pull();
    m_pc = static_cast<uint16_t>(((high << 8) | low) + 1);
}

void CCpu::Rti()
{
    m_p = Pull();
    const uint8_t low = Pull();
    const uint8_t high = Pull();
    m_pc = static_cast<uint16_t>((high << 8) | low);
}

// Pushes the BRK's address + 2, so an RTI resumes after the BRK and its padding byte. B and
// I are set in P after P has been pushed.
void CCpu::Brk(uint16_t operand)
{
    PushWord(static_cast<uint16_t>(operand + 1));
    Push(m_p);
    m_pc = m_pBus->Read16(BRK_VECTOR);
    m_p |= FLAG_B | FLAG_I;
}

bool CCpu::Execute(int32_t& cycles)
{
    return HANDLERS[m_opcode](*this, cycles);
}

// An undefined opcode changes nothing and reports false.
template <uint8_t OPCODE>
bool CCpu::Run(CCpu& cpu, int32_t& cycles)
{
    constexpr OpcodeInfo INFO = OPCODE_TABLE[OPCODE];
    if constexpr (INFO.cycles == 0) {
        return false;
    } else {
        cycles += INFO.cycles;
        const uint16_t operand = static_cast<uint16_t>(cpu.m_pc + 1);
        cpu.m_pc = static_cast<uint16_t>(cpu.m_pc + INFO.length);
        cpu.Perform<OPCODE>(operand, cycles);
        return true;
    }
}

template <std::size_t... OPCODES>
constexpr std::array<CCpu::Handler, 256> CCpu::MakeHandlers(std::index_sequence<OPCODES...>)
{
    return {&CCpu::Run<static_cast<uint8_t>(OPCODES)>...};
}

constinit const std::array<CCpu::Handler, 256> CCpu::HANDLERS =
    MakeHandlers(std::make_index_sequence<256>());

// Undefined opcodes never get here: Run turns them away.
template <uint8_t OPCODE>
void CCpu::Perform(uint16_t operand, int32_t& cycles)
{
    constexpr AddressMode MODE = OPCODE_TABLE[OPCODE].mode;
    switch (OPCODE) {
    case 0x09: case 0x05: case 0x15: case 0x0D: case 0x1D: case 0x19: case 0x01: case 0x11:
        Assign(m_a, m_a | Fetch<MODE>(operand)); // ORA
        break;
    case 0x29: case 0x25: case 0x35: case 0x2D: case 0x3D: case 0x39: case 0x21: case 0x31:
        Assign(m_a, m_a & Fetch<MODE>(operand)); // AND
        break;
    case 0x49: case 0x45: case 0x55: case 0x4D: case 0x5D: case 0x59: case 0x41: case 0x51:
        Assign(m_a, m_a ^ Fetch<MODE>(operand)); // EOR
        break;
    case 0x69: case 0x65: case 0x75: case 0x6D: case 0x7D: case 0x79: case 0x61: case 0x71:
        Adc(Fetch<MODE>(operand));
        break;
    case 0xE9: case 0xE5: case 0xF5: case 0xED: case 0xFD: case 0xF9: case 0xE1: case 0xF1:
        Adc(~Fetch<MODE>(operand)); // SBC is ADC of the inverted operand
        break;
    case 0xC9: case 0xC5: case 0xD5: case 0xCD: case 0xDD: case 0xD9: case 0xC1: case 0xD1:
        Compare(Fetch<MODE>(operand), m_a); // CMP
        break;
    case 0xA9: case 0xA5: case 0xB5: case 0xAD: case 0xBD: case 0xB9: case 0xA1: case 0xB1:
        Assign(m_a, Fetch<MODE>(operand)); // LDA
        break;
    case 0x85: case 0x95: case 0x8D: case 0x9D: case 0x99: case 0x81: case 0x91:
        Store<MODE>(operand, m_a); // STA
        break;

    case 0x0A: case 0x06: case 0x16: case 0x0E: case 0x1E: Modify<MODE, &CCpu::Asl>(operand); break;
    case 0x2A: case 0x26: case 0x36: case 0x2E: case 0x3E: Modify<MODE, &CCpu::Rol>(operand); break;
    case 0x4A: case 0x46: case 0x56: case 0x4E: case 0x5E: Modify<MODE, &CCpu::Lsr>(operand); break;
    case 0x6A: case 0x66: case 0x76: case 0x6E: case 0x7E: Modify<MODE, &CCpu::Ror>(operand); break;
    case 0xC6: case 0xD6: case 0xCE: case 0xDE: Modify<MODE, &CCpu::Dec>(operand); break;
    case 0xE6: case 0xF6: case 0xEE: case 0xFE: Modify<MODE, &CCpu::Inc>(operand); break;

    case 0xA2: case 0xA6: case 0xB6: case 0xAE: case 0xBE: Assign(m_x, Fetch<MODE>(operand)); break;
    case 0xA0: case 0xA4: case 0xB4: case 0xAC: case 0xBC: Assign(m_y, Fetch<MODE>(operand)); break;
    case 0x86: case 0x96: case 0x8E: Store<MODE>(operand, m_x); break;
    case 0x84: case 0x94: case 0x8C: Store<MODE>(operand, m_y); break;
    case 0xE0: case 0xE4: case 0xEC: Compare(Fetch<MODE>(operand), m_x); break;
    case 0xC0: case 0xC4: case 0xCC: Compare(Fetch<MODE>(operand), m_y); break;
    case 0x24: case 0x2C: Bit(Fetch<MODE>(operand)); break;

    case 0x10: Branch(!TestFlag(BIT_N), operand, cycles); break;
    case 0x30: Branch(TestFlag(BIT_N), operand, cycles); break;
    case 0x50: Branch(!TestFlag(BIT_V), operand, cycles); break;
    case 0x70: Branch(TestFlag(BIT_V), operand, cycles); break;
    case 0x90: Branch(!TestFlag(BIT_C), operand, cycles); break;
    case 0xB0: Branch(TestFlag(BIT_C), operand, cycles); break;
    case 0xD0: Branch(!TestFlag(BIT_Z), operand, cycles); break;
    case 0xF0: Branch(TestFlag(BIT_Z), operand, cycles); break;

    case 0x4C: case 0x6C: m_pc = Address<MODE>(operand); break; // JMP
    case 0x20: Jsr(operand); break;
    case 0x60: Rts(); break;
    case 0x40: Rti(); break;
    case 0x00: Brk(operand); break;
    case 0x48: Push(m_a); break;
    case 0x08: Push(m_p); break;
    case 0x68: Assign(m_a, Pull()); break;
    case 0x28: m_p = Pull(); break;

    case 0x18: SetFlag(FLAG_C, false); break;
    case 0x38: SetFlag(FLAG_C, true); break;
    case 0x58: SetFlag(FLAG_I, false); break;
    case 0x78: SetFlag(FLAG_I, true); break;
    case 0xB8: SetFlag(FLAG_V, false); break;
    case 0xD8: SetFlag(FLAG_D, false); break;
    case 0xF8: SetFlag(FLAG_D, true); break;
    case 0xAA: Assign(m_x, m_a); break;
    case 0x8A: Assign(m_a, m_x); break;
    case 0xA8: Assign(m_y, m_a); break;
    case 0x98: Assign(m_a, m_y); break;
    case 0xBA: Assign(m_x, static_cast<uint8_t>(m_sp)); break;
    case 0x9A: m_sp = static_cast<uint16_t>(0x0100 + m_x); break;
    case 0xE8: Assign(m_x, static_cast<uint8_t>(m_x + 1)); break;
    case 0xC8: Assign(m_y, static_cast<uint8_t>(m_y + 1)); break;
    case 0xCA: Assign(m_x, static_cast<uint8_t>(m_x - 1)); break;
    case 0x88: Assign(m_y, static_cast<uint8_t>(m_y - 1)); break;
    case 0xEA: // NOP
    default: break;
    }
}
