#pragma once
#include <cstdint>

// The runner's exit statuses.
enum RunnerExit : int {
    // The run presented every frame it was asked for.
    EXIT_DONE = 0,
    // The image names a mapper other than 0 (the machine ends the process after its message).
    EXIT_UNSUPPORTED_MAPPER = 1,
    // The image cannot be used, the command line or input file is wrong, or an output (the
    // battery save among them) could not be written.
    EXIT_UNUSABLE = 2,
    // The CPU met an undefined opcode before the last frame.
    EXIT_UNDEFINED_OPCODE = 3,
    // --test-result: the test cartridge reported a failure.
    EXIT_TEST_FAILED = 4,
    // --test-result: the test cartridge gave no result within the frames run.
    EXIT_NO_TEST_RESULT = 5,
};

// How a run that powered on ended: the CPU stopped, the main window went away (a display
// failure, already reported) before the last frame, or the run was done.
RunnerExit ClassifyRunEnd(bool cpuRunning, int64_t framesPresented, int64_t frameLimit);
