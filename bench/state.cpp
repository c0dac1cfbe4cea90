// Cost of save states of the demo cartridge: building and loading one in memory, and writing
// one atomically to a file (with its sync to the disk) and reading it back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "headless/CFrameClock.h"
#include "headless/CHeadlessDisplay.h"
#include "headless/CHeadlessShell.h"
#include "machine/CNesApp.h"
#include "platform/CKeySource.h"
#include "sound/IAudioSink.h"

namespace {

// Where the rig's sound goes, unheard.
class CNoSink : public IAudioSink {
public:
    void PlaySamples(const int16_t* /*samples*/, size_t /*count*/) override {}
};

// The demo cartridge powered on, without a window; with sound, its states hold the audio unit.
class CStateRig {
public:
    explicit CStateRig(bool withSound = false)
    {
        m_app.SetPlatform(&m_shell, &m_display, &m_keys);
        if (withSound) {
            std::string error;
            m_app.SetAudioSink(&m_sink, error);
        }
        m_bReady = m_app.PowerOn(DEMO_ROM);
    }
    CNesApp& App() { return m_app; }
    bool IsReady() const { return m_bReady; }

private:
    CHeadlessShell m_shell;
    CKeySource m_keys;
    CFrameClock m_clock{m_shell, m_keys};
    CHeadlessDisplay m_display{m_clock};
    CNoSink m_sink;
    CNesApp m_app;
    bool m_bReady = false;
};

std::string TemporaryPath()
{
    return "/tmp/velocanth-bench-" + std::to_string(::getpid()) + ".state";
}

// The argument: 1 for a machine with sound.
void SaveState(benchmark::State& state)
{
    CStateRig rig(state.range(0) != 0);
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = rig.App().SaveState();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(SaveState)->ArgName("sound")->Arg(0)->Arg(1);

void LoadState(benchmark::State& state)
{
    CStateRig rig(state.range(0) != 0);
    const std::vector<uint8_t> bytes = rig.App().SaveState();
    std::string error;
    for (auto _ : state) {
        if (!rig.App().LoadState(bytes, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(LoadState)->ArgName("sound")->Arg(0)->Arg(1);

void SaveStateFile(benchmark::State& state)
{
    CStateRig rig;
    const std::string path = TemporaryPath();
    std::string error;
    for (auto _ : state) {
        if (!rig.App().SaveStateFile(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(SaveStateFile)->Unit(benchmark::kMillisecond);

void LoadStateFile(benchmark::State& state)
{
    CStateRig rig;
    const std::string path = TemporaryPath();
    std::string error;
    if (!rig.App().SaveStateFile(path, error)) {
        state.SkipWithError(error.c_str());
    }
    for (auto _ : state) {
        if (!rig.App().LoadStateFile(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(LoadStateFile);

}  // namespace

BENCHMARK_MAIN();
