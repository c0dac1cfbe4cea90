#pragma once
#include <cstdint>
#include <string>

// What a running console asks of the program around it.
class IConsoleHost {
public:
    // Takes the keys' state and acts on the program's own keys (Escape quits, F1 writes the
    // screenshot).
    virtual void PollKeys() = 0;
    // The console executed count more instructions, for run statistics.
    virtual void CountInstructions(uint64_t count) = 0;
    // The battery RAM's file could not be written (error says why); the RAM is kept and the
    // write tried again later.
    virtual void SaveRamNotWritten(const std::string& error) = 0;

protected:
    ~IConsoleHost() = default;
};
