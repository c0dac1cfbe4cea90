#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/MachineRig.h"

namespace {

constexpr double CPU_HZ = 1789773.0;
constexpr double RATE = 48000.0;
constexpr double FRAMES_PER_SECOND = 60.0988;

// The run's sound as the runner wrote it, checked to be 16-bit mono PCM at 48 kHz; options
// are more of the runner's options.
std::vector<int16_t> RunAndReadSound(const std::string& rom, int frames, const std::string& options = "")
{
    ScratchDir dir;
    const std::string wav = dir.File("sound.wav");
    const std::string command = std::string(HEADLESS_BIN) + " " + rom + " --frames " + std::to_string(frames) +
                                " --audio " + wav + " " + options;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 44) {
        ADD_FAILURE() << "no WAV header";
        return {};
    }
    auto le16 = [&](size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    auto le32 = [&](size_t at) { return le16(at) | (uint32_t{static_cast<uint16_t>(le16(at + 2))} << 16); };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le16(20), 1) << "PCM";
    EXPECT_EQ(le16(22), 1) << "channels";
    EXPECT_EQ(le32(24), 48000u) << "sample rate";
    EXPECT_EQ(le16(34), 16) << "bits per sample";
    EXPECT_EQ(le32(40), bytes.size() - 44) << "data size";
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(le16(44 + 2 * i));
    }
    return samples;
}

// The first sample of frame f of the run (frame 1 ends at the first present).
size_t FrameStart(double frame)
{
    return static_cast<size_t>(frame * RATE / FRAMES_PER_SECOND);
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from)) / 32768.0;
}

double Correlation(const std::vector<int16_t>& s, size_t from, size_t to, size_t lag)
{
    double product = 0, a = 0, b = 0;
    for (size_t i = from; i + lag < to; ++i) {
        product += static_cast<double>(s[i]) * s[i + lag];
        a += static_cast<double>(s[i]) * s[i];
        b += static_cast<double>(s[i + lag]) * s[i + lag];
    }
    return product / std::sqrt(a * b + 1e-9);
}

// The frequency of a periodic sound between two samples, near expected: the lag of the best
// autocorrelation within a third of a period of many expected periods, refined between
// samples. (A wider search would find the peak of a neighbouring whole number of periods.)
double MeasureFrequency(const std::vector<int16_t>& s, size_t from, size_t to, double expected)
{
    const double period = RATE / expected;
    const int periods = static_cast<int>(0.4 * static_cast<double>(to - from) / period);
    const size_t low = static_cast<size_t>(periods * period - period / 3);
    const size_t high = static_cast<size_t>(periods * period + period / 3);
    size_t best = low;
    for (size_t lag = low; lag <= high; ++lag) {
        if (Correlation(s, from, to, lag) > Correlation(s, from, to, best)) {
            best = lag;
        }
    }
    const double left = Correlation(s, from, to, best - 1);
    const double middle = Correlation(s, from, to, best);
    const double right = Correlation(s, from, to, best + 1);
    const double offset = 0.5 * (left - right) / (left - 2 * middle + right);
    return RATE * periods / (static_cast<double>(best) + offset);
}

// The first sample from which the sound stays below floor for the next tenth of a second.
size_t SilenceFrom(const std::vector<int16_t>& s, size_t from, double floor)
{
    const size_t window = 480;
    for (size_t i = from; i + 10 * window < s.size(); i += window) {
        bool quiet = true;
        for (size_t w = 0; w < 10 && quiet; ++w) {
            quiet = Rms(s, i + w * window, i + (w + 1) * window) < floor;
        }
        if (quiet) {
            return i;
        }
    }
    return s.size();
}

class ToneFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { s_samples = RunAndReadSound(FixturePath("tones"), 500); }
    // The samples of the events written at the NMI of a frame start one frame later.
    static size_t EventStart(int frame) { return FrameStart(frame + 1); }

    static std::vector<int16_t> s_samples;
};
std::vector<int16_t> ToneFixture::s_samples;

TEST_F(ToneFixture, RunLastsItsFramesAtTheConsoleRate)
{
    EXPECT_NEAR(static_cast<double>(s_samples.size()), 500 * RATE / FRAMES_PER_SECOND, 500 * RATE / 60 * 0.01);
}

// Each tone at the pitch of a real console's clock, within 0.1%: the machine counts more
// cycles per frame than a console, which would otherwise make everything 2.3% sharp.
TEST_F(ToneFixture, TonesSoundAtTheConsolePitch)
{
    struct Case {
        const char* name;
        int frame;
        double expected;
    };
    const Case cases[] = {
        {"pulse, timer 253", 0, CPU_HZ / (16 * 254)},
        {"triangle, timer 200", 60, CPU_HZ / (32 * 201)},
        {"short noise, period 96", 120, CPU_HZ / (96 * 93)},
        {"sample, rate 54, 8 bits a period", 360, CPU_HZ / (54 * 8)},
    };
    for (const Case& c : cases) {
        const size_t from = EventStart(c.frame + 10);
        const size_t to = EventStart(c.frame + 50);
        EXPECT_NEAR(MeasureFrequency(s_samples, from, to, c.expected), c.expected, c.expected * 0.001) << c.name;
    }
}

