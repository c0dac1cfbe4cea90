#include "accurate/CAccurateBus.h"

#include "cart/CBoard.h"
#include "core/IAudioPort.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint16_t SPRITE_DMA = 0x4014;
constexpr uint16_t SOUND_STATUS = 0x4015;
constexpr uint16_t JOYPAD1 = 0x4016;
constexpr uint16_t JOYPAD2 = 0x4017;
constexpr uint16_t OAM_DATA = 0x2004;
// The controller ports drive only bit 0 (and bits 1-4 on other devices); the rest is open bus.
constexpr uint8_t PORT_OPEN_BUS_BITS = 0xE0;
}  // namespace

void CAccurateBus::Connect(CDotPpu* ppu, CBoard* board, CControllerPort* port1, CControllerPort* port2,
                           IAudioPort* audio)
{
    m_pPpu = ppu;
    m_pBoard = board;
    m_pCpuBanks = &board->CpuBanks();
    m_pPort1 = port1;
    m_pPort2 = port2;
    m_pAudio = audio;
}

void CAccurateBus::PowerOn()
{
    m_ram.fill(0);
    m_nCycles = 0;
    m_nOpenBus = 0;
    m_nDmaPage = -1;
    m_nNextEvent = m_pPpu->NextEventDot();
    m_bNmi = m_pPpu->NmiLine();
}

void CAccurateBus::Reset()
{
    m_nDmaPage = -1;
    m_nNextEvent = m_pPpu->NextEventDot();
    m_bNmi = m_pPpu->NmiLine();
}

void CAccurateBus::RunPpuTo(int64_t dot)
{
    m_pPpu->RunTo(dot);
    m_nNextEvent = m_pPpu->NextEventDot();
    m_bNmi = m_pPpu->NmiLine();
}

uint8_t CAccurateBus::ReadIo(uint16_t address)
{
    if (address < 0x4000) {
        SyncPpuForAccess();
        const uint8_t value = m_pPpu->ReadRegister(address & 0x2007);
        // A read of $2002 may take back the NMI output.
        m_nNextEvent = m_pPpu->NextEventDot();
        m_bNmi = m_pPpu->NmiLine();
        return value;
    }
    switch (address) {
    case JOYPAD1:
        return static_cast<uint8_t>((m_nOpenBus & PORT_OPEN_BUS_BITS) | m_pPort1->ReadBit());
    case JOYPAD2:
        return static_cast<uint8_t>((m_nOpenBus & PORT_OPEN_BUS_BITS) | m_pPort2->ReadBit());
    case SOUND_STATUS:
        // The audio unit cannot be read yet: $4015 answers 0.
        return 0;
    default:
        // Write-only sound and DMA registers, and nothing at all from $4018 to $5FFF.
        return m_nOpenBus;
    }
}

void CAccurateBus::WriteIo(uint16_t address, uint8_t value)
{
    if (address < 0x4000) {
        SyncPpuForAccess();
        m_pPpu->WriteRegister(address & 0x2007, value);
        m_nNextEvent = m_pPpu->NextEventDot();
        m_bNmi = m_pPpu->NmiLine();
        return;
    }
    switch (address) {
    case SPRITE_DMA:
        m_nDmaPage = value;
        break;
    case JOYPAD1:
        // One strobe line reaches both ports.
        m_pPort1->WriteStrobe(value);
        m_pPort2->WriteStrobe(value);
        break;
    default:
        if (address <= JOYPAD2 && m_pAudio) {
            m_pAudio->WriteRegister(address, value);
        }
        break;
    }
}

void CAccurateBus::WriteCartridge(uint16_t address, uint8_t value)
{
    const int page = CCpuBanks::PageOf(address);
    if (m_pCpuBanks->writable[page]) {
        m_pCpuBanks->page[page][address & CCpuBanks::PAGE_MASK] = value;
    }
    if (address >= 0x8000) {
        m_pBoard->WriteRegister(address, value);
    }
}

void CAccurateBus::RunSpriteDma(uint16_t haltAddress)
{
    const uint16_t source = static_cast<uint16_t>(m_nDmaPage << 8);
    m_nDmaPage = -1;
    // The halted CPU's read is made and ignored; DMA reads fall on even cycles.
    ReadCycle(haltAddress);
    if (m_nCycles & 1) {
        ReadCycle(haltAddress);
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t value = ReadCycle(static_cast<uint16_t>(source + i));
        SyncPpuForAccess();
        m_pPpu->WriteRegister(OAM_DATA, value);
        EndCycle();
    }
}

void CAccurateBus::SaveState(CStateWriter& writer) const
{
    writer.Write64(static_cast<uint64_t>(m_nCycles));
    writer.Write8(m_nOpenBus);
    writer.Write16(static_cast<uint16_t>(m_nDmaPage));
}

void CAccurateBus::LoadState(CStateReader& reader)
{
    m_nCycles = static_cast<int64_t>(reader.Read64());
    m_nOpenBus = reader.Read8();
    const uint16_t dma = reader.Read16();
    if (dma > 0xFF && dma != 0xFFFF) {
        reader.Reject("a sprite DMA page out of range");
    }
    m_nDmaPage = dma == 0xFFFF ? -1 : dma;
    if (m_nCycles < 0) {
        reader.Reject("a negative cycle count");
    }
}
