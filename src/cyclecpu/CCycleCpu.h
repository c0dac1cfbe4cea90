#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "cyclecpu/CycleCpuRegisters.h"
#include "cyclecpu/CycleOpcodeTable.h"

class CStateReader;
class CStateWriter;

// The console's NMOS 6502 (no decimal arithmetic), cycle by cycle: every cycle is one bus
// access, dummy reads and writes included, in the order the chip makes them. The bus provides
//   uint8_t Read(uint16_t address), void Write(uint16_t address, uint8_t value)
//       each exactly one CPU cycle; the bus advances its clock inside them,
//   bool NmiLine(), bool IrqLine()
//       the interrupt inputs, true while asserted,
//   bool LastReadHalted()
//       true right after a read that a DMA held back (RDY low), the DMA's cycles before it.
// After every access the CPU samples NMI for its edge detector. Before the last cycle of each
// instruction it polls: a latched NMI edge, or IRQ asserted with I clear, makes the next step
// the interrupt sequence. The CPU never counts time; the bus's accesses are its clock.
template <class TBus>
class CCycleCpu {
public:
    // A CPU is copied whole (a staged save state) and keeps pointing at the same bus.
    explicit CCycleCpu(TBus& bus) : m_pBus(&bus) {}

    // Power-on: A, X, Y and S zero, I set, then the reset sequence (which leaves S at $FD).
    void PowerOn();
    // The console's Reset button: the reset sequence with the registers kept (S drops by 3).
    void Reset();
    // Runs one instruction, or the interrupt sequence when one is due. False when the CPU is
    // jammed: it then makes no bus access, and Opcode() and PC() name the JAM opcode.
    bool Step();

    uint8_t A() const { return m_regs.a; }
    uint8_t X() const { return m_regs.x; }
    uint8_t Y() const { return m_regs.y; }
    uint8_t P() const { return m_regs.p; }
    uint16_t SP() const { return static_cast<uint16_t>(STACK | m_regs.s); }
    uint16_t PC() const { return m_regs.pc; }
    uint8_t Opcode() const { return m_regs.opcode; }
    // The next step serves an interrupt instead of running the instruction at PC.
    bool InterruptDue() const { return m_regs.interruptDue; }
    // Register access for test harnesses and automated entry points; SP's low byte is used.
    void SetRegisters(uint8_t a, uint8_t x, uint8_t y, uint8_t p, uint16_t sp, uint16_t pc);

    void SaveState(CStateWriter& writer) const { m_regs.Save(writer); }
    // Leaves the CPU as it was when the state is refused.
    bool LoadState(CStateReader& reader);

private:
    using Mode = cycle_opcodes::Mode;
    using Operation = cycle_opcodes::Operation;
    using Access = cycle_opcodes::Access;

    static constexpr uint16_t STACK = 0x0100;
    static constexpr uint16_t NMI_VECTOR = 0xFFFA;
    static constexpr uint16_t RESET_VECTOR = 0xFFFC;
    static constexpr uint16_t IRQ_VECTOR = 0xFFFE;
    // The constants that XAA and LXA OR into A before their AND vary between chips (and with
    // temperature); these are the values commonly documented for them.
    static constexpr uint8_t XAA_MAGIC = 0xEE;
    static constexpr uint8_t LXA_MAGIC = 0xFF;

    // One handler per opcode byte, its operation and mode fixed when it is compiled.
    using Handler = void (*)(CCycleCpu& cpu);
    template <uint8_t OPCODE>
    static void Run(CCycleCpu& cpu);
    template <std::size_t... OPCODES>
    static constexpr std::array<Handler, 256> MakeHandlers(std::index_sequence<OPCODES...>)
    {
        return {&CCycleCpu::Run<static_cast<uint8_t>(OPCODES)>...};
    }
    static constexpr std::array<Handler, 256> HANDLERS =
        MakeHandlers(std::make_index_sequence<256>());

