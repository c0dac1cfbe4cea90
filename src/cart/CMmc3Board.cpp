#include "cart/CMmc3Board.h"

#include <iterator>

#include "cart/CA12Forecast.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint8_t PRG_INVERT = 0x40;
constexpr uint8_t CHR_INVERT = 0x80;
constexpr uint8_t RAM_ENABLE = 0x80;
constexpr uint8_t RAM_WRITE_PROTECT = 0x40;
}  // namespace

CMmc3Board::CMmc3Board(const CBoardMemory& memory)
    : CBoardBase(memory), m_bEarlierIrq(memory.submapper == EARLIER_REVISION)
{
}

void CMmc3Board::PowerOn()
{
    m_bankSelect = 0;
    // Two KB pages for the 2 KB registers, then one each: a plain picture before any write.
    const uint8_t banks[8] = {0, 2, 4, 5, 6, 7, 0, 1};
    std::copy(std::begin(banks), std::end(banks), m_banks);
    m_mirroring = 0;
    m_ramProtect = RAM_ENABLE;
    m_irqLatch = m_irqCounter = 0;
    m_bIrqReload = m_bIrqEnabled = false;
    m_nA12FallDot = 0;
    ClearIrq();
    UpdateBanks();
}

void CMmc3Board::WriteRegister(uint16_t address, uint8_t value, int64_t /*cycle*/)
{
    if (address < 0x8000) {
        return;
    }
    switch (address & 0xE001) {
    case 0x8000:
        m_bankSelect = value;
        break;
    case 0x8001:
        m_banks[m_bankSelect & 7] = value;
        break;
    case 0xA000:
        m_mirroring = value & 1;
        break;
    case 0xA001:
        m_ramProtect = value;
        break;
    case 0xC000:
        m_irqLatch = value;
        return;
    case 0xC001:
        m_irqCounter = 0;
        m_bIrqReload = true;
        return;
    case 0xE000:
        m_bIrqEnabled = false;
        ClearIrq();
        return;
    default:
        m_bIrqEnabled = true;
        return;
    }
    UpdateBanks();
}

int CMmc3Board::IrqClocksLeft() const
{
    if (!m_bIrqEnabled || IrqLine()) {
        return 0;
    }
    // After a reload the counter reaches 0 after latch more clocks; a latch of 0 interrupts
    // at every clock on the later revision.
    if (m_irqCounter == 0 || m_bIrqReload) {
        return m_irqLatch + 1;
    }
    return m_irqCounter;
}

int64_t CMmc3Board::NextIrqDot(const IPpuFetchSchedule& ppu) const
{
    const int clocks = IrqClocksLeft();
    return clocks > 0 ? CA12Forecast::NextRiseDot(ppu, clocks) : IPpuFetchSchedule::NEVER_DOT;
}

void CMmc3Board::OnA12Rise(int64_t dot)
{
    if (dot - m_nA12FallDot >= CA12Forecast::LOW_DOTS) {
        ClockCounter(dot);
    }
}

void CMmc3Board::ClockCounter(int64_t dot)
{
    const bool reloaded = m_irqCounter == 0 || m_bIrqReload;
    const bool counted = !reloaded || m_bIrqReload;
    m_irqCounter = reloaded ? m_irqLatch : static_cast<uint8_t>(m_irqCounter - 1);
    m_bIrqReload = false;
    if (m_irqCounter == 0 && m_bIrqEnabled && (!m_bEarlierIrq || counted)) {
        RaiseIrq(dot);
    }
}

void CMmc3Board::SaveRegisters(CStateWriter& writer) const
{
    writer.Write8(m_bankSelect);
    for (const uint8_t bank : m_banks) {
        writer.Write8(bank);
    }
    writer.Write8(m_mirroring);
    writer.Write8(m_ramProtect);
    writer.Write8(m_irqLatch);
    writer.Write8(m_irqCounter);
    writer.WriteFlag(m_bIrqReload);
    writer.WriteFlag(m_bIrqEnabled);
    writer.Write64(static_cast<uint64_t>(m_nA12FallDot));
}

void CMmc3Board::LoadRegisters(CStateReader& reader)
{
    m_bankSelect = reader.Read8();
    for (uint8_t& bank : m_banks) {
        bank = reader.Read8();
    }
    m_mirroring = reader.Read8() & 1;
    m_ramProtect = reader.Read8();
    m_irqLatch = reader.Read8();
    m_irqCounter = reader.Read8();
    m_bIrqReload = reader.ReadFlag();
    m_bIrqEnabled = reader.ReadFlag();
    m_nA12FallDot = static_cast<int64_t>(reader.Read64());
}

void CMmc3Board::UpdateBanks()
{
    MapPrg();
    MapChr();
    MapNameTables();
    MapRam();
    m_ppuBanks.a12Watcher = this;
}

void CMmc3Board::MapNameTables()
{
    if (m_memory.mirroring == Mirroring::FourScreen) {
        SetMirroring(Mirroring::FourScreen);
    } else {
        SetMirroring(m_mirroring ? Mirroring::Horizontal : Mirroring::Vertical);
    }
}

void CMmc3Board::MapRam()
{
    MapPrgRam(0, (m_ramProtect & RAM_ENABLE) != 0, !(m_ramProtect & RAM_WRITE_PROTECT));
}

void CMmc3Board::MapPrg()
{
    const int secondLast = PrgBanks8() - 2;
    const bool inverted = (m_bankSelect & PRG_INVERT) != 0;
    MapPrg8(0, inverted ? secondLast : m_banks[6]);
    MapPrg8(1, m_banks[7]);
    MapPrg8(2, inverted ? m_banks[6] : secondLast);
    MapPrg8(3, secondLast + 1);
}

void CMmc3Board::MapChr()
{
    for (int slot = 0; slot < 8; ++slot) {
        MapChrBank(slot, ChrBankOf(slot));
    }
}

uint8_t CMmc3Board::ChrBankOf(int slot) const
{
    // Without inversion the two 2 KB banks sit at $0000 and the four 1 KB banks at $1000.
    const int page = (m_bankSelect & CHR_INVERT) ? slot ^ 4 : slot;
    return page < 4 ? static_cast<uint8_t>((m_banks[page >> 1] & 0xFE) | (page & 1)) : m_banks[page - 2];
}
