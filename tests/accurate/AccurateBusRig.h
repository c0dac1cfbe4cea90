#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "accurate/CAccurateMachine.h"
#include "cart/CCartridge.h"
#include "input/CJoypad.h"

// The accurate machine over a blank 32 KB cartridge with pattern RAM (on the board that
// header byte 6's upper nibble names), its bus driven directly as a CPU would drive it, one
// access per call: the tests place each read and write on an exact cycle.
class CAccurateBusRig {
public:
    static constexpr uint16_t RAM = 0x0000;

    explicit CAccurateBusRig(uint8_t flags6 = 0)
    {
        // An iNES header for 32 KB of PRG ROM and pattern RAM, then the blank ROM.
        std::vector<uint8_t> image(16 + 0x8000, 0);
        const uint8_t header[] = {'N', 'E', 'S', 0x1A, 2, 0, flags6};
        std::copy(std::begin(header), std::end(header), image.begin());
        std::string error;
        m_machine.PowerOn(CCartridge::Load(image, "blank.nes", error), m_pad1, m_pad2);
    }

    CAccurateMachine& Machine() { return m_machine; }
    CAccurateBus& Bus() { return m_machine.Bus(); }
    const CApu& Apu() const { return m_machine.Apu(); }
    CJoypad& Pad1() { return m_pad1; }
    int64_t Cycles() { return Bus().Cycles(); }

    // Reads RAM until cycle is the next to run.
    void ReadUntil(int64_t cycle)
    {
        while (Cycles() < cycle) {
            Bus().Read(RAM);
        }
    }

    // The cycles one read takes, its own included.
    int64_t CyclesOfRead(uint16_t address)
    {
        const int64_t before = Cycles();
        Bus().Read(address);
        return Cycles() - before;
    }

    // $4015 read in cycle: the frame interrupt bit.
    bool FrameIrqAt(int64_t cycle)
    {
        ReadUntil(cycle);
        return (Bus().Read(0x4015) & 0x40) != 0;
    }

private:
    CJoypad m_pad1;
    CJoypad m_pad2;
    CAccurateMachine m_machine;
};