    // One cycle each; both sample NMI after the access.
    uint8_t Read(uint16_t address);
    void Write(uint16_t address, uint8_t value);
    void SampleNmi();
    // The decision for the next step, taken before an instruction's last cycle.
    void Poll() { m_regs.interruptDue = InterruptPending(); }
    bool InterruptPending() const;
    uint8_t ReadLast(uint16_t address);
    void WriteLast(uint16_t address, uint8_t value);

    uint8_t FetchOperand() { return Read(m_regs.pc++); }
    uint16_t FetchWord();
    uint16_t Stack() const { return static_cast<uint16_t>(STACK | m_regs.s); }
    void Push(uint8_t value);
    uint8_t Pull();

    // The address of a memory operand after the accesses the mode makes before the data
    // access. An indexed address that crosses a page is first read with the unfixed high byte;
    // stores and read-modify-writes (FIXED_ALWAYS) make that read on every page.
    template <Mode MODE, bool FIXED_ALWAYS>
    uint16_t Address();
    template <bool FIXED_ALWAYS>
    uint16_t Indexed(uint16_t base, uint8_t index);

    template <Operation OPERATION, Mode MODE>
    void ReadOperand();
    template <Operation OPERATION, Mode MODE>
    void WriteOperand();
    template <Operation OPERATION, Mode MODE>
    void ModifyOperand();
    template <Operation OPERATION>
    void Sequence();

    template <Operation OPERATION>
    void Apply(uint8_t value);
    template <Operation OPERATION>
    uint8_t Source() const;
    // SHA, SHX, SHY and TAS store their value ANDed with the base address's high byte + 1;
    // when indexing crosses a page, that value replaces the address's high byte. A DMA that
    // held the read before the write takes the high byte out of the AND.
    void StoreUnstable(uint16_t address, uint8_t index, uint8_t value);
    template <Operation OPERATION>
    uint8_t Modify(uint8_t value);

    void SetFlag(uint8_t flag, bool set);
    void SetNZ(uint8_t value);
    void Assign(uint8_t& reg, uint8_t value);
    void Adc(uint8_t operand);
    void Compare(uint8_t reg, uint8_t operand);
    uint8_t Asl(uint8_t value);
    uint8_t Lsr(uint8_t value);
    uint8_t Rol(uint8_t value);
    uint8_t Ror(uint8_t value);

    template <uint8_t FLAG, bool SET>
    void Branch();
    template <Mode MODE>
    void Jump();
    // The shared end of BRK and the interrupt sequence: pushes PC and P (with B as given),
    // sets I and jumps through the vector. An NMI edge latched by now takes the NMI vector,
    // whatever started the sequence.
    void EnterInterrupt(uint8_t pushedB);
    void Interrupt();

    TBus* m_pBus;
    CycleCpuRegisters m_regs;
};

template <class TBus>
void CCycleCpu<TBus>::PowerOn()
{
    m_regs = CycleCpuRegisters{};
    Reset();
}

template <class TBus>
bool CCycleCpu<TBus>::Step()
{
    if (m_regs.jammed) {
        return false;
    }
    if (m_regs.interruptDue) {
        Interrupt();
        return true;
    }
    m_regs.opcode = FetchOperand();
    HANDLERS[m_regs.opcode](*this);
    return !m_regs.jammed;
}

template <class TBus>
void CCycleCpu<TBus>::SetRegisters(uint8_t a, uint8_t x, uint8_t y, uint8_t p, uint16_t sp,
                                   uint16_t pc)
{
    m_regs.a = a;
    m_regs.x = x;
    m_regs.y = y;
    m_regs.p = p | cycle_flags::FIXED;
    m_regs.s = static_cast<uint8_t>(sp);
    m_regs.pc = pc;
    m_regs.jammed = false;
}

template <class TBus>
bool CCycleCpu<TBus>::LoadState(CStateReader& reader)
{
    CycleCpuRegisters loaded;
    if (!loaded.Load(reader)) {
        return false;
    }
    m_regs = loaded;
    return true;
}

template <class TBus>
uint8_t CCycleCpu<TBus>::Read(uint16_t address)
{
    const uint8_t value = m_pBus->Read(address);
    SampleNmi();
    return value;
}

