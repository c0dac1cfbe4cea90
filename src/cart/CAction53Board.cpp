#include "cart/CAction53Board.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
enum Register : uint8_t { CHR, INNER, MODE, OUTER };

constexpr uint8_t ONE_SCREEN_BIT = 0x10;
constexpr uint8_t MIRRORING_MASK = 0x03;
constexpr uint8_t MODE_MASK = 0x3F;
constexpr uint8_t CHR_MASK = 0x03;
constexpr uint8_t INNER_MASK = 0x0F;

Mirroring MirroringOf(uint8_t mode)
{
    static constexpr Mirroring WIRING[] = {Mirroring::OneScreenLow, Mirroring::OneScreenHigh, Mirroring::Vertical,
                                           Mirroring::Horizontal};
    return WIRING[mode & MIRRORING_MASK];
}
}  // namespace

void CAction53Board::PowerOn()
{
    m_select = CHR;
    m_chr = 0;
    m_inner = 0;
    m_mode = 0;
    // The outer bank starts all ones, so the last 16 KB of the ROM is at $C000.
    m_outer = 0xFF;
    UpdateBanks();
}

void CAction53Board::WriteRegister(uint16_t address, uint8_t value, int64_t /*cycle*/)
{
    if (address < 0x6000) {
        m_select = static_cast<uint8_t>(((value >> 6) & 2) | (value & 1));
        return;
    }
    if (address < 0x8000) {
        return;
    }
    const bool oneScreen = (m_mode & 2) == 0;
    switch (m_select) {
    case CHR:
    case INNER:
        if (m_select == CHR) {
            m_chr = value & CHR_MASK;
        } else {
            m_inner = value & INNER_MASK;
        }
        if (oneScreen) {
            m_mode = static_cast<uint8_t>((m_mode & ~1) | ((value & ONE_SCREEN_BIT) >> 4));
        }
        break;
    case MODE:
        m_mode = value & MODE_MASK;
        break;
    default:
        m_outer = value;
        break;
    }
    UpdateBanks();
}

int CAction53Board::PrgBank(int half) const
{
    const int outer = m_outer * 2;
    const int prgMode = (m_mode >> 2) & 3;
    // The fixed half of the UNROM-like modes shows the outer bank's own half.
    if ((prgMode & 2) != 0 && half == (prgMode & 1)) {
        return outer | half;
    }
    const int current = (prgMode & 2) != 0 ? m_inner : m_inner * 2 + half;
    // The game size, 32 to 256 KB, takes 1 to 4 bits of the bank from the inner register.
    const int mask = (2 << ((m_mode >> 4) & 3)) - 1;
    return (outer & ~mask) | (current & mask);
}

void CAction53Board::SaveRegisters(CStateWriter& writer) const
{
    writer.Write8(m_select);
    writer.Write8(m_chr);
    writer.Write8(m_inner);
    writer.Write8(m_mode);
    writer.Write8(m_outer);
}

void CAction53Board::LoadRegisters(CStateReader& reader)
{
    m_select = reader.Read8();
    m_chr = reader.Read8();
    m_inner = reader.Read8();
    m_mode = reader.Read8();
    m_outer = reader.Read8();
    if (m_select > OUTER) {
        reader.Reject("an Action 53 register select out of range");
    } else if (m_chr > CHR_MASK || m_inner > INNER_MASK) {
        reader.Reject("an Action 53 bank out of range");
    } else if (m_mode > MODE_MASK) {
        reader.Reject("an Action 53 mode out of range");
    }
}

void CAction53Board::UpdateBanks()
{
    MapPrg16(0, PrgBank(0));
    MapPrg16(1, PrgBank(1));
    MapChr8(m_chr & CHR_MASK);
    SetMirroring(MirroringOf(m_mode));
    MapPrgRam(0, true, true);
}
