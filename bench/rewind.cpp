// Rewind's cost and memory: 60 seconds (3,600 frames) of play on either machine with rewind
// off and on, old beside new. The demo is played (Start, then walking and jumping); the
// scrolling cartridge moves its background every frame. The counters give the history's size
// at the end and the seconds of play it holds.
#include <benchmark/benchmark.h>

#include <string>

#include "headless/CFrameClock.h"
#include "headless/CHeadlessDisplay.h"
#include "headless/CHeadlessShell.h"
#include "machine/CInputScript.h"
#include "machine/CNesApp.h"
#include "machine/CRewindHistory.h"
#include "platform/CKeySource.h"

namespace {

constexpr int64_t FRAMES = 3600;
constexpr double FRAMES_PER_SECOND = 60.0988;

// Buttons as the input script numbers them: bit n for logical key n + 1.
constexpr uint8_t A = 0x01;
constexpr uint8_t START = 0x08;
constexpr uint8_t LEFT = 0x40;
constexpr uint8_t RIGHT = 0x80;

CInputScript Play()
{
    CInputScript script;
    script.SetState(100, START);
    script.SetState(104, 0);
    for (int64_t frame = 200; frame < FRAMES; frame += 120) {
        script.SetState(frame, RIGHT);
        script.SetState(frame + 50, RIGHT | A);
        script.SetState(frame + 60, LEFT);
        script.SetState(frame + 100, 0);
    }
    return script;
}

// Arguments: cartridge (0 the demo, 1 the scrolling one), machine (0 classic, 1 accurate),
// rewind (0 off, 1 on).
void SixtySeconds(benchmark::State& state)
{
    const std::string rom = state.range(0) == 0 ? std::string(DEMO_ROM) : std::string(FIXTURE_DIR) + "/scroll_columns.nes";
    const CInputScript script = Play();
    size_t bytes = 0;
    size_t kept = 0;
    for (auto _ : state) {
        CHeadlessShell shell;
        CKeySource keys;
        CFrameClock clock(shell, keys);
        CHeadlessDisplay display(clock);
        CNesApp app;
        app.SetPlatform(&shell, &display, &keys);
        app.SetMachine(state.range(1) == 0 ? MachineKind::Classic : MachineKind::Accurate);
        app.Timeline().SetRewindEnabled(state.range(2) != 0);
        clock.SetInputScript(&script);
        clock.SetFrameLimit(FRAMES);
        if (!app.PowerOn(rom)) {
            state.SkipWithError("the cartridge cannot be opened");
            break;
        }
        clock.Start(0);
        app.Run();
        if (const CRewindHistory* history = app.Timeline().RewindHistory()) {
            bytes = history->MemoryBytes();
            kept = history->Count();
        }
    }
    state.counters["history_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["seconds_kept"] = static_cast<double>(kept) / FRAMES_PER_SECOND;
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(FRAMES) / 1000, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(SixtySeconds)
    ->ArgNames({"scrolling", "accurate", "rewind"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