template <class TBus>
void CCycleCpu<TBus>::Write(uint16_t address, uint8_t value)
{
    m_pBus->Write(address, value);
    SampleNmi();
}

// The edge detector: NMI asserted now and not at the previous sample latches an edge, which
// stays until an interrupt sequence serves it, however briefly the line was held.
template <class TBus>
void CCycleCpu<TBus>::SampleNmi()
{
    const bool line = m_pBus->NmiLine();
    m_regs.nmiEdge |= line && !m_regs.nmiLine;
    m_regs.nmiLine = line;
}

// IRQ is a level, so sampling it here is the same as sampling it after every cycle.
template <class TBus>
bool CCycleCpu<TBus>::InterruptPending() const
{
    return m_regs.nmiEdge || (m_pBus->IrqLine() && (m_regs.p & cycle_flags::I) == 0);
}

template <class TBus>
uint8_t CCycleCpu<TBus>::ReadLast(uint16_t address)
{
    Poll();
    return Read(address);
}

template <class TBus>
void CCycleCpu<TBus>::WriteLast(uint16_t address, uint8_t value)
{
    Poll();
    Write(address, value);
}

template <class TBus>
uint16_t CCycleCpu<TBus>::FetchWord()
{
    const uint8_t low = FetchOperand();
    const uint8_t high = FetchOperand();
    return static_cast<uint16_t>(high << 8 | low);
}

template <class TBus>
void CCycleCpu<TBus>::Push(uint8_t value)
{
    Write(Stack(), value);
    --m_regs.s;
}

template <class TBus>
uint8_t CCycleCpu<TBus>::Pull()
{
    ++m_regs.s;
    return Read(Stack());
}

template <class TBus>
template <cycle_opcodes::Mode MODE, bool FIXED_ALWAYS>
uint16_t CCycleCpu<TBus>::Address()
{
    if constexpr (MODE == Mode::ZeroPage) {
        return FetchOperand();
    } else if constexpr (MODE == Mode::ZeroPageX || MODE == Mode::ZeroPageY) {
        const uint8_t base = FetchOperand();
        Read(base); // read while the index is added
        return static_cast<uint8_t>(base + (MODE == Mode::ZeroPageX ? m_regs.x : m_regs.y));
    } else if constexpr (MODE == Mode::Absolute) {
        return FetchWord();
    } else if constexpr (MODE == Mode::AbsoluteX) {
        return Indexed<FIXED_ALWAYS>(FetchWord(), m_regs.x);
    } else if constexpr (MODE == Mode::AbsoluteY) {
        return Indexed<FIXED_ALWAYS>(FetchWord(), m_regs.y);
    } else if constexpr (MODE == Mode::IndirectX) {
        uint8_t pointer = FetchOperand();
        Read(pointer); // read while X is added
        pointer = static_cast<uint8_t>(pointer + m_regs.x);
        const uint8_t low = Read(pointer);
        const uint8_t high = Read(static_cast<uint8_t>(pointer + 1));
        return static_cast<uint16_t>(high << 8 | low);
    } else {
        static_assert(MODE == Mode::IndirectY);
        const uint8_t pointer = FetchOperand();
        const uint8_t low = Read(pointer);
        const uint8_t high = Read(static_cast<uint8_t>(pointer + 1)); // the pointer wraps in page 0
        return Indexed<FIXED_ALWAYS>(static_cast<uint16_t>(high << 8 | low), m_regs.y);
    }
}

template <class TBus>
template <bool FIXED_ALWAYS>
uint16_t CCycleCpu<TBus>::Indexed(uint16_t base, uint8_t index)
{
    const uint16_t address = static_cast<uint16_t>(base + index);
    if (FIXED_ALWAYS || ((address ^ base) & 0xFF00) != 0) {
        Read(static_cast<uint16_t>((base & 0xFF00) | (address & 0x00FF)));
    }
    return address;
}

