// Cost of the accurate machine's picture unit alone: frames of a busy scene (background on,
// 64 sprites, some lines with more than eight) caught up in spans of different sizes, as the
// machine's catch-up would run it between register accesses.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "cart/CPpuBanks.h"
#include "dotppu/CDotPpu.h"

namespace {

constexpr int64_t FRAME_DOTS = CDotPpu::LINE_DOTS * CDotPpu::LINES;

class CBusyScene {
public:
    explicit CBusyScene(uint8_t mask)
    {
        uint32_t seed = 2024;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<uint8_t>(seed >> 24);
        };
        for (uint8_t& byte : m_patterns) {
            byte = next();
        }
        for (uint8_t& byte : m_nameTables) {
            byte = next();
        }
        for (int i = 0; i < 8; ++i) {
            m_banks.pattern[i] = m_patterns.data() + i * CPpuBanks::PAGE_SIZE;
        }
        for (int i = 0; i < 4; ++i) {
            m_banks.nameTable[i] = m_nameTables.data() + (i & 1) * CPpuBanks::PAGE_SIZE;
        }
        m_ppu.SetBanks(&m_banks);
        m_ppu.PowerOn();
        // Past the first pre-render line, where writes start to count.
        m_ppu.RunTo(FRAME_DOTS);
        m_ppu.WriteRegister(0x2006, 0x3F);
        m_ppu.WriteRegister(0x2006, 0x00);
        for (int i = 0; i < 32; ++i) {
            m_ppu.WriteRegister(0x2007, static_cast<uint8_t>((i * 5 + 1) & 0x3F));
        }
        m_ppu.WriteRegister(0x2003, 0);
        for (int i = 0; i < 64; ++i) {
            m_ppu.WriteRegister(0x2004, static_cast<uint8_t>(16 + (i % 8) * 26 + (i / 32)));  // y
            m_ppu.WriteRegister(0x2004, static_cast<uint8_t>(i));                              // tile
            m_ppu.WriteRegister(0x2004, static_cast<uint8_t>((i & 3) | (i & 0xE0)));            // attributes
            m_ppu.WriteRegister(0x2004, static_cast<uint8_t>((i / 8) * 30 + 4));              // x
        }
        m_ppu.WriteRegister(0x2000, 0x08);
        m_ppu.WriteRegister(0x2005, 37);
        m_ppu.WriteRegister(0x2005, 101);
        m_ppu.WriteRegister(0x2001, mask);
    }

    std::array<uint8_t, 0x2000> m_patterns{};
    std::array<uint8_t, 0x800> m_nameTables{};
    CPpuBanks m_banks;
    CDotPpu m_ppu;
};

// One frame's dots per iteration, caught up `range(0)` dots at a time.
void RunFrames(benchmark::State& state, uint8_t mask)
{
    CBusyScene scene(mask);
    const int64_t span = state.range(0);
    for (auto _ : state) {
        const int64_t end = scene.m_ppu.Dot() + FRAME_DOTS;
        for (int64_t dot = scene.m_ppu.Dot() + span; dot < end; dot += span) {
            scene.m_ppu.RunTo(dot);
        }
        scene.m_ppu.RunTo(end);
        benchmark::DoNotOptimize(scene.m_ppu.Picture()[1000]);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_DotPpuFrame(benchmark::State& state)
{
    RunFrames(state, 0x1E);
}
BENCHMARK(BM_DotPpuFrame)->Arg(FRAME_DOTS)->Arg(2000)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

// Rendering off: only backdrop pixels and the flag dots.
void BM_DotPpuFrameRenderingOff(benchmark::State& state)
{
    RunFrames(state, 0x00);
}
BENCHMARK(BM_DotPpuFrameRenderingOff)->Arg(FRAME_DOTS)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
