#include "display/MasterPalette.h"

#include <cmath>
#include <cstddef>

const std::array<RgbColour, 64> MASTER_COLOURS = {{
    {127, 127, 127}, {0, 0, 255},     {0, 0, 191},     {71, 43, 191},
    {151, 0, 135},   {171, 0, 35},    {171, 19, 0},    {139, 23, 0},
    {83, 48, 0},     {0, 120, 0},     {0, 107, 0},     {0, 91, 0},
    {0, 67, 88},     {0, 0, 0},       {0, 0, 0},       {0, 0, 0},

    {191, 191, 191}, {0, 120, 248},   {0, 88, 248},    {107, 71, 255},
    {219, 0, 205},   {231, 0, 91},    {248, 56, 0},    {231, 95, 19},
    {175, 127, 0},   {0, 184, 0},     {0, 171, 0},     {0, 171, 71},
    {0, 139, 139},   {0, 0, 0},       {0, 0, 0},       {0, 0, 0},

    {248, 248, 248}, {63, 191, 255},  {107, 136, 255}, {152, 120, 248},
    {248, 120, 248}, {248, 88, 152},  {248, 120, 88},  {255, 163, 71},
    {248, 184, 0},   {184, 248, 24},  {91, 219, 87},   {88, 248, 152},
    {0, 235, 219},   {120, 120, 120}, {0, 0, 0},       {0, 0, 0},

    {255, 255, 255}, {167, 231, 255}, {184, 184, 248}, {216, 184, 248},
    {248, 184, 248}, {251, 167, 195}, {240, 208, 176}, {255, 227, 171},
    {251, 219, 123}, {216, 248, 120}, {184, 248, 184}, {184, 248, 216},
    {0, 255, 255},   {248, 216, 248}, {0, 0, 0},       {0, 0, 0},
}};

std::array<PaletteEntry, 256> ExpandMasterPalette()
{
    std::array<PaletteEntry, 256> entries{};
    for (size_t n = 0; n < MASTER_COLOURS.size(); ++n) {
        const RgbColour& colour = MASTER_COLOURS[n];
        entries[n] = PaletteEntry{colour.red, colour.green, colour.blue, PALETTE_NOCOLLAPSE};
    }
    return entries;
}

namespace {
// The console's video signal is attenuated to 0.746 of its level while emphasis applies. A
// primary darkened by both of the other two bits comes to that, so one bit darkens by its root.
const double EMPHASIS_FACTOR = std::sqrt(0.746);

uint32_t Channel(uint8_t level, int darkening)
{
    return static_cast<uint32_t>(std::lround(level * std::pow(EMPHASIS_FACTOR, darkening)));
}
}  // namespace

std::array<uint32_t, 512> EmphasisColours()
{
    std::array<uint32_t, 512> colours{};
    for (size_t pixel = 0; pixel < colours.size(); ++pixel) {
        const RgbColour& colour = MASTER_COLOURS[pixel & 0x3F];
        const bool affected = (pixel & 0x0E) != 0x0E;
        const bool red = affected && (pixel & 0x40);
        const bool green = affected && (pixel & 0x80);
        const bool blue = affected && (pixel & 0x100);
        colours[pixel] = Channel(colour.red, green + blue) << 16 | Channel(colour.green, red + blue) << 8 |
                         Channel(colour.blue, red + green);
    }
    return colours;
}
