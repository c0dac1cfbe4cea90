#include "accurate/CAccurateBus.h"

#include <algorithm>

#include "cart/CBoard.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint16_t SPRITE_DMA = 0x4014;
constexpr uint16_t JOYPAD1 = 0x4016;
constexpr uint16_t JOYPAD2 = 0x4017;
constexpr uint16_t OAM_DATA = 0x2004;
constexpr int SPRITE_DMA_BYTES = 256;
// The cycles after the get of a sample's last byte within which the buffer emptying still
// asks for a byte: until the next APU cycle has passed.
constexpr int64_t LAST_BYTE_SETTLE = 3;
// The audio unit's and the joypads' registers, which the CPU's own address enables.
constexpr uint16_t REGISTERS = 0x4000;
constexpr uint16_t REGISTER_MASK = 0x001F;
// How far ahead of the clock a sample DMA can be due: $4015 starting a sample asks for its
// byte on the get cycle of the second APU cycle after the write.
constexpr int64_t DMC_HALT_LEAD = 5;
constexpr uint16_t PPU_STATUS = 2;
// The controller ports drive only bit 0 (and bits 1-4 on other devices); the rest is open bus.
constexpr uint8_t PORT_OPEN_BUS_BITS = 0xE0;
// $4015 drives every bit but 5.
constexpr uint8_t SOUND_OPEN_BUS_BIT = 0x20;
}  // namespace

void CAccurateBus::Connect(CDotPpu* ppu, CApu* apu, CBoard* board, CControllerPort* port1,
                           CControllerPort* port2)
{
    m_pPpu = ppu;
    m_pApu = apu;
    ConnectBoard(board);
    m_pPort1 = port1;
    m_pPort2 = port2;
}

void CAccurateBus::ConnectBoard(CBoard* board)
{
    m_pBoard = board;
    m_pCpuBanks = &board->CpuBanks();
    m_nBoardPages = board->IoPages();
    m_bBoardRegisters = board->HasRegisters();
    m_bBoardClock = board->HasClock();
    m_bBoardSound = board->Sound() != nullptr;
    board->SetCycleDots(DOTS_PER_CYCLE);
}

void CAccurateBus::PowerOn()
{
    m_ram.fill(0);
    m_nCycles = 0;
    m_nOpenBus = 0;
    m_nDmaEnd = -1;
    m_nStatusReadCycle = -2;
    m_nJoypadReadCycle = -2;
    m_nDmcEnableCycle = 0;
    Reset();
}

void CAccurateBus::Reset()
{
    m_nDmaPage = -1;
    m_nStrobeCycle = NO_STROBE;
    CancelSampleDma();
    Resync();
}

void CAccurateBus::Resync()
{
    OnApuChanged();
    OnPpuChanged();
    OnBoardChanged();
}

void CAccurateBus::CatchUp()
{
    RunPpuTo(m_nCycles * DOTS_PER_CYCLE);
    RunApuTo(m_nCycles);
    RunBoardTo(m_nCycles);
}

void CAccurateBus::RunDueEvents()
{
    if (m_nCycles * DOTS_PER_CYCLE >= m_nPpuEvent) {
        RunPpuTo(m_nCycles * DOTS_PER_CYCLE);
    }
    if (m_nCycles >= m_nApuEvent) {
        RunApuTo(m_nCycles);
    }
    if (m_nCycles >= m_nBoardEvent) {
        RunBoardTo(m_nCycles);
    }
}

void CAccurateBus::RunBoardTo(int64_t cycle)
{
    if (m_bBoardClock) {
        m_pBoard->RunClockTo(cycle);
        OnBoardChanged();
    }
}

void CAccurateBus::OnBoardChanged()
{
    m_nBoardEvent = m_bBoardClock ? m_pBoard->NextEventCycle() : CBoard::NO_EVENT;
    UpdateNextEvent();
}

void CAccurateBus::RunPpuTo(int64_t dot)
{
    m_pPpu->RunTo(dot);
    OnPpuChanged();
}

void CAccurateBus::OnPpuChanged()
{
    m_nPpuEvent = NextPpuEventDot();
    m_bNmi = m_pPpu->NmiLine();
    UpdateNextEvent();
}

