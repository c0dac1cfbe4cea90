#pragma once
#include <cstdint>

// The fields decoded from an iNES header.
struct RomInfo {
    int32_t prgSize = 0;
    int32_t chrSize = 0;
    uint8_t mapperNumber = 0;
    bool battery = false;
    bool trainer = false;
    bool fourScreen = false;
    bool verticalMirroring = false;
    // Header byte 5 was 0: the cartridge has 8 KB of pattern RAM instead of ROM, and the
    // file holds no pattern data.
    bool chrRam = false;
};
