#pragma once
#include <cstdint>

class CStateReader;
class CStateWriter;

// The 32 bytes of palette RAM ($3F00-$3F1F, mirrored up to $3FFF) and the colour each entry
// puts out: the 6-bit colour number, greyscale keeping only its column bits 4-5, and the
// colour-emphasis bits of $2001 in bits 6-8.
class CPaletteRam {
public:
    static constexpr int SIZE = 32;

    // The contents at power-on: a 2C02G comes up with a few bits set, the same on each power-up
    // of one console (these are a measured console's, its sprite backdrops mirroring the
    // background ones as always).
    void PowerOn();
    // What the CPU reads back through $2007: greyscale applies, as to the output.
    uint8_t Read(uint16_t address) const { return m_entries[Index(address)] & m_colourMask; }
    void Write(uint16_t address, uint8_t value);
    // Follows $2001's greyscale (bit 0) and emphasis (bits 5-7).
    void SetMask(uint8_t mask);

    // The output of entry `index` (0-31, the sprite entries past 16; entry 0 the backdrop).
    uint16_t Output(int index) const { return m_output[index]; }

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    // $3F10, $3F14, $3F18 and $3F1C are the same bytes as $3F00, $3F04, $3F08 and $3F0C.
    static int Index(uint16_t address)
    {
        const int index = address & 0x1F;
        return (index & 0x13) == 0x10 ? index & 0x0F : index;
    }
    void Refresh(int index);

    uint8_t m_entries[SIZE] = {};
    uint16_t m_output[SIZE] = {};
    uint8_t m_colourMask = 0x3F;
    uint16_t m_emphasis = 0;
};
