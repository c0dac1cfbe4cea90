#include "accurate/CAccurateMachine.h"

#include <algorithm>

#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/MemorySection.h"

namespace {
constexpr int32_t NAME_TABLE_RAM_SIZE = 0x800;
// A frame's dots, and a margin for the instruction and DMA under way when the units were
// last caught up.
constexpr int64_t MAX_DOTS_BEHIND = CDotPpu::LINE_DOTS * CDotPpu::LINES + 3 * 1024;
using memory_section::CPU_RAM_TAG;
using memory_section::NAME_TABLE_RAM_TAG;
}  // namespace

void CAccurateMachine::PowerOn(std::unique_ptr<CCartridge> cartridge, const CJoypad& joypad1,
                               const CJoypad& joypad2)
{
    m_nameTableRam.Resize(NAME_TABLE_RAM_SIZE);
    m_pCartridge = std::move(cartridge);
    m_pCartridge->PlugIn(m_nameTableRam.Data());
    ConnectParts(joypad1, joypad2);
    m_port1.PowerOn();
    m_port2.PowerOn();
    m_ppu.PowerOn();
    m_apu.Reset();
    m_bus.PowerOn();
    m_cpu.PowerOn();
    m_nFrames = 0;
}

void CAccurateMachine::ConnectParts(const CJoypad& joypad1, const CJoypad& joypad2)
{
    m_port1.Connect(&joypad1);
    m_port2.Connect(&joypad2);
    m_apu.ConnectCpu();
    m_bus.Connect(&m_ppu, &m_apu, &m_pCartridge->Board(), &m_port1, &m_port2);
    ConnectBoard(m_pCartridge->Board());
}

void CAccurateMachine::ConnectBoard(CBoard& board)
{
    m_ppu.SetBanks(&board.PpuBanks());
    m_bus.ConnectBoard(&board);
    m_apu.SetCartridgeSound(board.Sound());
}

void CAccurateMachine::Reset()
{
    // The units meet the button at the CPU's cycle.
    m_bus.CatchUp();
    m_ppu.Reset();
    m_apu.PressReset();
    m_bus.Reset();
    m_cpu.Reset();
}

bool CAccurateMachine::RunFrame()
{
    m_apu.ClearSamples();
    const uint64_t frame = m_ppu.FrameCount();
    while (m_ppu.FrameCount() == frame) {
        if (!m_cpu.Step()) {
            return false;
        }
        ++m_nInstructions;
    }
    m_bus.CatchUp();
    ++m_nFrames;
    return true;
}

uint8_t CAccurateMachine::PeekNameTable(uint16_t address) const
{
    const uint8_t* page = m_pCartridge ? m_pCartridge->Board().PpuBanks().nameTable[(address >> 10) & 3] : nullptr;
    return page ? page[address & (CPpuBanks::PAGE_SIZE - 1)] : 0;
}

void CAccurateMachine::SaveState(CStateWriter& writer) const
{
    writer.BeginSection(STATE_TAG);
    writer.Write64(static_cast<uint64_t>(m_nFrames));
    m_bus.SaveState(writer);
    m_port1.SaveState(writer);
    m_port2.SaveState(writer);
    writer.EndSection();
    m_cpu.SaveState(writer);
    m_ppu.SaveState(writer);
    SaveApu(writer);
    SaveMemory(writer, CPU_RAM_TAG, m_bus.Ram());
    SaveMemory(writer, NAME_TABLE_RAM_TAG, m_nameTableRam.Bytes());
    m_pCartridge->SaveState(writer);
}