int64_t CAccurateBus::NextPpuEventDot() const
{
    return std::min(m_pPpu->NextEventDot(), m_pBoard->NextIrqDot(*m_pPpu));
}

void CAccurateBus::RunApuTo(int64_t cycle)
{
    m_pApu->Run(static_cast<int32_t>(cycle - m_pApu->Cycles()));
    OnApuChanged();
}

void CAccurateBus::OnApuChanged()
{
    m_nApuEvent = m_pApu->NextEventCycle();
    // A byte asked for as an output cycle ends: the DMA tries to halt the CPU on a put cycle,
    // and not before the DMA unit sees the channel switched on.
    if (m_pApu->DmaRequested() && m_nDmcHaltCycle == NO_DMC_DMA) {
        m_nDmcHaltCycle = std::max(IsGetCycle() ? m_nCycles + 1 : m_nCycles, m_nDmcEnableCycle);
    }
    UpdateDmaDue();
    UpdateNextEvent();
}

void CAccurateBus::UpdateNextEvent()
{
    // A cycle-counted source's NEVER must not overflow into the past.
    const auto dotOf = [](int64_t cycle) { return cycle < INT64_MAX / DOTS_PER_CYCLE ? cycle * DOTS_PER_CYCLE : INT64_MAX; };
    m_nNextEvent = std::min({m_nPpuEvent, dotOf(m_nApuEvent), dotOf(m_nBoardEvent)});
}

uint8_t CAccurateBus::ReadIo(uint16_t address)
{
    if (address < 0x4000) {
        if ((address & 7) == PPU_STATUS) {
            // A CPU polling $2002 need not run the picture unit while no status bit can change
            // before the next event (a board's A12 interrupt among them), nor look at the
            // events again after a read that moved none of them.
            const CDotPpu::StatusRead read = m_pPpu->ReadStatusAhead(m_nCycles * DOTS_PER_CYCLE + ACCESS_DOT);
            if (read.outputsChanged) {
                OnPpuChanged();
            }
            return read.value;
        }
        SyncPpuForAccess();
        const uint8_t value = m_pPpu->ReadRegister(address & 0x2007);
        // A $2007 read may move A12 towards a board's interrupt.
        OnPpuChanged();
        return value;
    }
    switch (address) {
    case JOYPAD1:
        return ReadJoypad(*m_pPort1, address);
    case JOYPAD2:
        return ReadJoypad(*m_pPort2, address);
    case SOUND_STATUS_ADDRESS: {
        // The read falls before the cycle's own events: a frame interrupt rising in this
        // cycle is not seen, and not cleared.
        RunApuTo(m_nCycles);
        const uint8_t value = static_cast<uint8_t>(m_pApu->ReadStatus() | (CpuDataBus() & SOUND_OPEN_BUS_BIT));
        m_nStatusReadCycle = m_nCycles;
        m_nStatusValue = value;
        OnApuChanged();
        return value;
    }
    default:
        // Write-only sound and DMA registers, and from $4018 to $5FFF the board's pages or
        // nothing.
        return BoardClaims(address) ? ReadBoard(address) : m_nOpenBus;
    }
}

void CAccurateBus::WriteIo(uint16_t address, uint8_t value)
{
    if (address < 0x4000) {
        SyncPpuForAccess();
        m_pPpu->WriteRegister(address & 0x2007, value);
        OnPpuChanged();
        return;
    }
    switch (address) {
    case SPRITE_DMA:
        m_nDmaPage = value;
        UpdateDmaDue();
        break;
    case JOYPAD1:
        // The output latch takes the value as the CPU goes from a get cycle to a put cycle: at
        // the end of this cycle or of the next. A second write before then replaces it.
        LatchStrobe();
        m_nStrobeValue = value;
        m_nStrobeCycle = IsGetCycle() ? m_nCycles : m_nCycles + 1;
        break;
    default:
        if (address <= JOYPAD2) {
            WriteSound(address, value);
        } else if (BoardClaims(address)) {
            WriteBoard(address, value);
        }
        break;
    }
}

