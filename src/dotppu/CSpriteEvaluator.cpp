#include "dotppu/CSpriteEvaluator.h"

#include <cstring>

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr int SPRITES = 64;
constexpr int SECONDARY_FULL = 32;
constexpr int TRAILING_BYTES = 3;
}  // namespace

void CSpriteEvaluator::ClearAll()
{
    std::memset(m_secondary, 0xFF, sizeof m_secondary);
}

void CSpriteEvaluator::Begin(uint8_t oamAddress)
{
    m_nSprite = static_cast<uint8_t>(oamAddress >> 2);
    m_nByte = static_cast<uint8_t>(oamAddress & 3);
    m_nSecondary = 0;
    m_nTrailing = 0;
    m_stage = EStage::Copy;
    m_bSpriteZero = false;
    m_bFirst = true;
}

uint8_t CSpriteEvaluator::ReadStep(const uint8_t* oam)
{
    const int byte = m_stage == EStage::Done ? 0 : m_nByte;
    m_latch = oam[m_nSprite * 4 + byte];
    return m_latch;
}

bool CSpriteEvaluator::WriteStep(int line, int height)
{
    const uint8_t read = m_latch;
    if (m_stage != EStage::Copy) {
        // Writes to secondary OAM are off: the dot reads the byte at its address instead, and
        // the OAM buffer holds that.
        m_latch = m_secondary[m_nSecondary & (SECONDARY_SIZE - 1)];
    }
    switch (m_stage) {
    case EStage::Copy:
        m_secondary[m_nSecondary] = m_latch;
        if ((m_nSecondary & 3) == 0) {
            // The first sprite looked at is the one whose hit counts as sprite 0's.
            const bool first = m_bFirst;
            m_bFirst = false;
            if (!InRange(m_latch, line, height)) {
                // A miss moves to the next sprite's y, aligning m again.
                m_nByte = 0;
                NextSprite();
                return false;
            }
            m_bSpriteZero |= first;
        }
        // A hit copies four bytes, m carrying into n: a misaligned start stays misaligned.
        ++m_nSecondary;
        if (++m_nByte == 4) {
            m_nByte = 0;
            m_nSprite = (m_nSprite + 1) & (SPRITES - 1);
            if (m_nSprite == 0) {
                m_stage = EStage::Done;
                return false;
            }
        }
        if (m_nSecondary == SECONDARY_FULL) {
            m_stage = EStage::Overflow;
        }
        return false;
    case EStage::Overflow:
        if (m_nTrailing > 0) {
            if (--m_nTrailing == 0) {
                // After the third byte n moves on only from m = 3: a hit away from a y byte
                // leaves n at the sprite its bytes ran into, whose y is read next.
                if (m_nByte == 3) {
                    m_nSprite = (m_nSprite + 1) & (SPRITES - 1);
                }
                m_nByte = 0;
                m_stage = EStage::Done;
            } else {
                NextByte();
            }
            return false;
        }
        if (InRange(read, line, height)) {
            m_nTrailing = TRAILING_BYTES;
            NextByte();
            return true;
        }
        // The fault: m advances with n.
        m_nByte = (m_nByte + 1) & 3;
        m_nSprite = (m_nSprite + 1) & (SPRITES - 1);
        if (m_nSprite == 0) {
            m_stage = EStage::Done;
        }
        return false;
    case EStage::Done:
        m_nSprite = (m_nSprite + 1) & (SPRITES - 1);
        return false;
    }
    return false;
}

int CSpriteEvaluator::Steps(const uint8_t* oam, int line, int height, int pairs)
{
    int overflowPair = 0;
    for (int pair = 1; pair <= pairs; ++pair) {
        ReadStep(oam);
        if (WriteStep(line, height) && overflowPair == 0) {
            overflowPair = pair;
        }
    }
    return overflowPair;
}

