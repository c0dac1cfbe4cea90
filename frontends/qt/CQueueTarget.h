#pragma once
#include <cstdint>

// The level the audio queue is held at after each frame's samples were added. It starts at
// the least that plays smoothly on an idle machine, rises after every underrun (a busy machine
// delivers frames late), and falls back slowly while none comes; it never rises past the
// latency goal of 40 ms.
class CQueueTarget {
public:
    // 31 ms: about 15 ms are left when the next frame comes.
    static constexpr uint32_t MIN_LEVEL = 1500;
    // 40 ms.
    static constexpr uint32_t MAX_LEVEL = 1920;
    // 5 ms more after an underrun.
    static constexpr uint32_t RISE = 240;
    // Frames per sample of fall: 5 ms back in 16 s without an underrun.
    static constexpr int FRAMES_PER_FALL = 4;

    uint32_t Level() const { return m_nLevel; }
    void OnUnderrun();
    // A frame played.
    void OnFrame();

private:
    uint32_t m_nLevel = MIN_LEVEL;
    int m_nFramesToFall = FRAMES_PER_FALL;
};
