#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DotPpuRig.h"

namespace {

// The line whose evaluation the reads watch: a y byte from 93 to 100 puts an 8x8 sprite on it.
constexpr int LINE = 100;

// Bytes that no y comparison on LINE takes for in range, unless a case says otherwise:
// sprite n has y $80+n, tile $C0+n, attributes $20+(n mod 4) and x $10+n.
uint8_t Y(int n) { return static_cast<uint8_t>(0x80 + n); }
uint8_t Tile(int n) { return static_cast<uint8_t>(0xC0 + n); }
uint8_t Attributes(int n) { return static_cast<uint8_t>(0x20 + (n & 3)); }
uint8_t X(int n) { return static_cast<uint8_t>(0x10 + n); }

struct Sprite {
    int index;
    uint8_t y;
    uint8_t x;
};

// What $2004 reads as dot `dot` of LINE ends.
struct BusSample {
    int dot;
    uint8_t value;
    const char* what;
};

// Sprites 0-7 with y 93 to 100, all in range, and one more change.
std::vector<Sprite> EightInRange(Sprite other)
{
    std::vector<Sprite> sprites;
    for (int n = 0; n < 8; ++n) {
        sprites.push_back({n, static_cast<uint8_t>(93 + n), X(n)});
    }
    sprites.push_back(other);
    return sprites;
}

struct OamBusCase {
    const char* name;
    // The sprites that differ from the pattern above: y and x.
    std::vector<Sprite> sprites;
    // OAMADDR written at LINE's dot 10, before evaluation starts from it (-1: left at 0, as the
    // line before's sprite fetches leave it).
    int oamAddress;
    std::vector<BusSample> samples;
};

// Two sprites in range: the search looks at all 64, then reads y bytes from sprite 0 on with
// its writes to secondary OAM off, reading the byte at secondary OAM's address (sprite 63's y,
// left by its failed copy) on the even dots.
const OamBusCase FEWER_THAN_EIGHT = {
    "FewerThanEight",
    {{2, 100, X(2)}, {5, 95, X(5)}},
    -1,
    {
        {0, 95, "secondary OAM's first byte, from the line before: sprite 5"},
        {1, 0xFF, "secondary OAM cleared"},
        {64, 0xFF, "secondary OAM cleared"},
        {65, Y(0), "sprite 0's y read"},
        {66, Y(0), "and written to secondary OAM"},
        {67, Y(1), "sprite 1's y"},
        {69, 100, "sprite 2's y, in range"},
        {70, 100, "written"},
        {71, Tile(2), "its tile"},
        {73, Attributes(2), "its attributes"},
        {75, X(2), "its x"},
        {76, X(2), "written"},
        {77, Y(3), "sprite 3's y"},
        {81, 95, "sprite 5's y, in range"},
        {87, X(5), "its x"},
        {89, Y(6), "sprite 6's y"},
        {203, Y(63), "sprite 63's y"},
        {204, Y(63), "written to the third slot"},
        {205, Y(0), "all 64 looked at: sprite 0's y read again"},
        {206, Y(63), "no write: secondary OAM's byte 8 read"},
        {207, Y(1), "sprite 1's y"},
        {208, Y(63), "secondary OAM's byte 8"},
        {255, Y(25), "sprite 25's y"},
        {256, Y(63), "secondary OAM's byte 8"},
        {257, 100, "first slot's y fetched"},
        {258, Tile(2), "its tile"},
        {259, Attributes(2), "its attributes"},
        {260, X(2), "its x"},
        {264, X(2), "its x, for the slot's last dots"},
        {265, 95, "second slot's y"},
        {273, Y(63), "third slot: sprite 63's y"},
        {274, 0xFF, "third slot's tile, still clear"},
        {320, 0xFF, "last slot's x, still clear"},
        {321, 100, "secondary OAM's first byte"},
        {340, 100, "secondary OAM's first byte"},
    },
};

// OAMADDR $F8 at dot 65: the search starts at sprite 62, copies it, and runs past sprite 63 back
// to sprite 0, where it stops copying: sprites 2 and 5 stay out of secondary OAM.
const OamBusCase OAM_ADDRESS_WRAPS = {
    "OamAddressWraps",
    {{2, 100, X(2)}, {5, 95, X(5)}, {62, 100, X(62)}},
    0xF8,
    {
        {64, 0xFF, "secondary OAM cleared"},
        {65, 100, "sprite 62's y, in range"},
        {66, 100, "written"},
        {67, Tile(62), "its tile"},
        {69, Attributes(62), "its attributes"},
        {71, X(62), "its x"},
        {72, X(62), "written"},
        {73, Y(63), "sprite 63's y"},
        {74, Y(63), "written to the second slot"},
        {75, Y(0), "OAMADDR wrapped: sprite 0's y"},
        {76, Y(63), "no write: secondary OAM's byte 4 read"},
        {79, 100, "sprite 2's y, in range but not copied"},
        {80, Y(63), "secondary OAM's byte 4"},
        {81, Y(3), "sprite 3's y: sprite 2's bytes are not read"},
        {255, Y(26), "sprite 26's y"},
        {256, Y(63), "secondary OAM's byte 4"},
        {257, 100, "first slot's y: sprite 62"},
        {258, Tile(62), "its tile"},
        {265, Y(63), "second slot: sprite 63's y"},
        {266, 0xFF, "second slot's tile, still clear"},
        {321, 100, "secondary OAM's first byte"},
    },
};

// Sprites 0-7 in range, then the faulty search for a ninth: n and m both advance on a miss, so
// sprite 11's x (m = 3) is taken for a y in range. The hit reads three more bytes (sprite 12's
// y, tile and attributes) and, m not being 3, leaves n at sprite 12, whose y comes next. The
// even dots read secondary OAM's byte 0: the full secondary OAM's address wrapped to 0.
const OamBusCase DIAGONAL_HIT = {
    "DiagonalHit",
    EightInRange({11, Y(11), 98}),
    -1,
    {
        {65, 93, "sprite 0's y, in range"},
        {67, Tile(0), "its tile"},
        {71, X(0), "its x"},
        {73, 94, "sprite 1's y"},
        {127, X(7), "sprite 7's x"},
        {128, X(7), "written to the last byte of secondary OAM"},
        {129, Y(8), "sprite 8's y: out of range"},
        {130, 93, "no write: secondary OAM's byte 0 read"},
        {131, Tile(9), "n and m both advanced: sprite 9's tile"},
        {132, 93, "secondary OAM's byte 0"},
        {133, Attributes(10), "sprite 10's attributes"},
        {135, 98, "sprite 11's x, in range as a y"},
        {136, 93, "secondary OAM's byte 0"},
        {137, Y(12), "m carried into n: sprite 12's y"},
        {139, Tile(12), "sprite 12's tile"},
        {141, Attributes(12), "sprite 12's attributes"},
        {143, Y(12), "n stays: sprite 12's y again"},
        {144, 93, "secondary OAM's byte 0"},
        {145, Y(13), "sprite 13's y"},
        {245, Y(63), "sprite 63's y"},
        {247, 93, "sprite 0's y"},
        {255, 97, "sprite 4's y"},
        {256, 93, "secondary OAM's byte 0"},
        {257, 93, "first slot's y"},
        {258, Tile(0), "its tile"},
        {313, 100, "last slot's y: sprite 7"},
        {320, X(7), "its x"},
        {321, 93, "secondary OAM's first byte"},
    },
};

// Nine sprites in range: the ninth's y is met with m = 0, its three other bytes follow, and n
// moves on to the next sprite's y.
const OamBusCase NINTH_IN_RANGE = {
    "NinthInRange",
    EightInRange({8, 93, X(8)}),
    -1,
    {
        {129, 93, "sprite 8's y, in range"},
        {130, 93, "secondary OAM's byte 0"},
        {131, Tile(8), "its tile"},
        {133, Attributes(8), "its attributes"},
        {135, X(8), "its x"},
        {136, 93, "secondary OAM's byte 0"},
        {137, Y(9), "sprite 9's y"},
        {139, Y(10), "sprite 10's y"},
    },
};

void PrintTo(const OamBusCase& c, std::ostream* out)
{
    *out << c.name;
}

class OamBusTest : public ::testing::TestWithParam<OamBusCase> {};

// A read at frame position (line, dot) takes the OAM bus as the dot after it ends, so each
// sample reads one dot earlier than the dot it names, on a frame of its own.
TEST_P(OamBusTest, OamDataReadsDuringEvaluationShowTheOamBuffer)
{
    const OamBusCase& c = GetParam();
    CDotPpuRig rig;
    rig.Warm();
    for (int n = 0; n < 64; ++n) {
        rig.SetSprite(n, Y(n), Tile(n), Attributes(n), X(n));
    }
    for (const Sprite& sprite : c.sprites) {
        rig.SetSprite(sprite.index, sprite.y, Tile(sprite.index), Attributes(sprite.index), sprite.x);
    }
    rig.Write(0x2001, 0x18);
    for (const BusSample& sample : c.samples) {
        if (c.oamAddress >= 0) {
            rig.RunToPosition(LINE, 10);
            rig.Write(0x2003, static_cast<uint8_t>(c.oamAddress));
        }
        if (sample.dot == 0) {
            rig.RunToPosition(LINE - 1, CDotPpu::LINE_DOTS - 1);
        } else {
            rig.RunToPosition(LINE, sample.dot - 1);
        }
        EXPECT_EQ(rig.Read(0x2004), sample.value) << "as dot " << sample.dot << " ends: " << sample.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OamBusTest,
                         ::testing::Values(FEWER_THAN_EIGHT, OAM_ADDRESS_WRAPS, DIAGONAL_HIT, NINTH_IN_RANGE),
                         [](const ::testing::TestParamInfo<OamBusCase>& info) { return std::string(info.param.name); });

}  // namespace
