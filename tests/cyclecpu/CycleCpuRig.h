#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "cyclecpu/CCycleCpu.h"

// One bus access as the recording bus saw it.
struct BusAccess {
    bool write;
    uint16_t address;
    uint8_t value;
    bool operator==(const BusAccess&) const = default;
};

inline BusAccess R(uint16_t address, uint8_t value) { return {false, address, value}; }
inline BusAccess W(uint16_t address, uint8_t value) { return {true, address, value}; }

inline std::ostream& operator<<(std::ostream& out, const BusAccess& access)
{
    const char* digits = "0123456789ABCDEF";
    out << (access.write ? "W $" : "R $");
    for (int shift = 12; shift >= 0; shift -= 4) {
        out << digits[(access.address >> shift) & 0xF];
    }
    return out << " $" << digits[access.value >> 4] << digits[access.value & 0xF];
}

// The registers a test sets and checks; the defaults are what the cases start from unless
// they say otherwise.
struct RegisterSet {
    uint8_t a = 0x5A;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t p = 0x30;
    uint8_t s = 0xFD;
    bool operator==(const RegisterSet&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RegisterSet& r)
{
    const char* digits = "0123456789ABCDEF";
    const auto hex = [&](const char* name, uint8_t value) {
        out << name << digits[value >> 4] << digits[value & 0xF];
    };
    hex("A:", r.a);
    hex(" X:", r.x);
    hex(" Y:", r.y);
    hex(" P:", r.p);
    hex(" S:", r.s);
    return out;
}

// A cycle window during which an interrupt input is asserted: from the end of bus cycle
// `from` up to, not including, the end of cycle `to` (cycles counted from 1 since the bus was
// made). Empty by default.
struct LineWindow {
    uint64_t from = 0;
    uint64_t to = 0;
    bool Holds(uint64_t cycle) const { return cycle >= from && cycle < to; }
};

// 64 KB of RAM that logs every access and counts cycles, with scripted interrupt inputs.
class CRecordingBus {
public:
    uint8_t Read(uint16_t address)
    {
        ++cycles;
        log.push_back(R(address, memory[address]));
        return memory[address];
    }
    void Write(uint16_t address, uint8_t value)
    {
        ++cycles;
        log.push_back(W(address, value));
        memory[address] = value;
    }
    bool NmiLine() const { return nmi.Holds(cycles); }
    bool IrqLine() const { return irq.Holds(cycles); }
    bool LastReadHalted() const { return cycles == haltedRead; }

    void Poke(uint16_t address, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t byte : bytes) {
            memory[address++] = byte;
        }
    }

    std::array<uint8_t, 0x10000> memory{};
    std::vector<BusAccess> log;
    uint64_t cycles = 0;
    LineWindow nmi;
    LineWindow irq;
    // The bus cycle of a read that a DMA held (0 for none).
    uint64_t haltedRead = 0;
};

// A CPU on the recording bus with its vectors set: NMI $A000, reset $C000, IRQ/BRK $E000. Its
// registers start as A=X=Y=0, P=$30 (I clear), S=$FD, PC=$0400.
struct CycleCpuRig {
    static constexpr uint16_t START = 0x0400;
    static constexpr uint16_t NMI_HANDLER = 0xA000;
    static constexpr uint16_t RESET_HANDLER = 0xC000;
    static constexpr uint16_t IRQ_HANDLER = 0xE000;

    CycleCpuRig()
    {
        bus.Poke(0xFFFA, {0x00, 0xA0, 0x00, 0xC0, 0x00, 0xE0});
        cpu.SetRegisters(0, 0, 0, 0x30, 0x01FD, START);
    }
    // The CPU points at this rig's bus.
    CycleCpuRig(const CycleCpuRig&) = delete;
    CycleCpuRig& operator=(const CycleCpuRig&) = delete;

    // Places code at PC, clears the log and runs one step.
    bool Run(std::initializer_list<uint8_t> code)
    {
        bus.Poke(cpu.PC(), code);
        return Step();
    }
    bool Step()
    {
        bus.log.clear();
        return cpu.Step();
    }
    // The bus cycle that the step about to run makes as its n-th access (counted from 1).
    uint64_t CycleOfNext(int n) const { return bus.cycles + static_cast<uint64_t>(n); }

    void Set(const RegisterSet& r, uint16_t pc) { cpu.SetRegisters(r.a, r.x, r.y, r.p, r.s, pc); }
    RegisterSet Registers() const
    {
        return {cpu.A(), cpu.X(), cpu.Y(), cpu.P(), static_cast<uint8_t>(cpu.SP())};
    }

    void SetA(uint8_t a) { cpu.SetRegisters(a, cpu.X(), cpu.Y(), cpu.P(), cpu.SP(), cpu.PC()); }
    void SetX(uint8_t x) { cpu.SetRegisters(cpu.A(), x, cpu.Y(), cpu.P(), cpu.SP(), cpu.PC()); }
    void SetY(uint8_t y) { cpu.SetRegisters(cpu.A(), cpu.X(), y, cpu.P(), cpu.SP(), cpu.PC()); }
    void SetP(uint8_t p) { cpu.SetRegisters(cpu.A(), cpu.X(), cpu.Y(), p, cpu.SP(), cpu.PC()); }
    void SetPC(uint16_t pc) { cpu.SetRegisters(cpu.A(), cpu.X(), cpu.Y(), cpu.P(), cpu.SP(), pc); }

    CRecordingBus bus;
    CCycleCpu<CRecordingBus> cpu{bus};
};