template <class TBus>
template <cycle_opcodes::Operation OPERATION, cycle_opcodes::Mode MODE>
void CCycleCpu<TBus>::ReadOperand()
{
    if constexpr (MODE == Mode::Implied) {
        ReadLast(m_regs.pc);
        Apply<OPERATION>(0);
    } else if constexpr (MODE == Mode::Immediate) {
        Apply<OPERATION>(ReadLast(m_regs.pc++));
    } else {
        const uint16_t address = Address<MODE, false>();
        Apply<OPERATION>(ReadLast(address));
    }
}

template <class TBus>
template <cycle_opcodes::Operation OPERATION, cycle_opcodes::Mode MODE>
void CCycleCpu<TBus>::WriteOperand()
{
    const uint16_t address = Address<MODE, true>();
    if constexpr (OPERATION == Operation::SHA || OPERATION == Operation::SHX
                  || OPERATION == Operation::SHY || OPERATION == Operation::TAS) {
        if constexpr (OPERATION == Operation::TAS) {
            m_regs.s = m_regs.a & m_regs.x;
        }
        StoreUnstable(address, MODE == Mode::AbsoluteX ? m_regs.x : m_regs.y, Source<OPERATION>());
    } else {
        WriteLast(address, Source<OPERATION>());
    }
}

template <class TBus>
void CCycleCpu<TBus>::StoreUnstable(uint16_t address, uint8_t index, uint8_t value)
{
    const uint8_t baseHigh = static_cast<uint8_t>((address - index) >> 8);
    const uint8_t stored =
        m_pBus->LastReadHalted() ? value : value & static_cast<uint8_t>(baseHigh + 1);
    if ((address >> 8) != baseHigh) {
        address = static_cast<uint16_t>(stored << 8 | (address & 0x00FF));
    }
    WriteLast(address, stored);
}

template <class TBus>
template <cycle_opcodes::Operation OPERATION, cycle_opcodes::Mode MODE>
void CCycleCpu<TBus>::ModifyOperand()
{
    if constexpr (MODE == Mode::Accumulator) {
        ReadLast(m_regs.pc);
        m_regs.a = Modify<OPERATION>(m_regs.a);
    } else {
        const uint16_t address = Address<MODE, true>();
        const uint8_t value = Read(address);
        Write(address, value); // the chip writes the unmodified value back while it modifies
        WriteLast(address, Modify<OPERATION>(value));
    }
}

