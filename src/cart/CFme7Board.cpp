#include "cart/CFme7Board.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint8_t LOW_RAM = 0x40;
constexpr uint8_t LOW_RAM_ENABLE = 0x80;
constexpr uint8_t BANK_BITS = 0x3F;
constexpr int64_t COUNTER_WRAP = 0x10000;
constexpr Mirroring MIRRORINGS[] = {Mirroring::Vertical, Mirroring::Horizontal, Mirroring::OneScreenLow,
                                    Mirroring::OneScreenHigh};
}  // namespace

void CFme7Board::PowerOn()
{
    m_command = 0;
    for (int i = 0; i < 8; ++i) {
        m_chr[i] = static_cast<uint8_t>(i);
    }
    // ROM in order, as a 32 KB image expects before the first write.
    m_low = 0;
    for (int i = 0; i < 3; ++i) {
        m_prg[i] = static_cast<uint8_t>(i);
    }
    m_mirroring = 0;
    m_irqControl = 0;
    m_counter = 0;
    m_nClockCycle = 0;
    ClearIrq();
    UpdateBanks();
}

void CFme7Board::WriteRegister(uint16_t address, uint8_t value, int64_t /*cycle*/)
{
    if (address >= 0xC000) {
        return;
    }
    if (address < 0xA000) {
        m_command = value & 0x0F;
        return;
    }
    Execute(value);
}

void CFme7Board::Execute(uint8_t value)
{
    switch (m_command) {
    case 0x8:
        m_low = value;
        break;
    case 0x9:
    case 0xA:
    case 0xB:
        m_prg[m_command - 0x9] = value;
        break;
    case 0xC:
        m_mirroring = value & 3;
        break;
    case 0xD:
        m_irqControl = value;
        ClearIrq();
        return;
    case 0xE:
        m_counter = static_cast<uint16_t>((m_counter & 0xFF00) | value);
        return;
    case 0xF:
        m_counter = static_cast<uint16_t>((m_counter & 0x00FF) | (value << 8));
        return;
    default:
        m_chr[m_command] = value;
        break;
    }
    UpdateBanks();
}

int64_t CFme7Board::NextEventCycle() const
{
    if (!Counting() || !IrqEnabled() || IrqLine()) {
        return NO_EVENT;
    }
    // The count reaches 0 after m_counter cycles and wraps in the next one.
    return m_nClockCycle + m_counter + 1;
}

void CFme7Board::RunClockTo(int64_t cycle)
{
    if (cycle <= m_nClockCycle) {
        return;
    }
    const int64_t elapsed = cycle - m_nClockCycle;
    m_nClockCycle = cycle;
    if (!Counting()) {
        return;
    }
    if (elapsed > m_counter && IrqEnabled() && !IrqLine()) {
        RaiseIrqOnCycle(cycle - elapsed + m_counter);
    }
    m_counter = static_cast<uint16_t>((m_counter - elapsed % COUNTER_WRAP + COUNTER_WRAP) % COUNTER_WRAP);
}

void CFme7Board::SaveRegisters(CStateWriter& writer) const
{
    writer.Write8(m_command);
    for (const uint8_t bank : m_chr) {
        writer.Write8(bank);
    }
    writer.Write8(m_low);
    for (const uint8_t bank : m_prg) {
        writer.Write8(bank);
    }
    writer.Write8(m_mirroring);
    writer.Write8(m_irqControl);
    writer.Write16(m_counter);
    writer.Write64(static_cast<uint64_t>(m_nClockCycle));
}

void CFme7Board::LoadRegisters(CStateReader& reader)
{
    m_command = reader.Read8();
    for (uint8_t& bank : m_chr) {
        bank = reader.Read8();
    }
    m_low = reader.Read8();
    for (uint8_t& bank : m_prg) {
        bank = reader.Read8();
    }
    m_mirroring = reader.Read8();
    m_irqControl = reader.Read8();
    m_counter = reader.Read16();
    m_nClockCycle = static_cast<int64_t>(reader.Read64());
    if (m_command > 0x0F) {
        reader.Reject("an FME-7 command out of range");
    } else if (m_mirroring > 3) {
        reader.Reject("an FME-7 mirroring out of range");
    } else if (m_nClockCycle < 0) {
        reader.Reject("an FME-7 counter cycle out of range");
    }
}

void CFme7Board::UpdateBanks()
{
    for (int i = 0; i < 8; ++i) {
        MapChr1(i, m_chr[i]);
    }
    if (!(m_low & LOW_RAM)) {
        MapRom(0, m_low & BANK_BITS);
    } else if (m_low & LOW_RAM_ENABLE) {
        MapRam(0, m_low & BANK_BITS, true);
    } else {
        Unmap(0);
    }
    for (int i = 0; i < 3; ++i) {
        MapPrg8(i, m_prg[i] & BANK_BITS);
    }
    MapPrg8(3, PrgBanks8() - 1);
    SetMirroring(MIRRORINGS[m_mirroring & 3]);
}