uint8_t CAccurateBus::ReadJoypad(CControllerPort& port, uint16_t address)
{
    LatchStrobe();
    // A port's output enable held over consecutive cycles (as DMA cycles repeating a read
    // hold it) is one read: the port is clocked once and shows the same bit throughout.
    if (m_nJoypadReadCycle != m_nCycles - 1 || m_nJoypadAddress != address) {
        m_nJoypadBit = port.ReadBit();
    }
    m_nJoypadReadCycle = m_nCycles;
    m_nJoypadAddress = address;
    return static_cast<uint8_t>((m_nOpenBus & PORT_OPEN_BUS_BITS) | m_nJoypadBit);
}

void CAccurateBus::LatchStrobe()
{
    if (m_nStrobeCycle != NO_STROBE && m_nStrobeCycle < m_nCycles) {
        m_nStrobeCycle = NO_STROBE;
        // One strobe line reaches both ports.
        m_pPort1->WriteStrobe(m_nStrobeValue);
        m_pPort2->WriteStrobe(m_nStrobeValue);
    }
}

void CAccurateBus::WriteSound(uint16_t address, uint8_t value)
{
    SyncApuForAccess();
    const bool requested = m_pApu->DmaRequested();
    const bool playing = m_pApu->SamplePlaying();
    const int64_t nextRequest = m_pApu->NextDmaRequestCycle();
    m_pApu->WriteRegister(address, value);
    // $4015 reaches the DMA unit on the get cycle of the second APU cycle after this one: a
    // sample it starts asks for its first byte then, and a sample it stops takes back its
    // request then, cutting short a DMA that has halted the CPU but not yet made its get.
    const int64_t effective = ((m_nCycles - 1) | 1) + 4;
    if (!playing && m_pApu->SamplePlaying()) {
        m_nDmcEnableCycle = effective;
    }
    if (!requested && m_pApu->DmaRequested()) {
        m_nDmcHaltCycle = effective;
        m_nDmcAbortCycle = NO_DMC_DMA;
    } else if (!m_pApu->DmaRequested() && m_nDmcAbortCycle == NO_DMC_DMA) {
        if (m_nDmcHaltCycle == NO_DMC_DMA && nextRequest < effective) {
            // The channel asks for its next byte before it sees itself switched off.
            m_nDmcHaltCycle = nextRequest + (nextRequest & 1);
        }
        if (m_nDmcHaltCycle != NO_DMC_DMA) {
            m_nDmcAbortCycle = effective;
        }
    }
    OnApuChanged();
}

void CAccurateBus::WriteCartridge(uint16_t address, uint8_t value)
{
    const int page = CCpuBanks::PageOf(address);
    if (m_pCpuBanks->writable[page]) {
        m_pCpuBanks->page[page][address & CCpuBanks::PAGE_MASK] = value;
        m_pCpuBanks->written = true;
    }
    if (address >= 0x8000 ? m_bBoardRegisters : BoardClaims(address)) {
        WriteBoard(address, value);
    }
}

uint8_t CAccurateBus::ReadBoard(uint16_t address)
{
    SyncBoardForAccess();
    const uint8_t value = m_pBoard->ReadRegister(address, m_nOpenBus, m_nCycles);
    AfterBoardAccess();
    return value;
}

void CAccurateBus::WriteBoard(uint16_t address, uint8_t value)
{
    SyncBoardForAccess();
    m_pBoard->WriteRegister(address, value, m_nCycles);
    AfterBoardAccess();
}

void CAccurateBus::SyncBoardForAccess()
{
    // A bank switch applies from this cycle on: the picture unit first runs the dots before
    // it, and the board's clock the cycles before it; a sound chip's register, the audio unit
    // its cycles.
    SyncPpuForAccess();
    if (m_bBoardSound) {
        SyncApuForAccess();
    }
    if (m_bBoardClock) {
        m_pBoard->RunClockTo(m_nCycles);
    }
}

void CAccurateBus::AfterBoardAccess()
{
    OnPpuChanged();
    if (m_bBoardClock) {
        OnBoardChanged();
    }
}