template <class TBus>
template <cycle_opcodes::Operation OPERATION>
void CCycleCpu<TBus>::Apply(uint8_t value)
{
    namespace f = cycle_flags;
    using O = Operation;
    if constexpr (OPERATION == O::ORA) {
        Assign(m_regs.a, m_regs.a | value);
    } else if constexpr (OPERATION == O::AND) {
        Assign(m_regs.a, m_regs.a & value);
    } else if constexpr (OPERATION == O::EOR) {
        Assign(m_regs.a, m_regs.a ^ value);
    } else if constexpr (OPERATION == O::ADC) {
        Adc(value);
    } else if constexpr (OPERATION == O::SBC) {
        Adc(static_cast<uint8_t>(~value));
    } else if constexpr (OPERATION == O::CMP) {
        Compare(m_regs.a, value);
    } else if constexpr (OPERATION == O::CPX) {
        Compare(m_regs.x, value);
    } else if constexpr (OPERATION == O::CPY) {
        Compare(m_regs.y, value);
    } else if constexpr (OPERATION == O::BIT) {
        m_regs.p = static_cast<uint8_t>((m_regs.p & ~(f::N | f::V | f::Z)) | (value & (f::N | f::V))
                                     | ((m_regs.a & value) == 0 ? f::Z : 0));
    } else if constexpr (OPERATION == O::LDA) {
        Assign(m_regs.a, value);
    } else if constexpr (OPERATION == O::LDX) {
        Assign(m_regs.x, value);
    } else if constexpr (OPERATION == O::LDY) {
        Assign(m_regs.y, value);
    } else if constexpr (OPERATION == O::NOP) {
        // the operand was read, and is dropped
    } else if constexpr (OPERATION == O::CLC) {
        SetFlag(f::C, false);
    } else if constexpr (OPERATION == O::SEC) {
        SetFlag(f::C, true);
    } else if constexpr (OPERATION == O::CLI) {
        SetFlag(f::I, false);
    } else if constexpr (OPERATION == O::SEI) {
        SetFlag(f::I, true);
    } else if constexpr (OPERATION == O::CLV) {
        SetFlag(f::V, false);
    } else if constexpr (OPERATION == O::CLD) {
        SetFlag(f::D, false);
    } else if constexpr (OPERATION == O::SED) {
        SetFlag(f::D, true);
    } else if constexpr (OPERATION == O::TAX) {
        Assign(m_regs.x, m_regs.a);
    } else if constexpr (OPERATION == O::TXA) {
        Assign(m_regs.a, m_regs.x);
    } else if constexpr (OPERATION == O::TAY) {
        Assign(m_regs.y, m_regs.a);
    } else if constexpr (OPERATION == O::TYA) {
        Assign(m_regs.a, m_regs.y);
    } else if constexpr (OPERATION == O::TSX) {
        Assign(m_regs.x, m_regs.s);
    } else if constexpr (OPERATION == O::TXS) {
        m_regs.s = m_regs.x;
    } else if constexpr (OPERATION == O::INX) {
        Assign(m_regs.x, static_cast<uint8_t>(m_regs.x + 1));
    } else if constexpr (OPERATION == O::INY) {
        Assign(m_regs.y, static_cast<uint8_t>(m_regs.y + 1));
    } else if constexpr (OPERATION == O::DEX) {
        Assign(m_regs.x, static_cast<uint8_t>(m_regs.x - 1));
    } else if constexpr (OPERATION == O::DEY) {
        Assign(m_regs.y, static_cast<uint8_t>(m_regs.y - 1));
    } else if constexpr (OPERATION == O::LAX) {
        m_regs.x = value;
        Assign(m_regs.a, value);
    } else if constexpr (OPERATION == O::ANC) {
        Assign(m_regs.a, m_regs.a & value);
        SetFlag(f::C, (m_regs.a & 0x80) != 0);
    } else if constexpr (OPERATION == O::ALR) {
        m_regs.a = Lsr(m_regs.a & value);
    } else if constexpr (OPERATION == O::ARR) {
        // AND, then ROR A; C is bit 6 of the result, V bit 6 XOR bit 5.
        const uint8_t result =
            static_cast<uint8_t>(((m_regs.a & value) >> 1) | ((m_regs.p & f::C) << 7));
        Assign(m_regs.a, result);
        SetFlag(f::C, (result & 0x40) != 0);
        SetFlag(f::V, (((result >> 6) ^ (result >> 5)) & 1) != 0);
    } else if constexpr (OPERATION == O::XAA) {
        Assign(m_regs.a, (m_regs.a | XAA_MAGIC) & m_regs.x & value);
    } else if constexpr (OPERATION == O::LXA) {
        m_regs.x = (m_regs.a | LXA_MAGIC) & value;
        Assign(m_regs.a, m_regs.x);
    } else if constexpr (OPERATION == O::SBX) {
        // (A AND X) - operand into X, flags as CMP sets them; C is kept out of the subtraction.
        const uint8_t both = m_regs.a & m_regs.x;
        SetFlag(f::C, both >= value);
        Assign(m_regs.x, static_cast<uint8_t>(both - value));
    } else {
        static_assert(OPERATION == O::LAS);
        m_regs.s = value & m_regs.s;
        m_regs.x = m_regs.s;
        Assign(m_regs.a, m_regs.s);
    }
}

template <class TBus>
template <cycle_opcodes::Operation OPERATION>
uint8_t CCycleCpu<TBus>::Source() const
{
    using O = Operation;
    if constexpr (OPERATION == O::STA) {
        return m_regs.a;
    } else if constexpr (OPERATION == O::STX || OPERATION == O::SHX) {
        return m_regs.x;
    } else if constexpr (OPERATION == O::STY || OPERATION == O::SHY) {
        return m_regs.y;
    } else if constexpr (OPERATION == O::SAX || OPERATION == O::SHA) {
        return m_regs.a & m_regs.x;
    } else {
        static_assert(OPERATION == O::TAS);
        return m_regs.s;
    }
}

