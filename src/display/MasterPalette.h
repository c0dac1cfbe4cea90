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

// The display palette: entries 0 to 63 the master colours (not collapsed by the platform),
// entries 64 to 255 black with no flags.
std::array<PaletteEntry, 256> ExpandMasterPalette();