void CAccurateBus::RunDma(uint16_t haltAddress)
{
    DropAbortedSampleDma();
    if (m_nDmaPage < 0 && !DmcHaltDue()) {
        UpdateDmaDue();
        return;
    }
    m_nCpuBusAtDma = CpuDataBus();
    // The first cycle halts the CPU in its read; every cycle that neither DMA uses for a get
    // or a put (a halt, dummy or alignment cycle) repeats that read, which each device but a
    // joypad (see ReadJoypad) sees as one more.
    ReadCycle(haltAddress);
    int64_t dmcHalt = DmcHaltDue() ? m_nCycles - 1 : NO_DMC_DMA;
    const uint16_t source = static_cast<uint16_t>(m_nDmaPage << 8);
    int spriteBytes = m_nDmaPage >= 0 ? 0 : SPRITE_DMA_BYTES;
    m_nDmaPage = -1;
    bool spriteByteHeld = false;
    uint8_t spriteByte = 0;
    for (;;) {
        if (dmcHalt == NO_DMC_DMA && DmcHaltDue()) {
            // The CPU is already halted: the sample DMA's halt cycle is this cycle.
            dmcHalt = m_nCycles;
        }
        if (dmcHalt != NO_DMC_DMA && m_nCycles >= m_nDmcAbortCycle &&
            !(IsGetCycle() && m_nCycles >= dmcHalt + 2)) {
            // The channel was switched off before the get: the DMA stops where it is.
            CancelSampleDma();
            dmcHalt = NO_DMC_DMA;
        }
        if (dmcHalt == NO_DMC_DMA && spriteBytes == SPRITE_DMA_BYTES) {
            break;
        }
        if (IsGetCycle()) {
            // The sample DMA's get, after its halt and dummy cycles, goes before the sprite
            // DMA's.
            if (dmcHalt != NO_DMC_DMA && m_nCycles >= dmcHalt + 2) {
                FetchSample(haltAddress);
                dmcHalt = NO_DMC_DMA;
            } else if (spriteBytes < SPRITE_DMA_BYTES && !spriteByteHeld) {
                spriteByte = DmaRead(static_cast<uint16_t>(source + spriteBytes), haltAddress);
                spriteByteHeld = true;
            } else {
                ReadCycle(haltAddress);
            }
        } else if (spriteByteHeld) {
            // The put drives the data bus as any write does.
            m_nOpenBus = spriteByte;
            SyncPpuForAccess();
            m_pPpu->WriteRegister(OAM_DATA, spriteByte);
            EndCycle();
            spriteByteHeld = false;
            ++spriteBytes;
        } else {
            ReadCycle(haltAddress);
        }
    }
    m_nDmaEnd = m_nCycles;
    UpdateDmaDue();
}

uint8_t CAccurateBus::CpuDataBus() const
{
    if (m_nCycles == m_nDmaEnd) {
        return m_nCpuBusAtDma;
    }
    return m_nCycles - 1 == m_nStatusReadCycle ? m_nStatusValue : m_nOpenBus;
}

uint8_t CAccurateBus::DmaRead(uint16_t address, uint16_t haltAddress)
{
    const bool registersActive = (haltAddress & ~REGISTER_MASK) == REGISTERS;
    if ((address & ~REGISTER_MASK) == REGISTERS) {
        if (!registersActive) {
            EndCycle();
            return m_nOpenBus;
        }
    } else if (registersActive) {
        // The memory drives the data bus; a joypad's bits override it, and $4015 answers the
        // DMA inside the chip, leaving the data bus to the memory.
        ReadBus(address);
        address = static_cast<uint16_t>(REGISTERS | (address & REGISTER_MASK));
    }
    return ReadCycle(address);
}

void CAccurateBus::FetchSample(uint16_t haltAddress)
{
    const uint8_t value = DmaRead(m_pApu->DmaAddress(), haltAddress);
    RunApuTo(m_nCycles);
    const bool playing = m_pApu->SamplePlaying();
    m_pApu->CompleteDma(value);
    CancelSampleDma();
    const int64_t empty = m_pApu->NextBufferEmptyCycle();
    if (playing && !m_pApu->SamplePlaying() && empty - (m_nCycles - 1) <= LAST_BYTE_SETTLE) {
        // The sample's last byte leaves the buffer before the channel has settled that no
        // byte follows: it asks for one all the same, and takes the request back a cycle
        // later. The DMA halts the CPU for that one cycle, or not at all on a write cycle.
        m_nDmcHaltCycle = empty + (empty & 1);
        m_nDmcAbortCycle = m_nDmcHaltCycle + 1;
    }
    OnApuChanged();
}

