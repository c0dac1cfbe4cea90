#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/COutputFilter.h"
#include "sound/CStepBuffer.h"

class CStateReader;
class CStateWriter;

// Turns the two groups' box sums into samples at the intermediate rate: the console's
// non-linear mixing of each box's average levels, then its output filters. A cartridge with
// a sound chip adds a third group, linear, to the mix before the filters. The pulse group
// counts in pulse volume units; the triangle, noise and sample group counts in units of
// 1 / TND_SCALE of the mixer's tnd input (triangle / 8227 + noise / 12241 + dmc / 22638).
class CMixer {
public:
    static constexpr double TRIANGLE_DIVISOR = 8227.0;
    static constexpr double NOISE_DIVISOR = 12241.0;
    static constexpr double DMC_DIVISOR = 22638.0;
    static constexpr double TND_SCALE = 1099511627776.0;  // 2^40
    // The tnd group's weight of one half step of the triangle, one noise step, one sample step.
    static constexpr int64_t TRIANGLE_HALF_STEP_WEIGHT =
        static_cast<int64_t>(TND_SCALE / (2.0 * TRIANGLE_DIVISOR) + 0.5);
    static constexpr int64_t NOISE_WEIGHT = static_cast<int64_t>(TND_SCALE / NOISE_DIVISOR + 0.5);
    static constexpr int64_t DMC_WEIGHT = static_cast<int64_t>(TND_SCALE / DMC_DIVISOR + 0.5);
    // Each group's level with its channels at their highest: two pulses at 15; the triangle at
    // 30 half steps, noise at 15 and the sample channel at 127.
    static constexpr int64_t PULSES_HIGHEST_LEVEL = 2 * 15;
    static constexpr int64_t TND_HIGHEST_LEVEL = 30 * TRIANGLE_HALF_STEP_WEIGHT + 15 * NOISE_WEIGHT + 127 * DMC_WEIGHT;

    // The cartridge group counts in units of 1 / CARTRIDGE_SCALE of the mixer's output; its
    // level stays within twice the console's full output.
    static constexpr double CARTRIDGE_SCALE = 1099511627776.0;  // 2^40
    static constexpr int64_t CARTRIDGE_HIGHEST_LEVEL = static_cast<int64_t>(2 * CARTRIDGE_SCALE);

    // Samples kept until the owner takes them: a few frames' worth. Later ones are dropped.
    static constexpr size_t SAMPLE_CAPACITY = 8192;

    CMixer();
    // No levels, no samples, the filters at rest.
    void Reset();
    // The filters at rest with level as their input, so that the channels' levels at
    // power-on do not click.
    void SettleFilter(float level) { m_filter.Settle(level); }

    // The mixer's output, 0 to about 1, for a pulse volume sum and a tnd input.
    static float Level(float pulseSum, float tndInput)
    {
        const float pulses = 95.88f * pulseSum / (8128.0f + 100.0f * pulseSum);
        const float tnd = 159.79f * tndInput / (1.0f + 100.0f * tndInput);
        return pulses + tnd;
    }

    CStepBuffer& Pulses() { return m_pulses; }
    CStepBuffer& Tnd() { return m_tnd; }
    CStepBuffer& Cartridge() { return m_cartridge; }
    // Whether the cartridge group is mixed: only while a cartridge sound is attached.
    void MixCartridge(bool mixed) { m_bCartridge = mixed; }

    // Mixes and filters boxes 0 to count - 1 into samples; the box still filling becomes box 0.
    // Works on local copies so that the compiler keeps the running state in registers.
    void MixBoxes(int32_t count);

    // The unfiltered output of the last box mixed.
    float LastBoxLevel() const { return m_fLastBoxLevel; }

    // The groups' boxes, the filters and the last box's level. The samples not yet taken are
    // output, not state.
    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);
    // The cartridge group's box, kept apart from the console's layout.
    void SaveCartridgeState(CStateWriter& writer) const;
    void LoadCartridgeState(CStateReader& reader);

    const float* Samples() const { return m_afSamples.data(); }
    size_t SampleCount() const { return m_nSampleCount; }
    void ClearSamples() { m_nSampleCount = 0; }

private:
    CStepBuffer m_pulses;
    CStepBuffer m_tnd;
    CStepBuffer m_cartridge;
    bool m_bCartridge = false;
    COutputFilter m_filter;
    std::vector<float> m_afSamples;
    size_t m_nSampleCount = 0;
    float m_fLastBoxLevel = 0;
};
