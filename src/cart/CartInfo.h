#pragma once
#include <cstdint>
#include <string>

// How a board wires the console's name-table RAM (or its own four screens).
enum class Mirroring : uint8_t {
    Horizontal,
    Vertical,
    FourScreen,
    OneScreenLow,
    OneScreenHigh,
};

// The timing a NES 2.0 header asks for; anything but NTSC runs with NTSC timing here.
enum class CartTiming : uint8_t {
    Ntsc,
    Pal,
    Multiple,
    Dendy,
};

// What an iNES or NES 2.0 header says about a cartridge, sizes in bytes.
struct CartInfo {
    bool nes2 = false;
    uint16_t mapper = 0;
    uint8_t submapper = 0;
    int64_t prgRomSize = 0;
    int64_t chrRomSize = 0;
    int32_t prgRamSize = 0;
    int32_t prgNvramSize = 0;
    int32_t chrRamSize = 0;
    int32_t chrNvramSize = 0;
    Mirroring mirroring = Mirroring::Horizontal;
    // Header byte 6, bit 0 as written, which `mirroring` hides when bit 3 is set: boards that
    // wire their name tables otherwise read both.
    bool verticalBit = false;
    bool battery = false;
    bool trainer = false;
    CartTiming timing = CartTiming::Ntsc;
    // Vs. System or PlayChoice hardware (header byte 7, bits 0-1).
    uint8_t consoleType = 0;
};
