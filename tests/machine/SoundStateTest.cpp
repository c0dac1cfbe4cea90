// Save states of a machine with sound: the audio unit's section, read and applied with the
// rest of the machine, or refused with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "input/CKeyboard.h"
#include "input/NesKey.h"
#include "sound/CSoundUnit.h"
#include "sound/IAudioSink.h"
#include "sound/SoundTiming.h"
#include "support/MachineRig.h"
#include "support/StateTestFiles.h"

namespace {

constexpr uint32_t APU_TAG = StateTag("APU ");

// The machine with sound. The sink keeps, frame by frame, the samples that the audio unit
// made (before the resampler), and whether each channel was sounding at the frame's end.
class SoundRig : public IAudioSink {
public:
    struct Frame {
        std::vector<float> samples;
        bool channels[5];
    };

    explicit SoundRig(bool withSound = true)
    {
        std::string error;
        if (withSound) {
            EXPECT_TRUE(rig.app.SetAudioSink(this, error)) << error;
        }
        rig.app.SetObserver(nullptr);
    }

    void PlaySamples(const int16_t* /*samples*/, size_t /*count*/) override
    {
        const CApu& apu = rig.app.Sound()->Apu();
        frames[rig.app.Frames()] = {{apu.Samples(), apu.Samples() + apu.SampleCount()},
                                    {apu.Pulse1().IsLengthActive(), apu.Pulse2().IsLengthActive(),
                                     apu.Triangle().IsLengthActive(), apu.Noise().IsLengthActive(),
                                     apu.Dmc().IsPlaying()}};
    }

    // Runs the loop with the demo's buttons (Start at frame 200, which leaves the title);
    // after every loop pass (a scanline) act runs with the frame count and the scanline, and
    // posts quit to end the run. A pass that presented a frame ends at scanline 240.
    void Run(const std::function<void(int64_t, int32_t)>& act)
    {
        rig.shell.SetEventHandler([this, act] {
            rig.keys.SetKey(CKeyboard::KeyCode(NES_KEY_START), rig.app.Frames() == 200);
            act(rig.app.Frames(), rig.app.Scanline());
        });
        rig.app.Run();
    }