template <class TBus>
template <cycle_opcodes::Operation OPERATION>
uint8_t CCycleCpu<TBus>::Modify(uint8_t value)
{
    using O = Operation;
    if constexpr (OPERATION == O::ASL) {
        return Asl(value);
    } else if constexpr (OPERATION == O::LSR) {
        return Lsr(value);
    } else if constexpr (OPERATION == O::ROL) {
        return Rol(value);
    } else if constexpr (OPERATION == O::ROR) {
        return Ror(value);
    } else if constexpr (OPERATION == O::INC || OPERATION == O::ISC) {
        const uint8_t result = static_cast<uint8_t>(value + 1);
        SetNZ(result);
        if constexpr (OPERATION == O::ISC) {
            Apply<O::SBC>(result);
        }
        return result;
    } else if constexpr (OPERATION == O::DEC || OPERATION == O::DCP) {
        const uint8_t result = static_cast<uint8_t>(value - 1);
        SetNZ(result);
        if constexpr (OPERATION == O::DCP) {
            Compare(m_regs.a, result);
        }
        return result;
    } else {
        // The shift's result goes on to A through the paired operation.
        constexpr bool LEFT = OPERATION == O::SLO || OPERATION == O::RLA;
        constexpr bool ROTATE = OPERATION == O::RLA || OPERATION == O::RRA;
        const uint8_t result = LEFT ? (ROTATE ? Rol(value) : Asl(value))
                                    : (ROTATE ? Ror(value) : Lsr(value));
        if constexpr (OPERATION == O::SLO) {
            Apply<O::ORA>(result);
        } else if constexpr (OPERATION == O::RLA) {
            Apply<O::AND>(result);
        } else if constexpr (OPERATION == O::SRE) {
            Apply<O::EOR>(result);
        } else {
            static_assert(OPERATION == O::RRA);
            Apply<O::ADC>(result);
        }
        return result;
    }
}

template <class TBus>
void CCycleCpu<TBus>::SetFlag(uint8_t flag, bool set)
{
    m_regs.p = static_cast<uint8_t>(set ? (m_regs.p | flag) : (m_regs.p & ~flag));
}

template <class TBus>
void CCycleCpu<TBus>::SetNZ(uint8_t value)
{
    namespace f = cycle_flags;
    m_regs.p = static_cast<uint8_t>((m_regs.p & ~(f::N | f::Z)) | (value & f::N)
                                    | (value == 0 ? f::Z : 0));
}

template <class TBus>
void CCycleCpu<TBus>::Assign(uint8_t& reg, uint8_t value)
{
    reg = value;
    SetNZ(value);
}

// Binary only: D is kept in P but changes nothing.
template <class TBus>
void CCycleCpu<TBus>::Adc(uint8_t operand)
{
    const unsigned sum = m_regs.a + operand + (m_regs.p & cycle_flags::C);
    const uint8_t result = static_cast<uint8_t>(sum);
    SetFlag(cycle_flags::C, sum > 0xFF);
    SetFlag(cycle_flags::V, (~(m_regs.a ^ operand) & (m_regs.a ^ result) & 0x80) != 0);
    Assign(m_regs.a, result);
}

template <class TBus>
void CCycleCpu<TBus>::Compare(uint8_t reg, uint8_t operand)
{
    SetFlag(cycle_flags::C, reg >= operand);
    SetNZ(static_cast<uint8_t>(reg - operand));
}

template <class TBus>
uint8_t CCycleCpu<TBus>::Asl(uint8_t value)
{
    SetFlag(cycle_flags::C, (value & 0x80) != 0);
    const uint8_t result = static_cast<uint8_t>(value << 1);
    SetNZ(result);
    return result;
}

