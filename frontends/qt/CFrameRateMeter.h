#pragma once
#include <chrono>
#include <cstdint>

// The measured frame rate: the frames presented over a period, per second of that period.
// Each reading ends one period and starts the next.
class CFrameRateMeter {
public:
    using Clock = std::chrono::steady_clock;

    // A period starts at now, with no frames counted.
    void Restart(Clock::time_point now);
    void CountFrame() { ++m_nFrames; }
    // The frames per second from the period's start to now (0 for a period of no length); the
    // next period starts at now.
    double Take(Clock::time_point now);

private:
    Clock::time_point m_start;
    int64_t m_nFrames = 0;
};