    MachineRig rig;
    std::map<int64_t, Frame> frames;
};

struct SavePoint {
    int64_t frame;
    int32_t scanline;
};

// The offset of a field in the APU section's payload; see the fields' SaveState functions.
namespace apu {
constexpr size_t CONSOLE_CYCLES = 0;
constexpr size_t SECOND_FRAME = 4;
constexpr size_t BOX_TIME = 5;
constexpr size_t PULSE1 = 6;
constexpr size_t PULSE2 = 28;
constexpr size_t TRIANGLE = 50;
constexpr size_t NOISE = 63;
constexpr size_t DMC = 79;
constexpr size_t SEQUENCER = 98;
constexpr size_t MIXER = 104;
constexpr size_t SIZE = 177;
// Within a pulse channel; the envelope, then the length counter, come first.
constexpr size_t ENVELOPE_DECAY = 2;
constexpr size_t LENGTH_COUNT = 6;
constexpr size_t LENGTH_ENABLED = 7;
constexpr size_t PULSE_TIMER = 9;
constexpr size_t PULSE_OUTPUT = 11;
constexpr size_t PULSE_DUTY = 12;
constexpr size_t PULSE_STEP = 13;
constexpr size_t PULSE_PERIOD = 14;
constexpr size_t PULSE_SWEEP_SHIFT = 21;
// Within the triangle, after its length counter, timer and output.
constexpr size_t TRIANGLE_STEP = 6;
constexpr size_t TRIANGLE_LINEAR = 9;
// Within the noise channel, after its envelope, length counter, timer and output.
constexpr size_t NOISE_SHIFT = 12;
constexpr size_t NOISE_RATE = 15;
// Within the sample channel, after its timer and output.
constexpr size_t DMC_LEVEL = 5;
constexpr size_t DMC_START = 6;
constexpr size_t DMC_ADDRESS = 10;
constexpr size_t DMC_BITS_LEFT = 17;
// Within the mixer: the two groups' level and sums, the filters, the last box's level.
constexpr size_t PULSES_LEVEL = 0;
constexpr size_t FILTER = 48;
constexpr size_t LAST_BOX_LEVEL = 69;
}  // namespace apu

// The sound after save, load and run on is the straight run's, sample for sample as the
// audio unit made it: saved at a frame's end or in the middle of one, and loaded into a
// machine that was playing elsewhere. A state saved in the middle of a frame leaves out the
// samples made before it, which were already on their way out: the first frame after it
// brings the rest of that frame's samples.
TEST(SoundState, SoundAfterSavingLoadingAndRunningOnIsTheStraightRuns)
{
    constexpr int64_t END = 600;
    // The last in the middle of a kick of the sample channel.
    const SavePoint saves[] = {{150, 240}, {300, 100}, {450, 17}, {427, 240}};
    // Where each loading machine is when it loads: in play, on the title, mid-frame; each in
    // the other frame of the unit's pair of frames (29,780 and 29,781 cycles).
    const SavePoint loads[] = {{261, 240}, {91, 240}, {321, 200}, {130, 240}};

    SoundRig straight;
    ASSERT_TRUE(straight.rig.app.PowerOn(DEMO_ROM));
    std::map<int64_t, std::vector<uint8_t>> states;
    bool samplePlaying = false;
    std::vector<uint8_t> expected;
    straight.Run([&](int64_t frame, int32_t scanline) {
        for (const SavePoint& save : saves) {
            if (frame == save.frame && scanline == save.scanline) {
                states[frame] = straight.rig.app.SaveState();
                samplePlaying |= straight.rig.app.Sound()->Apu().Dmc().IsPlaying();
            }
        }
        if (frame == END && scanline == CNesApp::VBLANK_SCANLINE) {
            expected = straight.rig.app.SaveState();
            straight.rig.shell.PostQuit(0);
        }
    });
    ASSERT_EQ(states.size(), std::size(saves));
    EXPECT_TRUE(samplePlaying) << "a state holds a sample in the middle of its bytes";

    for (size_t i = 0; i < std::size(saves); ++i) {
        const SavePoint save = saves[i];
        const SavePoint load = loads[i];
        SCOPED_TRACE("saved at frame " + std::to_string(save.frame) + ", scanline " + std::to_string(save.scanline));
        SoundRig loaded;
        ASSERT_TRUE(loaded.rig.app.PowerOn(DEMO_ROM));
        bool done = false;
        loaded.Run([&](int64_t frame, int32_t scanline) {
            if (!done && frame == load.frame && scanline == load.scanline) {
                std::string error;
                EXPECT_TRUE(loaded.rig.app.LoadState(states[save.frame], error)) << error;
                EXPECT_EQ(loaded.rig.app.SaveState(), states[save.frame]) << "a loaded state saves as the same bytes";
                loaded.frames.clear();
                done = true;
            } else if (done && frame == END && scanline == CNesApp::VBLANK_SCANLINE) {
                EXPECT_EQ(loaded.rig.app.SaveState(), expected);
                loaded.rig.shell.PostQuit(0);
            }
        });
        ASSERT_TRUE(done);

        // The first frame after the state: the end of the straight run's.
        const std::vector<float>& whole = straight.frames[save.frame + 1].samples;
        const std::vector<float>& rest = loaded.frames[save.frame + 1].samples;
        ASSERT_NEAR(static_cast<double>(whole.size()), CSoundUnit::CONSOLE_CYCLES_PER_TWO_FRAMES / 2.0 / BOX_CYCLES, 1.0);
        ASSERT_LE(rest.size(), whole.size());
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.end() - static_cast<std::ptrdiff_t>(rest.size())));
        EXPECT_EQ(rest.size() == whole.size(), save.scanline == CNesApp::VBLANK_SCANLINE);
        bool sounding[5] = {};
        for (int64_t frame = save.frame + 2; frame <= END; ++frame) {
            ASSERT_EQ(loaded.frames[frame].samples, straight.frames[frame].samples) << "frame " << frame;
            for (int channel = 0; channel < 5; ++channel) {
                sounding[channel] |= straight.frames[frame].channels[channel];
            }
        }
        // The comparison covered every channel playing.
        for (int channel = 0; channel < 5; ++channel) {
            EXPECT_TRUE(sounding[channel]) << "channel " << channel;
        }
    }
}