template <class TBus>
uint8_t CCycleCpu<TBus>::Lsr(uint8_t value)
{
    SetFlag(cycle_flags::C, (value & 0x01) != 0);
    const uint8_t result = static_cast<uint8_t>(value >> 1);
    SetNZ(result);
    return result;
}

template <class TBus>
uint8_t CCycleCpu<TBus>::Rol(uint8_t value)
{
    const uint8_t result = static_cast<uint8_t>((value << 1) | (m_regs.p & cycle_flags::C));
    SetFlag(cycle_flags::C, (value & 0x80) != 0);
    SetNZ(result);
    return result;
}

template <class TBus>
uint8_t CCycleCpu<TBus>::Ror(uint8_t value)
{
    const uint8_t result = static_cast<uint8_t>((value >> 1) | ((m_regs.p & cycle_flags::C) << 7));
    SetFlag(cycle_flags::C, (value & 0x01) != 0);
    SetNZ(result);
    return result;
}

// Interrupts are polled before the offset is read. A taken branch then reads the next opcode
// while it adds the offset; only when the target lies in another page does it poll again,
// before the read that fixes the high byte, and an interrupt the first poll found stays due
// even if its input has dropped since. So a taken branch within the page delays an interrupt
// that arrives during it by one instruction.
template <class TBus>
template <uint8_t FLAG, bool SET>
void CCycleCpu<TBus>::Branch()
{
    const int8_t offset = static_cast<int8_t>(ReadLast(m_regs.pc++));
    if (((m_regs.p & FLAG) != 0) != SET) {
        return;
    }
    Read(m_regs.pc);
    const uint16_t target = static_cast<uint16_t>(m_regs.pc + offset);
    if (((target ^ m_regs.pc) & 0xFF00) != 0) {
        m_regs.interruptDue = m_regs.interruptDue || InterruptPending();
        Read(static_cast<uint16_t>((m_regs.pc & 0xFF00) | (target & 0x00FF)));
    }
    m_regs.pc = target;
}

template <class TBus>
template <cycle_opcodes::Mode MODE>
void CCycleCpu<TBus>::Jump()
{
    if constexpr (MODE == Mode::Absolute) {
        const uint8_t low = FetchOperand();
        const uint8_t high = ReadLast(m_regs.pc);
        m_regs.pc = static_cast<uint16_t>(high << 8 | low);
    } else {
        // The pointer's high byte is read from the same page as its low byte.
        const uint16_t pointer = FetchWord();
        const uint8_t low = Read(pointer);
        const uint8_t high =
            ReadLast(static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF)));
        m_regs.pc = static_cast<uint16_t>(high << 8 | low);
    }
}

template <class TBus>
void CCycleCpu<TBus>::EnterInterrupt(uint8_t pushedB)
{
    Push(static_cast<uint8_t>(m_regs.pc >> 8));
    Push(static_cast<uint8_t>(m_regs.pc));
    const uint16_t vector = m_regs.nmiEdge ? NMI_VECTOR : IRQ_VECTOR;
    m_regs.nmiEdge = false;
    Push(static_cast<uint8_t>((m_regs.p & ~cycle_flags::B) | pushedB));
    m_regs.p |= cycle_flags::I;
    const uint8_t low = Read(vector);
    const uint8_t high = Read(static_cast<uint16_t>(vector + 1));
    m_regs.pc = static_cast<uint16_t>(high << 8 | low);
}

// An interrupt replaces the fetched opcode; it does not poll, so the handler's first
// instruction always runs.
template <class TBus>
void CCycleCpu<TBus>::Interrupt()
{
    m_regs.interruptDue = false;
    Read(m_regs.pc);
    Read(m_regs.pc);
    EnterInterrupt(0);
}

// The reset sequence is the interrupt sequence with its three pushes made reads.
template <class TBus>
void CCycleCpu<TBus>::Reset()
{
    m_regs.interruptDue = false;
    m_regs.nmiEdge = false;
    m_regs.jammed = false;
    Read(m_regs.pc);
    Read(m_regs.pc);
    for (int i = 0; i < 3; ++i) {
        Read(Stack());
        --m_regs.s;
    }
    m_regs.p |= cycle_flags::I;
    const uint8_t low = Read(RESET_VECTOR);
    const uint8_t high = Read(static_cast<uint16_t>(RESET_VECTOR + 1));
    m_regs.pc = static_cast<uint16_t>(high << 8 | low);
}

