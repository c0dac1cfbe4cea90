// Bus cycles and instructions per second of the cycle-exact CPU running the CPU benchmarks'
// program on a plain 64 KB RAM bus: the CPU's own cost per cycle, without a picture unit.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "MixedLoop.h"
#include "cyclecpu/CCycleCpu.h"

namespace {

// Every cycle one access to flat RAM; the interrupt inputs never assert.
class CRamBus {
public:
    uint8_t Read(uint16_t address)
    {
        ++m_nCycles;
        return m_memory[address];
    }
    void Write(uint16_t address, uint8_t value)
    {
        ++m_nCycles;
        m_memory[address] = value;
    }
    bool NmiLine() const { return false; }
    bool IrqLine() const { return false; }
    bool LastReadHalted() const { return false; }

    void Load(uint16_t address, const uint8_t* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            m_memory[static_cast<uint16_t>(address + i)] = bytes[i];
        }
    }
    uint64_t Cycles() const { return m_nCycles; }

private:
    std::array<uint8_t, 0x10000> m_memory{};
    uint64_t m_nCycles = 0;
};

void CycleCpuStep(benchmark::State& state)
{
    CRamBus bus;
    bus.Load(mixed_loop::LOOP_ADDRESS, mixed_loop::LOOP, sizeof(mixed_loop::LOOP));
    bus.Load(mixed_loop::ROUTINE_ADDRESS, mixed_loop::ROUTINE, sizeof(mixed_loop::ROUTINE));
    const uint8_t resetVector[] = {mixed_loop::LOOP_ADDRESS & 0xFF, mixed_loop::LOOP_ADDRESS >> 8};
    bus.Load(0xFFFC, resetVector, sizeof(resetVector));
    CCycleCpu<CRamBus> cpu(bus);
    cpu.PowerOn();

    constexpr int STEPS = 10000;
    const uint64_t startCycles = bus.Cycles();
    for (auto _ : state) {
        for (int i = 0; i < STEPS; ++i) {
            if (!cpu.Step()) {
                state.SkipWithError("the CPU jammed");
                return;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * STEPS);
    state.counters["cycles"] = benchmark::Counter(static_cast<double>(bus.Cycles() - startCycles),
                                                  benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(CycleCpuStep);
BENCHMARK_MAIN();