TEST(SoundState, ARefusedStateLeavesTheMachineAndItsSoundExactlyAsTheyWere)
{
    using Edit = std::function<void(std::vector<uint8_t>&, size_t)>;
    // Puts a number of count bytes at offset in the APU section's payload (which begins at
    // base).
    auto put = [](size_t offset, uint64_t value, int count = 1) -> Edit {
        return [=](std::vector<uint8_t>& bytes, size_t base) { PutNumber(bytes, base + offset, value, count); };
    };
    auto both = [](Edit a, Edit b) -> Edit {
        return [=](std::vector<uint8_t>& bytes, size_t base) {
            a(bytes, base);
            b(bytes, base);
        };
    };
    const size_t pulse1 = apu::PULSE1;
    const size_t sequencer = apu::SEQUENCER;
    struct Case {
        const char* name;
        Edit edit;
        std::string what;
    };
    const Case cases[] = {
        {"place past the frame's end", put(apu::CONSOLE_CYCLES, 29781 + 115, 4), "a place in the frame beyond its end"},
        {"negative place in the frame", put(apu::CONSOLE_CYCLES, 0xFFFFFFFF, 4), "a place in the frame beyond its end"},
        {"second-frame flag of 2", put(apu::SECOND_FRAME, 2), "a flag that is neither 0 nor 1"},
        {"time past the mixer's box", put(apu::BOX_TIME, 16), "a time beyond the mixer's box"},
        {"envelope level of 16", put(pulse1 + apu::ENVELOPE_DECAY, 16), "an envelope value over 15"},
        {"length of 255", both(put(pulse1 + apu::LENGTH_COUNT, 255), put(pulse1 + apu::LENGTH_ENABLED, 1)),
         "a length over 254"},
        {"length in a disabled channel",
         both(put(apu::PULSE2 + apu::LENGTH_COUNT, 10), put(apu::PULSE2 + apu::LENGTH_ENABLED, 0)),
         "a length in a disabled channel"},
        {"timer count of 0", put(pulse1 + apu::PULSE_TIMER, 0, 2), "a timer count out of range"},
        {"timer count past the longest period", put(pulse1 + apu::PULSE_TIMER, 4097, 2), "a timer count out of range"},
        {"pulse output of 16", put(pulse1 + apu::PULSE_OUTPUT, 16), "an output level out of range"},
        {"duty setting of 4", put(pulse1 + apu::PULSE_DUTY, 4), "a duty setting over 3"},
        {"duty position of 8", put(pulse1 + apu::PULSE_STEP, 8), "a duty position over 7"},
        {"pulse period of $800", put(pulse1 + apu::PULSE_PERIOD, 0x800, 2), "a period over $7FF"},
        {"sweep shift of 8", put(pulse1 + apu::PULSE_SWEEP_SHIFT, 8), "a sweep value over 7"},
        {"ramp position of 32", put(apu::TRIANGLE + apu::TRIANGLE_STEP, 32), "a ramp position over 31"},
        {"linear count of 128", put(apu::TRIANGLE + apu::TRIANGLE_LINEAR, 128), "a linear count over 127"},
        {"noise register of 0", put(apu::NOISE + apu::NOISE_SHIFT, 0, 2),
         "a noise register that is 0 or wider than 15 bits"},
        {"noise register of 16 bits", put(apu::NOISE + apu::NOISE_SHIFT, 0x8001, 2),
         "a noise register that is 0 or wider than 15 bits"},
        {"noise rate of 16", put(apu::NOISE + apu::NOISE_RATE, 16), "a rate over 15"},
        {"sample level of 128", put(apu::DMC + apu::DMC_LEVEL, 128), "a level over 127"},
        {"sample start off the 64-byte grid", put(apu::DMC + apu::DMC_START, 0xC001, 2),
         "a sample start or length that $4012 and $4013 cannot set"},
        {"sample read below $8000", put(apu::DMC + apu::DMC_ADDRESS, 0x7FFF, 2),
         "a sample address or byte count out of range"},
        {"sample bit count of 0", put(apu::DMC + apu::DMC_BITS_LEFT, 0), "a bit count out of range"},
        {"frame step 4 of the four-step sequence", both(put(sequencer, 0), put(sequencer + 1, 4)),
         "a frame step out of range"},
        {"frame cycle at its step", both(both(put(sequencer, 0), put(sequencer + 1, 0)), put(sequencer + 2, 7457, 4)),
         "a frame cycle out of range"},
        {"pulse group level of 31", put(apu::MIXER + apu::PULSES_LEVEL, 31, 8), "mixer sums out of range"},
        {"pulse output the mixer never had",
         [](std::vector<uint8_t>& bytes, size_t base) { bytes[base + apu::PULSE1 + apu::PULSE_OUTPUT] ^= 1; },
         "mixer levels that are not the channels' own"},
        {"filter level not a number", put(apu::MIXER + apu::FILTER, 0x7FC00000, 4), "a filter level out of range"},
        {"infinite mixer level", put(apu::MIXER + apu::LAST_BOX_LEVEL, 0x7F800000, 4), "a mixer level out of range"},
    };

    SoundRig machine;
    ASSERT_TRUE(machine.rig.app.PowerOn(DEMO_ROM));
    std::vector<uint8_t> good;
    machine.Run([&](int64_t frame, int32_t scanline) {
        if (scanline != CNesApp::VBLANK_SCANLINE) {
            return;
        }
        // In play, every channel busy; the state is 30 frames older than the machine.
        if (frame == 230) {
            good = machine.rig.app.SaveState();
        }
        if (frame != 260) {
            return;
        }
        const size_t base = SectionOffset(good, APU_TAG);
        ASSERT_NE(base, 0u);
        const std::vector<uint8_t> payload(good.begin() + static_cast<std::ptrdiff_t>(base),
                                           good.begin() + static_cast<std::ptrdiff_t>(base + apu::SIZE));
        ASSERT_EQ(WithSection(WithoutSection(good, APU_TAG), APU_TAG, payload).size(),
                  good.size() + state_format::SECTION_HEADER_SIZE + apu::SIZE)
            << "the section is apu::SIZE bytes long: the offsets above follow its layout";
        const std::vector<uint8_t> before = machine.rig.app.SaveState();
        for (const Case& c : cases) {
            std::vector<uint8_t> bytes = good;
            c.edit(bytes, base);
            std::string error;
            EXPECT_FALSE(machine.rig.app.LoadState(Reseal(bytes), error)) << c.name;
            EXPECT_EQ(error, "the file is damaged: the APU section holds " + c.what) << c.name;
            EXPECT_EQ(machine.rig.app.SaveState(), before) << c.name;
        }
        std::vector<uint8_t> longer = payload;
        longer.push_back(0);
        const std::vector<uint8_t> shorter(payload.begin(), payload.end() - 1);
        for (const auto& [edited, reason] : {std::pair{shorter, "too short"}, std::pair{longer, "too long"}}) {
            std::string error;
            EXPECT_FALSE(machine.rig.app.LoadState(WithSection(WithoutSection(good, APU_TAG), APU_TAG, edited), error));
            EXPECT_EQ(error, std::string("the file is damaged: the APU section is ") + reason);
            EXPECT_EQ(machine.rig.app.SaveState(), before) << reason;
        }
        std::string error;
        EXPECT_TRUE(machine.rig.app.LoadState(good, error)) << "the state itself is good: " << error;
        machine.rig.shell.PostQuit(0);
    });
    EXPECT_FALSE(good.empty());
}