int CSpriteEvaluator::EvaluateLine(const uint8_t* oam, int line, int height, uint8_t oamAddress)
{
    if (oamAddress != 0) {
        // A search from another byte than 0 goes step by step.
        Begin(oamAddress);
        for (int step = 1; step <= STEPS; ++step) {
            ReadStep(oam);
            if (WriteStep(line, height)) {
                Steps(oam, line, height, STEPS - step);
                return step;
            }
        }
        return 0;
    }
    Begin(0);
    int step = 0;
    // The copy stage, a sprite at a time, in locals the compiler can keep in registers.
    int sprite = 0;
    int secondary = 0;
    uint8_t latch = 0;
    bool missedLast = false;
    while (sprite < SPRITES && secondary < SECONDARY_FULL) {
        const uint8_t* bytes = oam + sprite * 4;
        missedLast = !InRange(bytes[0], line, height);
        if (missedLast) {
            latch = bytes[0];
            step += 1;
        } else {
            std::memcpy(m_secondary + secondary, bytes, 4);
            secondary += 4;
            latch = bytes[3];
            step += 4;
        }
        ++sprite;
    }
    // A sprite out of range leaves its y in the first free slot.
    if (missedLast) {
        m_secondary[secondary] = latch;
    }
    m_bSpriteZero = InRange(oam[0], line, height);
    m_bFirst = false;
    m_latch = latch;
    m_nSecondary = static_cast<uint8_t>(secondary);
    m_nSprite = static_cast<uint8_t>(sprite & (SPRITES - 1));
    m_stage = sprite == SPRITES ? EStage::Done : EStage::Overflow;
    int overflowStep = 0;
    while (m_stage == EStage::Overflow) {
        ReadStep(oam);
        ++step;
        if (WriteStep(line, height) && overflowStep == 0) {
            overflowStep = step;
        }
    }
    // The rest reads byte 0 of one sprite after another, each write dot reading secondary OAM.
    const int rest = STEPS - step;
    if (rest > 0) {
        m_latch = m_secondary[m_nSecondary & (SECONDARY_SIZE - 1)];
        m_nSprite = static_cast<uint8_t>((m_nSprite + rest) & (SPRITES - 1));
    }
    return overflowStep;
}

void CSpriteEvaluator::NextSprite()
{
    m_nSprite = (m_nSprite + 1) & (SPRITES - 1);
    if (m_nSprite == 0) {
        m_stage = EStage::Done;
    } else if (m_nSecondary == SECONDARY_FULL) {
        m_stage = EStage::Overflow;
    }
}

void CSpriteEvaluator::NextByte()
{
    if (++m_nByte == 4) {
        m_nByte = 0;
        m_nSprite = (m_nSprite + 1) & (SPRITES - 1);
    }
}

void CSpriteEvaluator::SaveState(CStateWriter& writer) const
{
    writer.WriteBytes(m_secondary);
    writer.Write8(m_latch);
    writer.Write8(m_nSprite);
    writer.Write8(m_nByte);
    writer.Write8(m_nSecondary);
    writer.Write8(m_nTrailing);
    writer.Write8(static_cast<uint8_t>(m_stage));
    writer.WriteFlag(m_bSpriteZero);
    writer.WriteFlag(m_bFirst);
}

void CSpriteEvaluator::LoadState(CStateReader& reader)
{
    reader.ReadBytes(m_secondary);
    m_latch = reader.Read8();
    m_nSprite = reader.Read8();
    m_nByte = reader.Read8();
    m_nSecondary = reader.Read8();
    m_nTrailing = reader.Read8();
    const uint8_t stage = reader.Read8();
    m_bSpriteZero = reader.ReadFlag();
    m_bFirst = reader.ReadFlag();
    if (m_nSprite >= SPRITES || m_nByte > 3 || stage > static_cast<uint8_t>(EStage::Done) ||
        !StepCanOccur(static_cast<EStage>(stage))) {
        reader.Reject("a sprite evaluation step that cannot occur");
    }
    m_stage = static_cast<EStage>(stage);
}

bool CSpriteEvaluator::StepCanOccur(EStage stage) const
{
    switch (stage) {
    case EStage::Copy:
        // Copying a sprite's bytes with room left for this one (m follows the slot's byte
        // unless the search started misaligned).
        return m_nSecondary < SECONDARY_FULL && m_nTrailing == 0;
    case EStage::Overflow:
        // Only a full secondary OAM searches on, a hit's trailing bytes counted down.
        return m_nSecondary == SECONDARY_FULL && m_nTrailing <= TRAILING_BYTES;
    case EStage::Done:
        // A misaligned copy may run off the end of OAM in the middle of a slot.
        return m_nSecondary <= SECONDARY_FULL && m_nTrailing == 0;
    }
    return false;
}