bool CAccurateMachine::ReadState(CStateReader& reader, CStaged& staged) const
{
    staged.port1 = m_port1;
    staged.port2 = m_port2;
    staged.ppu = m_ppu;
    staged.apu.TakeState(m_apu);
    staged.bus = m_bus;
    staged.cpu.emplace(m_cpu);
    reader.EnterSection(STATE_TAG);
    staged.nFrames = static_cast<int64_t>(reader.Read64());
    if (staged.nFrames < 0) {
        reader.Reject("a negative frame count");
    } else if (staged.nFrames > CAccurateBus::MAX_CYCLES) {
        reader.Reject("a frame count beyond any run");
    }
    staged.bus.LoadState(reader);
    staged.port1.LoadState(reader);
    staged.port2.LoadState(reader);
    reader.LeaveSection();
    staged.cpu->LoadState(reader);
    staged.ppu.LoadState(reader);
    ReadApu(reader, staged);
    ReadMemory(reader, CPU_RAM_TAG, m_bus.Ram().size(), staged.cpuRam);
    ReadMemory(reader, NAME_TABLE_RAM_TAG, m_nameTableRam.Bytes().size(), staged.nameTableRam);
    m_pCartridge->ReadState(reader, staged.cartridge);
    CheckClocks(reader, staged);
    return !reader.Failed();
}

void CAccurateMachine::CheckClocks(CStateReader& reader, const CStaged& staged)
{
    if (reader.Failed()) {
        return;
    }
    const int64_t cycles = staged.bus.Cycles();
    // The picture unit and the audio unit run behind the CPU and are caught up at least once
    // a picture, so neither is ahead of it nor as much as a frame behind; the units' own
    // sections hold counts that are not negative and a bus clock within its limit, so the
    // differences cannot overflow.
    const int64_t dotsBehind = cycles * CAccurateBus::DOTS_PER_CYCLE - staged.ppu.Dot();
    const int64_t cyclesBehind = cycles - staged.apu.Cycles();
    if (dotsBehind < 0 || dotsBehind > MAX_DOTS_BEHIND || cyclesBehind < 0 ||
        cyclesBehind > MAX_DOTS_BEHIND / CAccurateBus::DOTS_PER_CYCLE) {
        reader.RejectAcross("clocks that disagree");
    } else if (staged.cartridge.board->ClockCycle() > cycles) {
        // A board's clock runs up to the bus's, never past it.
        reader.RejectAcross("a board clock ahead of the bus");
    }
}

void CAccurateMachine::ApplyState(CStaged& staged)
{
    m_port1 = staged.port1;
    m_port2 = staged.port2;
    m_ppu = staged.ppu;
    m_apu.TakeState(staged.apu);
    m_bus = staged.bus;
    m_cpu = *staged.cpu;
    m_nFrames = staged.nFrames;
    std::copy(staged.cpuRam.begin(), staged.cpuRam.end(), m_bus.Ram().begin());
    m_nameTableRam.Assign(staged.nameTableRam);
    ConnectBoard(m_pCartridge->ApplyState(staged.cartridge));
    m_bus.Resync();
}

void CAccurateMachine::SaveApu(CStateWriter& writer) const
{
    writer.BeginSection(APU_TAG);
    m_apu.SaveState(writer);
    m_apu.SaveCpuState(writer);
    m_bus.SaveDmcState(writer);
    writer.EndSection();
    writer.BeginSection(LATE_TAG);
    m_bus.SaveDmcLateState(writer);
    m_apu.SaveFrameClearState(writer);
    writer.EndSection();
    if (m_pCartridge->Board().Sound()) {
        writer.BeginSection(CARTRIDGE_SOUND_TAG);
        m_apu.SaveCartridgeState(writer);
        writer.EndSection();
    }
}

void CAccurateMachine::ReadApu(CStateReader& reader, CStaged& staged) const
{
    reader.EnterSection(APU_TAG);
    staged.apu.LoadState(reader);
    staged.apu.LoadCpuState(reader);
    staged.bus.LoadDmcState(reader);
    reader.LeaveSection();
    if (reader.HasSection(LATE_TAG)) {
        reader.EnterSection(LATE_TAG);
        staged.bus.LoadDmcLateState(reader);
        staged.apu.LoadFrameClearState(reader);
        reader.LeaveSection();
    }
    if (m_pCartridge->Board().Sound()) {
        reader.EnterSection(CARTRIDGE_SOUND_TAG);
        staged.apu.LoadCartridgeState(reader);
        reader.LeaveSection();
    }
}
