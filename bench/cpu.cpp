// Emulated instructions per second of CCpu::Step through the real bus, mapper 0 and RAM, and
// the cycles those instructions count.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "cart/CMapper0.h"
#include "core/CByteBuffer.h"
#include "core/CCpu.h"
#include "core/CMemoryBus.h"
#include "core/IJoypadPort.h"
#include "core/IPpuPort.h"
#include "MixedLoop.h"

namespace {

// The loop never touches the PPU or the joypads.
class CIdlePorts : public IPpuPort, public IJoypadPort {
public:
    uint8_t ReadRegister(uint16_t) override { return 0; }
    void WriteRegister(uint16_t, uint8_t) override {}
    uint8_t Read(uint16_t) override { return 0; }
    void Write(uint16_t, uint8_t) override {}
};

void CpuStep(benchmark::State& state)
{
    CByteBuffer prg, chr, save, ram;
    prg.Resize(32768);
    chr.Resize(8192);
    ram.Resize(2048);
    for (uint16_t i = 0; i < sizeof(mixed_loop::LOOP); ++i) {
        prg.Write(i, mixed_loop::LOOP[i]);
    }
    for (uint16_t i = 0; i < sizeof(mixed_loop::ROUTINE); ++i) {
        ram.Write(static_cast<uint16_t>(mixed_loop::ROUTINE_ADDRESS + i), mixed_loop::ROUTINE[i]);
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
    int64_t totalCycles = 0;
    for (auto _ : state) {
        int32_t cycles = 0;
        for (int i = 0; i < STEPS; ++i) {
            if (!cpu.Step(cycles)) {
                state.SkipWithError("undefined opcode");
                return;
            }
        }
        totalCycles += cycles;
        benchmark::DoNotOptimize(cycles);
    }
    state.SetItemsProcessed(state.iterations() * STEPS);
    // The machine's own cycle counts, beside the cycle-exact CPU's bus cycles.
    state.counters["cycles"] =
        benchmark::Counter(static_cast<double>(totalCycles), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(CpuStep);
BENCHMARK_MAIN();
