#pragma once
#include <cstdint>

// What a running console asks of the program around it.
class IConsoleHost {
public:
    // Takes the keys' state and acts on the program's own keys (Escape quits, F1 writes the
    // screenshot).
    virtual void PollKeys() = 0;
    // The console executed count more instructions, for run statistics.
    virtual void CountInstructions(uint64_t count) = 0;

protected:
    ~IConsoleHost() = default;
};
