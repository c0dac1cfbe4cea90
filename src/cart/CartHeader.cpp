#include "cart/CartHeader.h"

namespace {
constexpr int64_t PRG_UNIT = 16384;
constexpr int64_t CHR_UNIT = 8192;
constexpr int32_t INES_DEFAULT_CHR_RAM = 8192;
constexpr uint8_t FLAG_VERTICAL = 0x01;
constexpr uint8_t FLAG_BATTERY = 0x02;
constexpr uint8_t FLAG_TRAINER = 0x04;
constexpr uint8_t FLAG_FOUR_SCREEN = 0x08;
// The exponent form's largest exponent that still gives a size a file could hold.
constexpr int MAX_EXPONENT = 40;

// A NES 2.0 ROM size from its low byte and high nibble: units, or when the nibble is $F,
// 2^exponent * (multiplier * 2 + 1) bytes. -1 when it is too large to be real.
int64_t Nes2RomSize(uint8_t low, uint8_t high, int64_t unit)
{
    if (high != 0x0F) {
        return (static_cast<int64_t>(high) << 8 | low) * unit;
    }
    const int exponent = low >> 2;
    if (exponent > MAX_EXPONENT) {
        return -1;
    }
    return (int64_t{1} << exponent) * ((low & 3) * 2 + 1);
}

// A NES 2.0 RAM size: 64 << shift bytes, 0 for none.
int32_t Nes2RamSize(uint8_t shift)
{
    return shift == 0 ? 0 : 64 << shift;
}

void ReadNes2(std::span<const uint8_t> h, CartInfo& info)
{
    info.nes2 = true;
    info.mapper = static_cast<uint16_t>(info.mapper | (h[8] & 0x0F) << 8);
    info.submapper = h[8] >> 4;
    info.prgRomSize = Nes2RomSize(h[4], h[9] & 0x0F, PRG_UNIT);
    info.chrRomSize = Nes2RomSize(h[5], h[9] >> 4, CHR_UNIT);
    info.prgRamSize = Nes2RamSize(h[10] & 0x0F);
    info.prgNvramSize = Nes2RamSize(h[10] >> 4);
    info.chrRamSize = Nes2RamSize(h[11] & 0x0F);
    info.chrNvramSize = Nes2RamSize(h[11] >> 4);
    info.timing = static_cast<CartTiming>(h[12] & 3);
}
}  // namespace

bool ParseCartHeader(std::span<const uint8_t> h, int64_t fileSize, CartInfo& info, std::string& error)
{
    if (h.size() < CART_HEADER_SIZE || h[0] != 'N' || h[1] != 'E' || h[2] != 'S' || h[3] != 0x1A) {
        error = "not an iNES image (no NES header)";
        return false;
    }
    CartInfo parsed;
    parsed.battery = (h[6] & FLAG_BATTERY) != 0;
    parsed.trainer = (h[6] & FLAG_TRAINER) != 0;
    parsed.mirroring = (h[6] & FLAG_FOUR_SCREEN) ? Mirroring::FourScreen
                       : (h[6] & FLAG_VERTICAL)  ? Mirroring::Vertical
                                                 : Mirroring::Horizontal;
    parsed.verticalBit = (h[6] & FLAG_VERTICAL) != 0;
    parsed.consoleType = h[7] & 3;
    parsed.mapper = h[6] >> 4;
    if ((h[7] & 0x0C) == 0x08) {
        parsed.mapper = static_cast<uint16_t>(parsed.mapper | (h[7] & 0xF0));
        ReadNes2(h, parsed);
    } else {
        // Old headers carry text in bytes 7-15: their upper mapper nibble is not one.
        const bool tail = h[12] != 0 || h[13] != 0 || h[14] != 0 || h[15] != 0;
        if (!tail) {
            parsed.mapper = static_cast<uint16_t>(parsed.mapper | (h[7] & 0xF0));
        }
        parsed.prgRomSize = h[4] * PRG_UNIT;
        parsed.chrRomSize = h[5] * CHR_UNIT;
        parsed.chrRamSize = h[5] == 0 ? INES_DEFAULT_CHR_RAM : 0;
    }
    if (parsed.prgRomSize <= 0) {
        error = parsed.prgRomSize == 0 ? "the header gives no PRG ROM" : "the header's ROM size is too large";
        return false;
    }
    if (parsed.chrRomSize < 0) {
        error = "the header's ROM size is too large";
        return false;
    }
    const int64_t expected = CART_HEADER_SIZE + (parsed.trainer ? CART_TRAINER_SIZE : 0) + parsed.prgRomSize + parsed.chrRomSize;
    if (fileSize < expected) {
        error = "the image is " + std::to_string(fileSize) + " bytes long but its header announces " +
                std::to_string(expected);
        return false;
    }
    info = parsed;
    return true;
}
