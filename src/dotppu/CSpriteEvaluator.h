#pragma once
#include <cstdint>

class CStateReader;
class CStateWriter;

// Sprite evaluation of one line: secondary OAM cleared over dots 1-64, then over dots 65-256
// primary OAM read on odd dots and secondary OAM written on even dots, up to eight sprites
// whose rows cover the line. Once eight are found the search for a ninth goes on with the
// hardware's fault: a miss advances the byte index m along with the sprite index n, so it
// compares tiles, attributes and x positions as if they were y, and both misses and false
// hits of the overflow flag follow.
class CSpriteEvaluator {
public:
    static constexpr int SECONDARY_SIZE = 32;
    // Dot pairs (an odd read and an even write) between dots 65 and 256.
    static constexpr int STEPS = 96;

    // One even dot 2-64 of the clear: writes $FF to the byte that dot reaches.
    void ClearStep(int dot) { m_secondary[dot / 2 - 1] = 0xFF; }
    void ClearAll();

    // Dot 65: the search starts at the OAM byte OAMADDR points at (sprite n = bits 2-7, byte
    // m = bits 0-1), secondary OAM empty. The first sprite it looks at counts as sprite 0 for
    // the hit; a misaligned start reads other bytes as y and copies across sprites.
    void Begin(uint8_t oamAddress);
    // An odd dot: reads the OAM byte the search looks at into the OAM buffer and returns it.
    uint8_t ReadStep(const uint8_t* oam);
    // An even dot: acts on the byte read; true when this sets the overflow flag. Once eight
    // sprites are found or all 64 looked at, the dot reads the secondary OAM byte at its
    // address into the OAM buffer instead of writing there.
    bool WriteStep(int line, int height);
    // `pairs` odd and even dots at once. Returns the pair (1 on) whose write set the overflow
    // flag, or 0.
    int Steps(const uint8_t* oam, int line, int height, int pairs);
    // Dots 65-256 at once, ending in the state the steps would leave. Returns the step (1-96)
    // that set the overflow flag, or 0.
    int EvaluateLine(const uint8_t* oam, int line, int height, uint8_t oamAddress);

    // The OAM buffer: the byte the last evaluation dot read, which $2004 shows while rendering.
    uint8_t Latch() const { return m_latch; }
    int Found() const { return m_nSecondary >> 2; }
    // The secondary OAM address the search writes next (32 once full).
    int SecondaryAddress() const { return m_nSecondary; }
    // Secondary OAM's first byte copied over the byte at `index`, as OAM corruption does.
    void CopyFirstTo(int index) { m_secondary[index] = m_secondary[0]; }
    bool SpriteZeroFound() const { return m_bSpriteZero; }
    uint8_t Secondary(int index) const { return m_secondary[index]; }

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    enum class EStage : uint8_t { Copy, Overflow, Done };

    static bool InRange(uint8_t y, int line, int height)
    {
        return static_cast<unsigned>(line - y) < static_cast<unsigned>(height);
    }
    void NextSprite();
    void NextByte();
    // The counts fit the stage: a step the evaluation can reach.
    bool StepCanOccur(EStage stage) const;

    uint8_t m_secondary[SECONDARY_SIZE] = {};
    uint8_t m_latch = 0;
    uint8_t m_nSprite = 0;   // n, 0-63
    uint8_t m_nByte = 0;     // m, 0-3
    uint8_t m_nSecondary = 0;
    // Bytes still to read after an overflow hit.
    uint8_t m_nTrailing = 0;
    EStage m_stage = EStage::Done;
    bool m_bSpriteZero = false;
    // No sprite has been looked at yet.
    bool m_bFirst = false;
};
