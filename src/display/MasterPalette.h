#pragma once
#include <array>
#include <cstdint>

#include "platform/DisplayTypes.h"

// One colour of the NES master table.
struct RgbColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The 64 NES colours, indexed by colour number.
extern const std::array<RgbColour, 64> MASTER_COLOURS;

// The 512 colours of the accurate machine's pixels (colour number in bits 0-5, the colour
// emphasis bits of $2001 in bits 6-8) as 0x00RRGGBB. Each emphasis bit darkens the two other
// primaries; all three together darken every colour as much as the console's whole signal is
// attenuated. Columns $xE and $xF (black) are not affected.
std::array<uint32_t, 512> EmphasisColours();

// The display palette: entries 0 to 63 the master colours (not collapsed by the platform),
// entries 64 to 255 black with no flags.
std::array<PaletteEntry, 256> ExpandMasterPalette();
