#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cart/CMapper.h"
#include "core/CByteBuffer.h"
#include "core/CCpu.h"
#include "core/CMemoryBus.h"
#include "core/IJoypadPort.h"
#include "core/IPpuPort.h"

// One bus access as a recorder saw it.
struct Access {
    bool write;
    uint16_t address;
    uint8_t value;
    bool operator==(const Access&) const = default;
};

inline Access ReadOf(uint16_t address, uint8_t value) { return {false, address, value}; }
inline Access WriteOf(uint16_t address, uint8_t value) { return {true, address, value}; }

// Flat 64 KB cartridge space that logs every access; the bus hands it $6000-$FFFF.
class CRecordingMapper : public CMapper {
public:
    uint8_t Read(uint16_t address) override
    {
        log.push_back(ReadOf(address, memory[address]));
        return memory[address];
    }
    void Write(uint16_t address, uint8_t value) override
    {
        log.push_back(WriteOf(address, value));
        memory[address] = value;
    }

    std::array<uint8_t, 0x10000> memory{};
    std::vector<Access> log;
};

// Stands in for the PPU's registers or a joypad port: answers readValue, logs everything.
class CRecordingPort : public IPpuPort, public IJoypadPort {
public:
    uint8_t ReadRegister(uint16_t address) override { return Read(address); }
    void WriteRegister(uint16_t address, uint8_t value) override { Write(address, value); }
    uint8_t Read(uint16_t address) override
    {
        log.push_back(ReadOf(address, readValue));
        return readValue;
    }
    void Write(uint16_t address, uint8_t value) override { log.push_back(WriteOf(address, value)); }

    uint8_t readValue = 0;
    std::vector<Access> log;
};

// A CPU on a real bus with 2 KB RAM, a recording cartridge and recording ports. PC starts
// at $8000, in cartridge space, with SP = $01FF and P = $20.
struct CpuRig {
    CpuRig()
    {
        ram.Resize(2048);
        bus.Connect(&ram, &mapper, &ppu, &pad1, &pad2);
        cpu.SetBus(&bus);
        cpu.SetRegisters(0, 0, 0, 0x20, 0x01FF, 0x8000);
    }

    // Stores bytes without a bus access: RAM below $2000 (mirrored), cartridge from $6000.
    void Poke(uint16_t address, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t byte : bytes) {
            if (address < 0x2000) {
                ram.Write(address & 0x07FF, byte);
            } else {
                mapper.memory[address] = byte;
            }
            ++address;
        }
    }
    uint8_t Peek(uint16_t address) const
    {
        return address < 0x2000 ? ram.Read(address & 0x07FF) : mapper.memory[address];
    }

    // Places code at PC, clears the access log and runs one step.
    bool Run(std::initializer_list<uint8_t> code)
    {
        Poke(cpu.PC(), code);
        mapper.log.clear();
        return cpu.Step(cycles);
    }

    void SetP(uint8_t p) { cpu.SetRegisters(cpu.A(), cpu.X(), cpu.Y(), p, cpu.SP(), cpu.PC()); }
    void SetA(uint8_t a) { cpu.SetRegisters(a, cpu.X(), cpu.Y(), cpu.P(), cpu.SP(), cpu.PC()); }
    void SetX(uint8_t x) { cpu.SetRegisters(cpu.A(), x, cpu.Y(), cpu.P(), cpu.SP(), cpu.PC()); }
    void SetY(uint8_t y) { cpu.SetRegisters(cpu.A(), cpu.X(), y, cpu.P(), cpu.SP(), cpu.PC()); }
    void SetSP(uint16_t sp) { cpu.SetRegisters(cpu.A(), cpu.X(), cpu.Y(), cpu.P(), sp, cpu.PC()); }

    CByteBuffer ram;
    CRecordingMapper mapper;
    CRecordingPort ppu;
    CRecordingPort pad1;
    CRecordingPort pad2;
    CMemoryBus bus;
    CCpu cpu;
    int32_t cycles = 0;
};
