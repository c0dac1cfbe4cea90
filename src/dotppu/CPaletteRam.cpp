#include "dotppu/CPaletteRam.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint8_t COLOUR_BITS = 0x3F;
constexpr uint8_t GREY_COLUMN = 0x30;
constexpr uint8_t MASK_GREYSCALE = 0x01;
constexpr int EMPHASIS_SHIFT = 5;
constexpr int OUTPUT_EMPHASIS_SHIFT = 6;
}  // namespace

void CPaletteRam::PowerOn()
{
    constexpr uint8_t POWER_ON[SIZE] = {
        0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01, 0x20, 0x00, 0x08, 0x00, 0x02,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
    };
    for (int i = 0; i < SIZE; ++i) {
        m_entries[i] = POWER_ON[i];
        Refresh(i);
    }
}

void CPaletteRam::Write(uint16_t address, uint8_t value)
{
    const int index = Index(address);
    m_entries[index] = value & COLOUR_BITS;
    Refresh(index);
    // The mirrored entry puts out the same colour.
    if ((index & 0x03) == 0) {
        Refresh(index ^ 0x10);
    }
}

void CPaletteRam::SetMask(uint8_t mask)
{
    m_colourMask = (mask & MASK_GREYSCALE) ? GREY_COLUMN : COLOUR_BITS;
    m_emphasis = static_cast<uint16_t>((mask >> EMPHASIS_SHIFT) << OUTPUT_EMPHASIS_SHIFT);
    for (int i = 0; i < SIZE; ++i) {
        Refresh(i);
    }
}

void CPaletteRam::Refresh(int index)
{
    m_output[index] = static_cast<uint16_t>((m_entries[Index(static_cast<uint16_t>(index))] & m_colourMask) |
                                            m_emphasis);
}

void CPaletteRam::SaveState(CStateWriter& writer) const
{
    writer.WriteBytes(m_entries);
}

void CPaletteRam::LoadState(CStateReader& reader)
{
    reader.ReadBytes(m_entries);
    for (int i = 0; i < SIZE; ++i) {
        if (m_entries[i] > COLOUR_BITS) {
            reader.Reject("a palette entry beyond colour 63");
        }
    }
}