void CAccurateBus::DropAbortedSampleDma()
{
    if (DmcHaltDue() && m_nCycles >= m_nDmcAbortCycle) {
        CancelSampleDma();
    }
}

void CAccurateBus::CancelSampleDma()
{
    m_nDmcHaltCycle = NO_DMC_DMA;
    m_nDmcAbortCycle = NO_DMC_DMA;
}

void CAccurateBus::SaveState(CStateWriter& writer) const
{
    writer.Write64(static_cast<uint64_t>(m_nCycles));
    writer.Write8(m_nOpenBus);
    writer.Write16(static_cast<uint16_t>(m_nDmaPage));
    writer.Write8(m_nStrobeValue);
    writer.Write64(static_cast<uint64_t>(m_nStrobeCycle));
}

void CAccurateBus::SaveDmcState(CStateWriter& writer) const
{
    writer.Write64(static_cast<uint64_t>(m_nDmcHaltCycle));
}

void CAccurateBus::LoadDmcState(CStateReader& reader)
{
    m_nDmcHaltCycle = static_cast<int64_t>(reader.Read64());
    m_nDmcAbortCycle = NO_DMC_DMA;
    m_nDmcEnableCycle = 0;
    // A DMA asks to halt the CPU a few cycles ahead at most; the clock is read first and is
    // not negative, so the difference cannot overflow.
    if (m_nDmcHaltCycle != NO_DMC_DMA &&
        (m_nDmcHaltCycle < 0 || m_nCycles < 0 || m_nDmcHaltCycle - m_nCycles > DMC_HALT_LEAD)) {
        reader.Reject("a sample DMA cycle out of range");
    }
}

void CAccurateBus::SaveDmcLateState(CStateWriter& writer) const
{
    writer.Write64(static_cast<uint64_t>(m_nDmcAbortCycle));
    writer.Write64(static_cast<uint64_t>(m_nDmcEnableCycle));
}

void CAccurateBus::LoadDmcLateState(CStateReader& reader)
{
    m_nDmcAbortCycle = static_cast<int64_t>(reader.Read64());
    m_nDmcEnableCycle = static_cast<int64_t>(reader.Read64());
    // Only a DMA under way is cut short, and a $4015 write reaches the DMA unit within a few
    // cycles; with neither count negative the differences cannot overflow.
    if (m_nCycles < 0) {
        return;  // refused with the clock already
    }
    if (m_nDmcAbortCycle != NO_DMC_DMA &&
        (m_nDmcHaltCycle == NO_DMC_DMA || m_nDmcAbortCycle < 0 || m_nDmcAbortCycle - m_nCycles > DMC_HALT_LEAD)) {
        reader.Reject("a sample DMA abort out of range");
    } else if (m_nDmcEnableCycle < 0 || m_nDmcEnableCycle - m_nCycles > DMC_HALT_LEAD) {
        reader.Reject("a sample channel switch-on out of range");
    }
}

void CAccurateBus::LoadState(CStateReader& reader)
{
    m_nCycles = static_cast<int64_t>(reader.Read64());
    m_nDmaEnd = -1;
    m_nStatusReadCycle = -2;
    m_nJoypadReadCycle = -2;
    m_nOpenBus = reader.Read8();
    const uint16_t dma = reader.Read16();
    if (dma > 0xFF && dma != 0xFFFF) {
        reader.Reject("a sprite DMA page out of range");
    }
    m_nDmaPage = dma == 0xFFFF ? -1 : dma;
    m_nStrobeValue = reader.Read8();
    m_nStrobeCycle = static_cast<int64_t>(reader.Read64());
    if (m_nCycles < 0) {
        reader.Reject("a negative cycle count");
    } else if (m_nCycles > MAX_CYCLES) {
        reader.Reject("a cycle count beyond any run");
    } else if (m_nStrobeCycle != NO_STROBE &&
               (m_nStrobeCycle < m_nCycles - 1 || m_nStrobeCycle > m_nCycles + 1)) {
        // A write waits at most until the end of the next cycle.
        reader.Reject("a controller strobe cycle out of range");
    }
}