template <class TBus>
template <cycle_opcodes::Operation OPERATION>
void CCycleCpu<TBus>::Sequence()
{
    using O = Operation;
    namespace f = cycle_flags;
    if constexpr (OPERATION <= O::BEQ) {
        // The branches come in pairs, on the flag clear and on it set: N, V, C, Z.
        constexpr uint8_t FLAGS[] = {f::N, f::V, f::C, f::Z};
        constexpr int BRANCH = static_cast<int>(OPERATION) - static_cast<int>(O::BPL);
        Branch<FLAGS[BRANCH / 2], BRANCH % 2 == 1>();
    } else if constexpr (OPERATION == O::JSR) {
        const uint8_t low = FetchOperand();
        Read(Stack());
        Push(static_cast<uint8_t>(m_regs.pc >> 8));
        Push(static_cast<uint8_t>(m_regs.pc));
        const uint8_t high = ReadLast(m_regs.pc);
        m_regs.pc = static_cast<uint16_t>(high << 8 | low);
    } else if constexpr (OPERATION == O::RTS) {
        Read(m_regs.pc);
        Read(Stack());
        const uint8_t low = Pull();
        const uint8_t high = Pull();
        m_regs.pc = static_cast<uint16_t>(high << 8 | low);
        ReadLast(m_regs.pc++);
    } else if constexpr (OPERATION == O::RTI) {
        // P is pulled before the poll, so a cleared I lets an IRQ in right after RTI.
        Read(m_regs.pc);
        Read(Stack());
        m_regs.p = Pull() | f::FIXED;
        const uint8_t low = Pull();
        ++m_regs.s;
        const uint8_t high = ReadLast(Stack());
        m_regs.pc = static_cast<uint16_t>(high << 8 | low);
    } else if constexpr (OPERATION == O::BRK) {
        FetchOperand();
        EnterInterrupt(f::B);
    } else if constexpr (OPERATION == O::PHA || OPERATION == O::PHP) {
        Read(m_regs.pc);
        WriteLast(Stack(), OPERATION == O::PHA ? m_regs.a : m_regs.p);
        --m_regs.s;
    } else if constexpr (OPERATION == O::PLA || OPERATION == O::PLP) {
        // PLP changes I after the poll: a change takes effect one instruction later.
        Read(m_regs.pc);
        Read(Stack());
        ++m_regs.s;
        const uint8_t value = ReadLast(Stack());
        if constexpr (OPERATION == O::PLA) {
            Assign(m_regs.a, value);
        } else {
            m_regs.p = value | f::FIXED;
        }
    } else {
        static_assert(OPERATION == O::JAM);
        // The CPU reads the next byte as every opcode does, then halts at the opcode.
        Read(m_regs.pc);
        --m_regs.pc;
        m_regs.jammed = true;
    }
}

template <class TBus>
template <uint8_t OPCODE>
void CCycleCpu<TBus>::Run(CCycleCpu& cpu)
{
    constexpr cycle_opcodes::Opcode INFO = cycle_opcodes::TABLE[OPCODE];
    constexpr Access ACCESS = cycle_opcodes::AccessOf(INFO.operation);
    if constexpr (INFO.operation == Operation::JMP) {
        cpu.template Jump<INFO.mode>();
    } else if constexpr (ACCESS == Access::Read) {
        cpu.template ReadOperand<INFO.operation, INFO.mode>();
    } else if constexpr (ACCESS == Access::Write) {
        cpu.template WriteOperand<INFO.operation, INFO.mode>();
    } else if constexpr (ACCESS == Access::Modify) {
        cpu.template ModifyOperand<INFO.operation, INFO.mode>();
    } else {
        cpu.template Sequence<INFO.operation>();
    }
}
