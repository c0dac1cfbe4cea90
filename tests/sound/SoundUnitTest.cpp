#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound/CSoundUnit.h"
#include "sound/IAudioSink.h"

namespace {

// A device's sink that has not started playing: the sound resamples with an adjustable ratio
// and leaves it at its nominal value.
struct CCountingSink : IAudioSink {
    void PlaySamples(const int16_t* /*samples*/, size_t count) override { frames.push_back(count); }
    std::optional<AudioFill> Fill() const override { return AudioFill{}; }
    std::vector<size_t> frames;
};

// The machine's frame: 115 cycles a scanline, 265 scanlines, presents at scanline 240.
class SoundUnitTest : public testing::Test {
protected:
    SoundUnitTest() : m_sound(m_sink, 115, 265, 240)
    {
        std::string error;
        EXPECT_TRUE(m_sound.Open(error)) << error;
        m_sound.SetClock(&m_nCycles, &m_nScanline);
    }
    void At(int32_t scanline, int32_t cycles)
    {
        m_nScanline = scanline;
        m_nCycles = cycles;
    }

    CCountingSink m_sink;
    CSoundUnit m_sound;
    int32_t m_nCycles = 0;
    int32_t m_nScanline = 0;
};

// Every frame brings a frame of sound at the console's rate, 48,000 / 60.0988 samples, however
// the writes fall in it. (The desktop's adjustable resampler gives each frame's share as it
// comes; the fixed one of files gives the same total in larger blocks.)
TEST_F(SoundUnitTest, EveryFrameBringsAFrameOfSound)
{
    m_sound.PowerOn(nullptr);
    for (int frame = 0; frame < 60; ++frame) {
        At(100, 7);
        m_sound.WriteRegister(0x4015, 0x0F);
        At(240, 0);
        m_sound.EndFrame();
    }
    size_t total = 0;
    for (size_t i = 10; i < m_sink.frames.size(); ++i) {
        total += m_sink.frames[i];
        EXPECT_NEAR(static_cast<double>(m_sink.frames[i]), 798.7, 3.0) << "frame " << i;
    }
    EXPECT_NEAR(static_cast<double>(total) / 50, 48000 / 60.0988, 0.5);
}

// A power-on in the middle of a frame (a reset) starts the frame's sound afresh, so the next
// frame is a whole one and not what was left of the old.
TEST_F(SoundUnitTest, PowerOnMidFrameStartsAWholeFrame)
{
    m_sound.PowerOn(nullptr);
    for (int frame = 0; frame < 10; ++frame) {
        At(240, 0);
        m_sound.EndFrame();
    }
    At(200, 50);
    m_sound.WriteRegister(0x4015, 0x00);
    m_sound.PowerOn(nullptr);
    At(240, 0);
    m_sound.EndFrame();
    EXPECT_NEAR(static_cast<double>(m_sink.frames.back()), 798.7, 3.0);
}

}  // namespace
