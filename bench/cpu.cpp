// Emulated instructions per second of CCpu::Step through the real bus, mapper 0 and RAM.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "cart/CMapper0.h"
#include "core/CByteBuffer.h"
#include "core/CCpu.h"
#include "core/CMemoryBus.h"
#include "core/IJoypadPort.h"
#include "core/IPpuPort.h"

namespace {

// The loop never touches the PPU or the joypads.
class CIdlePorts : public IPpuPort, public IJoypadPort {
public:
    uint8_t ReadRegister(uint16_t) override { return 0; }
    void WriteRegister(uint16_t, uint8_t) override {}
    uint8_t Read(uint16_t) override { return 0; }
    void Write(uint16_t, uint8_t) override {}
};

// At $8000: a loop of loads, stores, ALU, shifts, a branch, a cartridge read and a JSR to a
// routine in RAM.
const uint8_t CARTRIDGE_LOOP[] = {
    0xA2, 0x10,       // $8000 loop:  LDX #$10
    0xBD, 0x00, 0x03, // $8002 inner: LDA $0300,X
    0x18,             //              CLC
    0x69, 0x03,       //              ADC #$03
    0x9D, 0x00, 0x03, //              STA $0300,X
    0x0A,             //              ASL A
    0x45, 0x10,       //              EOR $10
    0x85, 0x10,       //              STA $10
    0x46, 0x11,       //              LSR $11
    0x20, 0x00, 0x04, //              JSR $0400
    0xBD, 0x00, 0xC0, //              LDA $C000,X
    0x29, 0x7F,       //              AND #$7F
    0xCA,             //              DEX
    0xD0, 0xE5,       //              BNE inner
    0x4C, 0x00, 0x80, //              JMP loop
};

// At $0400, in RAM.
const uint8_t RAM_ROUTINE[] = {
    0xE6, 0x20, // INC $20
    0xA4, 0x20, // LDY $20
    0xC0, 0x80, // CPY #$80
    0x90, 0x01, // BCC +1
    0xC8,       // INY
    0x60,       // RTS
};

void CpuStep(benchmark::State& state)
{
    CByteBuffer prg, chr, save, ram;
    prg.Resize(32768);
    chr.Resize(8192);
    ram.Resize(2048);
    for (uint16_t i = 0; i < sizeof(CARTRIDGE_LOOP); ++i) {
        prg.Write(i, CARTRIDGE_LOOP[i]);
    }
    for (uint16_t i = 0; i < sizeof(RAM_ROUTINE); ++i) {
        ram.Write(static_cast<uint16_t>(0x0400 + i), RAM_ROUTINE[i]);
    }
    prg.Write(0x7FFD, 0x80); // reset vector $8000

    CMapper0 mapper(&prg, &chr, &save, 32768, false);
    CIdlePorts ports;
    CMemoryBus bus;
    bus.Connect(&ram, &mapper, &ports, &ports, &ports);
    CCpu cpu;
    cpu.SetBus(&bus);
    cpu.Reset();

    constexpr int STEPS = 10000;
    int32_t cycles = 0;
    for (auto _ : state) {
        for (int i = 0; i < STEPS; ++i) {
            if (!cpu.Step(cycles)) {
                state.SkipWithError("undefined opcode");
                return;
            }
        }
        cycles &= 0xFFFF;
        benchmark::DoNotOptimize(cycles);
    }
    state.SetItemsProcessed(state.iterations() * STEPS);
}

} // namespace

BENCHMARK(CpuStep);
BENCHMARK_MAIN();