// A state without sound (from a machine without it, or from before states held it) loaded
// into a machine with sound: the audio unit is powered on afresh, silent until the game
// writes its registers, at the machine's place in the frame, so that the frame after it
// brings only the rest of that frame's sound.
TEST(SoundState, AStateWithoutSoundPowersTheUnitOnAfreshAtItsPlaceInTheFrame)
{
    SoundRig fresh;
    ASSERT_TRUE(fresh.rig.app.PowerOn(DEMO_ROM));
    const std::vector<uint8_t> powerOn = fresh.rig.app.SaveState();

    SoundRig machine;
    ASSERT_TRUE(machine.rig.app.PowerOn(DEMO_ROM));
    std::vector<uint8_t> state;
    bool loaded = false;
    machine.Run([&](int64_t frame, int32_t scanline) {
        if (frame == 250 && scanline == 100) {
            state = WithoutSection(machine.rig.app.SaveState(), APU_TAG);
        } else if (!loaded && frame == 261 && scanline == CNesApp::VBLANK_SCANLINE) {
            std::string error;
            ASSERT_TRUE(machine.rig.app.LoadState(state, error)) << error;
            // The unit is the one of a power-on, but for its place in the frame.
            const std::vector<uint8_t> now = machine.rig.app.SaveState();
            const size_t unit = SectionOffset(now, APU_TAG) + apu::BOX_TIME;
            const size_t unitAtPowerOn = SectionOffset(powerOn, APU_TAG) + apu::BOX_TIME;
            EXPECT_TRUE(std::equal(now.begin() + unit, now.begin() + unit + apu::SIZE - apu::BOX_TIME,
                                   powerOn.begin() + unitAtPowerOn));
            machine.frames.clear();
            loaded = true;
        } else if (loaded && frame == 252) {
            machine.rig.shell.PostQuit(0);
        }
    });
    ASSERT_TRUE(loaded);

    // The state is 125 scanlines and some cycles into its frame (counted from the frame's end
    // at scanline 240); the unit's frame is 29,780 or 29,781 console cycles long and is
    // averaged in boxes of BOX_CYCLES.
    const size_t loop = SectionOffset(state, StateTag("LOOP"));
    const int64_t machineCycle = 125 * CNesApp::CYCLES_PER_SCANLINE + state[loop];
    const double consoleCycle = machineCycle * 29780.5 / (CNesApp::SCANLINES_PER_FRAME * CNesApp::CYCLES_PER_SCANLINE);
    const std::vector<float>& rest = machine.frames[251].samples;
    EXPECT_NEAR(static_cast<double>(rest.size()), (29780.5 - consoleCycle) / BOX_CYCLES, 1.5);
    const float loudest = *std::max_element(rest.begin(), rest.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(std::abs(loudest), 1e-6f) << "silent until the game writes its registers";
    EXPECT_NEAR(static_cast<double>(machine.frames[252].samples.size()), 29780.5 / BOX_CYCLES, 1.0);
}

// A machine without sound takes the rest of a state that has sound, and keeps no sound.
TEST(SoundState, AMachineWithoutSoundIgnoresTheSoundOfAState)
{
    SoundRig withSound;
    ASSERT_TRUE(withSound.rig.app.PowerOn(DEMO_ROM));
    std::vector<uint8_t> state;
    withSound.Run([&](int64_t frame, int32_t scanline) {
        if (frame == 250 && scanline == 100) {
            state = withSound.rig.app.SaveState();
            withSound.rig.shell.PostQuit(0);
        }
    });
    const size_t payload = SectionOffset(state, APU_TAG);
    ASSERT_NE(payload, 0u);
    std::vector<uint8_t> rest = state;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(payload - state_format::SECTION_HEADER_SIZE),
               rest.begin() + static_cast<std::ptrdiff_t>(payload + apu::SIZE));

    SoundRig withoutSound(false);
    ASSERT_TRUE(withoutSound.rig.app.PowerOn(DEMO_ROM));
    std::string error;
    ASSERT_TRUE(withoutSound.rig.app.LoadState(state, error)) << error;
    EXPECT_EQ(withoutSound.rig.app.SaveState(), Reseal(rest));
}

}  // namespace
