// Cost of one frame of the accurate machine (cycle-exact CPU, dot-clocked picture unit and the
// audio unit the CPU sees, which always runs), on the demo cartridge (music, sample kicks) and
// the two benchmark cartridges.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "accurate/CAccurateMachine.h"
#include "cart/CCartridge.h"
#include "input/CJoypad.h"

namespace {

struct CLoadedMachine {
    CJoypad pad1;
    CJoypad pad2;
    CAccurateMachine machine;
};

std::unique_ptr<CLoadedMachine> PowerOn(const std::string& path)
{
    std::string error;
    auto cartridge = CCartridge::LoadFile(path, error);
    if (!cartridge) {
        return nullptr;
    }
    auto loaded = std::make_unique<CLoadedMachine>();
    loaded->machine.PowerOn(std::move(cartridge), loaded->pad1, loaded->pad2);
    return loaded;
}

void RunFrames(benchmark::State& state, const std::string& path)
{
    const auto loaded = PowerOn(path);
    if (!loaded) {
        state.SkipWithError(("cannot load " + path).c_str());
        return;
    }
    for (auto _ : state) {
        if (!loaded->machine.RunFrame()) {
            state.SkipWithError("the CPU jammed");
            return;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AccurateFrameDemo(benchmark::State& state)
{
    RunFrames(state, DEMO_ROM);
}
BENCHMARK(BM_AccurateFrameDemo)->Unit(benchmark::kMicrosecond);

void BM_AccurateFrameStatic(benchmark::State& state)
{
    RunFrames(state, std::string(FIXTURE_DIR) + "/bench_static.nes");
}
BENCHMARK(BM_AccurateFrameStatic)->Unit(benchmark::kMicrosecond);

void BM_AccurateFrameNameTable(benchmark::State& state)
{
    RunFrames(state, std::string(FIXTURE_DIR) + "/bench_nametable.nes");
}
BENCHMARK(BM_AccurateFrameNameTable)->Unit(benchmark::kMicrosecond);

void BM_AccurateFrameMmc3Split(benchmark::State& state)
{
    RunFrames(state, std::string(FIXTURE_DIR) + "/bench_mmc3_split.nes");
}
BENCHMARK(BM_AccurateFrameMmc3Split)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