TEST_F(ToneFixture, EnvelopeDecaysToSilenceInSixteenSteps)
{
    // Period 7: a step every 8 quarter frames of 7457 cycles, 15 steps from 15 to 0.
    const size_t start = EventStart(180);
    const double stepSeconds = 8 * 7457 / CPU_HZ;
    const double early = Rms(s_samples, start + 480, start + 960);
    const double half = Rms(s_samples, start + FrameStart(0) + static_cast<size_t>(7.5 * stepSeconds * RATE),
                            start + static_cast<size_t>(8.5 * stepSeconds * RATE));
    EXPECT_GT(early, 0.02);
    EXPECT_LT(half, early * 0.7);
    EXPECT_GT(half, early * 0.3);
    const double silentAfter = static_cast<double>(SilenceFrom(s_samples, start, 0.002) - start) / RATE;
    EXPECT_NEAR(silentAfter, 15 * stepSeconds, 2 * stepSeconds);
}

TEST_F(ToneFixture, LengthCounterEndsTheNoteOnTime)
{
    // Length 40 half frames of 14,913 cycles.
    const size_t start = EventStart(240);
    EXPECT_GT(Rms(s_samples, start + 480, start + 4800), 0.02);
    const double silentAfter = static_cast<double>(SilenceFrom(s_samples, start, 0.002) - start) / RATE;
    EXPECT_NEAR(silentAfter, 40 * 14913 / CPU_HZ, 0.02);
}

TEST_F(ToneFixture, SweepLowersThePitchUntilTheTargetOverflowsAndMutes)
{
    // Timer 256 grows by half every 8 half frames: 384, 576, 864, 1296; the next timer, 1944,
    // has a target of 2916, beyond $7FF, which mutes the channel. Measured back from the mute.
    const size_t start = EventStart(300);
    const double step = 8 * 14913 / CPU_HZ * RATE;
    const size_t silent = SilenceFrom(s_samples, start, 0.002);
    EXPECT_NEAR(static_cast<double>(silent - start), 4.5 * step, 1.0 * step);
    struct Step {
        int timer;
        double stepsBeforeMute;
    };
    for (const Step st : {Step{1296, 1.0}, Step{864, 2.0}, Step{576, 3.0}}) {
        const double expected = CPU_HZ / (16 * (st.timer + 1));
        const size_t from = silent - static_cast<size_t>((st.stepsBeforeMute - 0.1) * step);
        const size_t to = silent - static_cast<size_t>((st.stepsBeforeMute - 0.9) * step);
        EXPECT_NEAR(MeasureFrequency(s_samples, from, to, expected), expected, expected * 0.01) << st.timer;
    }
}

TEST_F(ToneFixture, ClearingTheEnablesSilencesEveryChannel)
{
    EXPECT_GT(Rms(s_samples, EventStart(425), EventStart(438)), 0.05) << "all channels play";
    EXPECT_LT(Rms(s_samples, EventStart(450), EventStart(495)), 0.0005) << "silent after $4015 = 0";
}

// The accurate machine runs the same audio unit in its own cycles, and its sound reaches the
// file as the classic machine's does: as long as the run, with the demo's music in it.
TEST(AudioOutput, TheAccurateMachinesSoundIsWrittenToo)
{
    const std::vector<int16_t> s = RunAndReadSound(DEMO_ROM, 120, "--machine accurate");
    EXPECT_NEAR(static_cast<double>(s.size()), 120 * RATE / FRAMES_PER_SECOND, 120 * RATE / 60 * 0.01);
    EXPECT_GT(Rms(s, FrameStart(20), FrameStart(110)), 0.01);
}

TEST(AudioOutput, SoundChangesNothingElseInTheRun)
{
    ScratchDir dir;
    const std::string base = std::string(HEADLESS_BIN) + " " + FixturePath("tones") + " --frames 120";
    const std::string plain = base + " --dump-frames " + dir.File("a.raw") + " --trace " + dir.File("a.txt");
    const std::string sound = base + " --dump-frames " + dir.File("b.raw") + " --trace " + dir.File("b.txt") +
                              " --audio " + dir.File("b.wav");
    ASSERT_EQ(std::system(plain.c_str()), 0);
    ASSERT_EQ(std::system(sound.c_str()), 0);
    auto read = [&](const std::string& name) {
        std::ifstream in(dir.File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read("a.raw"), read("b.raw"));
    EXPECT_EQ(read("a.txt"), read("b.txt"));
}

// A run from a state saved at frame 300 sounds as the straight run does from frame 301 on. The
// resampler is not part of the state but starts afresh with the run, so after its first
// milliseconds the sound is the same, its samples taken a fraction of a sample apart (about a
// fifth): the difference, 0.28% of full scale, is that shift of the music (3.9%), and
// anything lost from the audio unit's state would be heard far above it.
TEST(AudioOutput, RunFromAStateSoundsAsTheStraightRun)
{
    ScratchDir dir;
    const std::string input = "--input " + dir.Write("input.txt", "200 Start\n201 -\n");
    const std::string state = dir.File("300.state");
    const std::vector<int16_t> straight = RunAndReadSound(DEMO_ROM, 600, input);
    const std::vector<int16_t> first = RunAndReadSound(DEMO_ROM, 300, input + " --save-state 300:" + state);
    const std::vector<int16_t> rest = RunAndReadSound(DEMO_ROM, 600, input + " --load-state " + state);
    ASSERT_EQ(first.size() + rest.size(), straight.size());

    const size_t settled = static_cast<size_t>(0.010 * RATE);
    double sum = 0;
    for (size_t i = settled; i < rest.size(); ++i) {
        const double difference = static_cast<double>(rest[i]) - static_cast<double>(straight[first.size() + i]);
        sum += difference * difference;
    }
    const double differenceRms = std::sqrt(sum / static_cast<double>(rest.size() - settled)) / 32768.0;
    EXPECT_LT(differenceRms, 0.005);
    EXPECT_GT(Rms(straight, first.size() + settled, straight.size()), 0.03) << "the music plays";
}

}  // namespace
