#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PpuTestRig.h"
#include "cart/CMapper0.h"
#include "display/CScreen.h"
#include "platform/CSurface.h"
#include "support/CFaultDisplayDevice.h"
#include "support/CTestShell.h"

namespace {

constexpr uint8_t FILL = 13;

struct Box {
    int left;
    int top;
    int right;  // one past
    int bottom;  // one past
    bool operator==(const Box&) const = default;
};

// A PPU drawing into a real screen on the in-memory display device, full screen.
class PpuRender : public testing::Test {
protected:
    void SetUp() override
    {
        m_screen.SetPlatform(&m_device, &m_shell);
        ASSERT_EQ(m_screen.Init(), 0);
        ASSERT_NE(m_screen.Background(), nullptr);
    }

    void Write(uint16_t address, uint8_t value) { m_rig.m_ppu.WriteRegister(address, value); }
    void Render() { m_rig.m_ppu.RenderFrame(); }

    // Every pixel of the tile gets the two-bit value.
    void SolidTile(uint16_t base, uint8_t tile, uint8_t value)
    {
        for (int row = 0; row < 8; ++row) {
            m_rig.m_mapper.m_chr[base + tile * 16 + row] = (value & 1) ? 0xFF : 0x00;
            m_rig.m_mapper.m_chr[base + tile * 16 + row + 8] = (value & 2) ? 0xFF : 0x00;
        }
    }
    // One pixel of the tile gets the two-bit value; the others stay as they are.
    void TilePixel(uint16_t base, uint8_t tile, int x, int y, uint8_t value)
    {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> x);
        uint8_t& low = m_rig.m_mapper.m_chr[base + tile * 16 + y];
        uint8_t& high = m_rig.m_mapper.m_chr[base + tile * 16 + y + 8];
        low = (value & 1) ? (low | bit) : (low & ~bit);
        high = (value & 2) ? (high | bit) : (high & ~bit);
    }
    void Sprite(int index, uint8_t y, uint8_t tile, uint8_t attributes, uint8_t x)
    {
        Write(0x2003, static_cast<uint8_t>(index * 4));
        for (uint8_t value : {y, tile, attributes, x}) {
            Write(0x2004, value);
        }
    }
    // All sprites off screen (Y 240 is never drawn).
    void HideSprites()
    {
        for (int i = 0; i < 64; ++i) {
            Sprite(i, 240, 0, 0, 0);
        }
    }

    static uint8_t& At(CSurface* surface, int x, int y) { return surface->Pixels()[y * surface->Pitch() + x]; }
    uint8_t& Pixel(int x, int y) { return At(m_screen.BackBuffer(), x, y); }
    uint8_t& BackgroundPixel(int x, int y) { return At(m_screen.Background(), x, y); }

    // The smallest box around every back-buffer pixel that differs from the fill colour.
    Box Drawn()
    {
        Box box{320, 240, 0, 0};
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (Pixel(x, y) != FILL) {
                    box = Box{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                              std::max(box.bottom, y + 1)};
                }
            }
        }
        return box;
    }

    CFaultDisplayDevice m_device;
    CTestShell m_shell;
    CScreen m_screen;
    CPpuRig m_rig{true, nullptr, &m_screen};
};

constexpr Box NOTHING{320, 240, 0, 0};

TEST_F(PpuRender, PowerOnFrameFillsTheBackgroundAndDrawsNoSprites)
{
    SolidTile(0x0000, 0, 1);
    Sprite(0, 10, 0, 0, 10);
    m_rig.WriteVram(0x3F11, 0x21);
    m_rig.m_ppu.StartVBlank();
    EXPECT_EQ(m_rig.m_ppu.ReadRegister(0x2002) & 0x80, 0x80);
    EXPECT_EQ(m_device.PresentCount(), 1);
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x < 512; x += 5) {
            ASSERT_EQ(BackgroundPixel(x, y), FILL) << x << "," << y;
        }
    }
    // Full screen presents by flipping: the primary surface now holds the frame.
    CSurface* primary = m_screen.Primary();
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(At(primary, x, y), FILL) << x << "," << y;
        }
    }
}

// Tile 1 (colour $11) sits in name-table memory $000-$3FF, tile 2 (colour $22) in $400-$7FF.
struct QuadrantCase {
    bool vertical;
    uint8_t nameTable;
    uint8_t expected[4];  // top left, top right, bottom left, bottom right
};

TEST_F(PpuRender, QuadrantsFollowTheControlBitsAndTheMirroring)
{
    const QuadrantCase cases[] = {
        {true, 0, {0x11, 0x22, 0x11, 0x22}},  {true, 1, {0x22, 0x11, 0x22, 0x11}},
        {true, 2, {0x11, 0x22, 0x11, 0x22}},  {true, 3, {0x22, 0x11, 0x22, 0x11}},
        {false, 0, {0x11, 0x11, 0x22, 0x22}}, {false, 1, {0x11, 0x11, 0x22, 0x22}},
        {false, 2, {0x22, 0x22, 0x11, 0x11}}, {false, 3, {0x22, 0x22, 0x11, 0x11}},
    };
    SolidTile(0x0000, 1, 1);
    SolidTile(0x0000, 2, 2);
    for (const QuadrantCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical" : "horizontal") << " N=" << int(c.nameTable));
        m_rig.m_ppu.PowerOn(m_rig.m_cpuRam, m_rig.m_nameTableRam, c.vertical, &m_rig.m_mapper, &m_screen);
        m_rig.m_nameTableRam.Write(0x000 + 5 * 32 + 3, 1);
        m_rig.m_nameTableRam.Write(0x400 + 5 * 32 + 3, 2);
        m_rig.WriteVram(0x3F01, 0x11);
        m_rig.WriteVram(0x3F02, 0x22);
        Write(0x2000, c.nameTable);
        Write(0x2001, 0x08);
        Render();
        for (int q = 0; q < 4; ++q) {
            const int x = (q & 1) * 256 + 3 * 8;
            const int y = (q >> 1) * 240 + 5 * 8;
            EXPECT_EQ(BackgroundPixel(x, y), c.expected[q]) << "quadrant " << q;
            EXPECT_EQ(BackgroundPixel(x + 7, y + 7), c.expected[q]) << "quadrant " << q;
            EXPECT_EQ(BackgroundPixel(x + 8, y), 0) << "quadrant " << q << ": the next tile is blank";
        }
        EXPECT_EQ(Pixel(24, 40), c.expected[0]) << "the unscrolled frame shows the top-left quadrant";
    }
}

TEST_F(PpuRender, AttributesChooseThePaletteOfEachQuarterOfTheBlock)
{
    SolidTile(0x1000, 0, 0);  // value 0 everywhere: the colour is the attribute's entry 0
    for (int i = 0; i < 16; ++i) {
        m_rig.WriteVram(static_cast<uint16_t>(0x3F00 + i), static_cast<uint8_t>(0x20 + i));
    }
    // Block (row 4-7, column 8-11) of name table 1: top left 1, top right 2, bottom left 3, bottom right 0.
    m_rig.WriteVram(0x27C0 + 1 * 8 + 2, 0b00111001);
    Write(0x2000, 0x10);  // background patterns from $1000
    Write(0x2001, 0x08);
    Render();
    const struct {
        int row;
        int column;
        uint8_t colour;
    } tiles[] = {{4, 8, 0x24}, {5, 9, 0x24}, {4, 10, 0x28}, {5, 11, 0x28},
                 {6, 8, 0x2C}, {7, 9, 0x2C}, {6, 10, 0x20}, {7, 11, 0x20}};
    for (const auto& t : tiles) {
        EXPECT_EQ(BackgroundPixel(256 + t.column * 8 + 3, t.row * 8 + 3), t.colour)
            << "row " << t.row << " column " << t.column;
        EXPECT_EQ(m_rig.m_ppu.GetAttributeBits(1, t.row, t.column), t.colour - 0x20);
    }
}

// The frame is the 256 x 240 window of the background surface at the scroll position, colour
// 0 shown as 13, and colour 13 in columns 256-319.
TEST_F(PpuRender, FrameIsTheScrolledWindowOfTheBackground)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int i = 0; i < 0x1000; ++i) {
        m_rig.m_mapper.m_chr[i] = next();
    }
    for (int i = 0; i < 0x800; ++i) {
        m_rig.m_nameTableRam.Write(static_cast<uint16_t>(i), next());
    }
    for (int i = 0; i < 16; ++i) {
        m_rig.WriteVram(static_cast<uint16_t>(0x3F00 + i), static_cast<uint8_t>(i % 3 == 0 ? 0 : 0x10 + i));
    }
    Write(0x2001, 0x0A);
    Render();
    // Every background pixel against a plain decode of the four name tables (vertical
    // mirroring: tables 0 and 2 at $000, 1 and 3 at $400 of name-table memory).
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int table = ((y / 240) * 2 + x / 256) & 1;
            const int row = (y % 240) / 8;
            const int column = (x % 256) / 8;
            const auto at = [&](int offset) {
                return m_rig.m_nameTableRam.Read(static_cast<uint16_t>(table * 0x400 + offset));
            };
            const uint8_t tile = at(row * 32 + column);
            const int shift = (row & 2) * 2 + (column & 2);
            const int attribute = (at(0x3C0 + (row / 4) * 8 + column / 4) >> shift) & 3;
            const int bit = 7 - x % 8;
            const int low = (m_rig.m_mapper.m_chr[tile * 16 + y % 8] >> bit) & 1;
            const int high = (m_rig.m_mapper.m_chr[tile * 16 + y % 8 + 8] >> bit) & 1;
            const int entry = attribute * 4 + high * 2 + low;
            ASSERT_EQ(BackgroundPixel(x, y), entry % 3 == 0 ? 0 : 0x10 + entry) << x << "," << y;
        }
    }
    const struct {
        std::vector<uint8_t> writes;
        int x;
        int y;
    } cases[] = {{{0, 0}, 0, 0}, {{255, 239}, 255, 239}, {{17, 100}, 17, 100},
                 {{17, 100, 40, 240}, 40, 100}, {{3, 255, 9}, 9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.x << "," << c.y);
        m_rig.m_ppu.ReadRegister(0x2002);
        Write(0x2005, 0);
        Write(0x2005, 0);
        for (uint8_t value : c.writes) {
            Write(0x2005, value);
        }
        Render();
        int zeros = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t source = x < 256 ? BackgroundPixel(c.x + x, c.y + y) : FILL;
                zeros += source == 0;
                ASSERT_EQ(Pixel(x, y), source == 0 ? FILL : source) << x << "," << y;
            }
        }
        EXPECT_GT(zeros, 0) << "some background pixels have colour 0";
    }
}

TEST_F(PpuRender, BackgroundOffFillsTheSurfaceAndSpritesStillShow)
{
    SolidTile(0x0000, 1, 1);
    for (int i = 0; i < 0x800; ++i) {
        m_rig.m_nameTableRam.Write(static_cast<uint16_t>(i), 1);
    }
    m_rig.WriteVram(0x3F01, 0x11);
    m_rig.WriteVram(0x3F11, 0x21);
    HideSprites();
    Sprite(0, 100, 1, 0, 50);
    Write(0x2001, 0x1A);
    Render();
    ASSERT_EQ(BackgroundPixel(300, 300), 0x11);

    Write(0x2001, 0x10);
    Render();
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 512; ++x) {
            ASSERT_EQ(BackgroundPixel(x, y), FILL) << x << "," << y;
        }
    }
    EXPECT_EQ(Drawn(), (Box{50, 100, 58, 108}));
}

TEST_F(PpuRender, LeftColumnSkipKeepsOldPixelsUntilARedraw)
{
    SolidTile(0x0000, 1, 1);
    SolidTile(0x0000, 2, 2);
    m_rig.WriteVram(0x3F01, 0x11);
    m_rig.WriteVram(0x3F02, 0x22);
    m_rig.m_nameTableRam.Write(0x000, 1);
    m_rig.m_nameTableRam.Write(0x400, 1);
    m_rig.m_nameTableRam.Write(0x001, 1);
    Write(0x2001, 0x0A);
    Render();
    EXPECT_EQ(BackgroundPixel(0, 0), 0x11);
    EXPECT_EQ(BackgroundPixel(256, 0), 0x11);

    // Clearing mask bit 1 alone does not redraw; the next redraw skips column 0 of every table.
    Write(0x2001, 0x08);
    m_rig.WriteVram(0x2000, 2);
    m_rig.WriteVram(0x2400, 2);
    m_rig.WriteVram(0x2001, 2);
    Render();
    EXPECT_EQ(BackgroundPixel(0, 0), 0x11) << "column 0 keeps what it held";
    EXPECT_EQ(BackgroundPixel(256, 0), 0x11);
    EXPECT_EQ(BackgroundPixel(8, 0), 0x22);

    // Setting it again takes effect only at the next redraw caused by something else.
    Write(0x2001, 0x0A);
    Render();
    EXPECT_EQ(BackgroundPixel(0, 0), 0x11);
    Write(0x2005, 0);
    Write(0x2005, 0);
    Render();
    EXPECT_EQ(BackgroundPixel(0, 0), 0x11) << "scrolling does not redraw";
    m_rig.WriteVram(0x2002, 0);
    Render();
    EXPECT_EQ(BackgroundPixel(0, 0), 0x22);
    EXPECT_EQ(BackgroundPixel(256, 0), 0x22);
}

// Which register accesses make the next frame redraw the background surface.
TEST_F(PpuRender, OnlyBackgroundChangesRedrawTheSurface)
{
    const struct {
        const char* name;
        std::function<void(CPpuRig&)> action;
        bool redraws;
    } cases[] = {
        {"scroll", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2005, 9); r.m_ppu.WriteRegister(0x2005, 9); }, false},
        {"control bit 7", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2000, 0x80); }, false},
        {"control bits 2 3 5 6", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2000, 0x6C); }, false},
        {"control bit 0", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2000, 0x01); }, true},
        {"control bit 1", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2000, 0x02); }, true},
        {"control bit 4", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2000, 0x10); }, true},
        {"mask bits 1 2 4", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2001, 0x08 ^ 0x16); }, false},
        {"mask bit 3", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2001, 0x00); }, true},
        {"same mask again", [](CPpuRig& r) { r.m_ppu.WriteRegister(0x2001, 0x08); }, false},
        {"name table", [](CPpuRig& r) { r.WriteVram(0x2FFF, 0); }, true},
        {"background palette", [](CPpuRig& r) { r.WriteVram(0x3F00, 0); }, true},
        {"sprite palette", [](CPpuRig& r) { r.WriteVram(0x3F1F, 0); }, true},
        {"unused space", [](CPpuRig& r) { r.WriteVram(0x3000, 1); }, false},
        {"pattern", [](CPpuRig& r) { r.WriteVram(0x1FFF, 0); }, true},
        {"OAM and DMA",
         [](CPpuRig& r) {
             r.m_ppu.WriteRegister(0x2003, 4);
             r.m_ppu.WriteRegister(0x2004, 4);
             r.m_ppu.WriteRegister(0x4014, 2);
         },
         false},
        {"status and reads",
         [](CPpuRig& r) {
             r.m_ppu.WriteRegister(0x2002, 0xC0);
             r.m_ppu.ReadRegister(0x2002);
             r.ReadVram(0x2000);
             r.m_ppu.EndVBlank();
         },
         false},
    };
    SolidTile(0x0000, 0, 1);
    SolidTile(0x1000, 0, 1);
    m_rig.WriteVram(0x3F01, 0x11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(0x2000, 0x00);
        Write(0x2001, 0x08);
        Render();
        ASSERT_EQ(BackgroundPixel(100, 100), 0x11);
        BackgroundPixel(100, 100) = 0xEE;
        c.action(m_rig);
        Render();
        EXPECT_EQ(BackgroundPixel(100, 100) != 0xEE, c.redraws);
        BackgroundPixel(100, 100) = 0x11;
    }
}

TEST_F(PpuRender, PatternCacheIsDecodedOnlyAfterPatternWrites)
{
    Write(0x2001, 0x08);
    Render();
    EXPECT_EQ(m_rig.m_mapper.m_nReads, 8192) << "the power-on frame decodes both tables";
    m_rig.WriteVram(0x2001, 1);
    m_rig.WriteVram(0x3F01, 0x11);
    m_rig.m_mapper.m_nReads = 0;
    Render();
    EXPECT_EQ(m_rig.m_mapper.m_nReads, 0) << "a name-table change redraws from the cache";
    EXPECT_EQ(BackgroundPixel(8, 0), 0x00);
    m_rig.WriteVram(0x0010, 0xFF);
    Render();
    EXPECT_EQ(m_rig.m_mapper.m_nReads, 8192);
    EXPECT_EQ(BackgroundPixel(8, 0), 0x11) << "the background is redrawn with the new pattern";
    EXPECT_EQ(BackgroundPixel(8, 1), 0x00);
}

// Solid sprites of colour $21 on a background that is off.
struct PlacementCase {
    const char* name;
    uint8_t control;
    uint8_t mask;
    uint8_t y;
    uint8_t x;
    uint8_t tile;
    Box drawn;
};

TEST_F(PpuRender, SpritesArePlacedClippedAndHiddenByTheRules)
{
    const PlacementCase cases[] = {
        {"8x8", 0x00, 0x10, 50, 60, 1, {60, 50, 68, 58}},
        {"sprites off", 0x00, 0x00, 50, 60, 1, NOTHING},
        {"Y 232 reaches row 239", 0x00, 0x10, 232, 60, 1, {60, 232, 68, 240}},
        {"Y 233 not drawn at all", 0x00, 0x10, 233, 60, 1, NOTHING},
        {"X 252 reaches column 259", 0x00, 0x10, 50, 252, 1, {252, 50, 260, 58}},
        {"X 255", 0x00, 0x10, 50, 255, 1, {255, 50, 263, 58}},
        {"X 1 hidden", 0x00, 0x10, 50, 1, 1, NOTHING},
        {"X 2 shows column 9", 0x00, 0x10, 50, 2, 1, {9, 50, 10, 58}},
        {"X 1 with mask bit 2", 0x00, 0x14, 50, 1, 1, {1, 50, 9, 58}},
        {"X 0 with mask bit 2", 0x00, 0x14, 50, 0, 1, {0, 50, 8, 58}},
        {"table $1000 by control bit 3", 0x08, 0x10, 50, 60, 2, {60, 50, 68, 58}},
        {"table $0000 without it", 0x00, 0x10, 50, 60, 2, NOTHING},
        {"8x16", 0x20, 0x10, 100, 60, 3, {60, 100, 68, 116}},
        {"8x16 at Y 228: upper half only", 0x20, 0x10, 228, 60, 3, {60, 228, 68, 236}},
        {"8x16 at Y 250: nothing", 0x20, 0x10, 250, 60, 3, NOTHING},
        {"8x16 X 2 hidden columns", 0x20, 0x10, 100, 2, 3, {9, 100, 10, 116}},
    };
    SolidTile(0x0000, 1, 1);
    SolidTile(0x1000, 2, 1);
    SolidTile(0x0000, 3, 1);
    SolidTile(0x1000, 3, 1);
    m_rig.WriteVram(0x3F11, 0x21);
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        HideSprites();
        Sprite(7, c.y, c.tile, 0x00, c.x);
        Write(0x2000, c.control);
        Write(0x2001, c.mask);
        Render();
        const Box drawn = Drawn();
        EXPECT_EQ(drawn, c.drawn) << drawn.left << "," << drawn.top << " to " << drawn.right << ","
                                  << drawn.bottom;
        for (int y = drawn.top; y < drawn.bottom; ++y) {
            for (int x = drawn.left; x < drawn.right; ++x) {
                ASSERT_EQ(Pixel(x, y), 0x21) << x << "," << y;
            }
        }
    }
}

// Tile 5 at $0000 has one pixel top left (colour $21), tile 5 at $1000 one bottom right ($22).
struct TallCase {
    uint8_t control;
    uint8_t attributes;
    int upperX;
    int upperY;
    int lowerX;
    int lowerY;
};

TEST_F(PpuRender, TallSpriteHalvesComeFromBothTablesAndFlipInPlace)
{
    const TallCase cases[] = {
        {0x20, 0x00, 60, 50, 67, 65}, {0x28, 0x00, 60, 50, 67, 65}, {0x20, 0x40, 67, 50, 60, 65},
        {0x20, 0x80, 60, 57, 67, 58}, {0x20, 0xC0, 67, 57, 60, 58},
    };
    TilePixel(0x0000, 5, 0, 0, 1);
    TilePixel(0x1000, 5, 7, 7, 2);
    SolidTile(0x0000, 4, 3);  // the even neighbour must not be used
    SolidTile(0x1000, 4, 3);
    m_rig.WriteVram(0x3F11, 0x21);
    m_rig.WriteVram(0x3F12, 0x22);
    m_rig.WriteVram(0x3F13, 0x23);
    Write(0x2001, 0x10);
    for (const TallCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << int(c.control) << " attributes " << int(c.attributes));
        HideSprites();
        Sprite(0, 50, 5, c.attributes, 60);
        Write(0x2000, c.control);
        Render();
        EXPECT_EQ(Drawn(), (Box{std::min(c.upperX, c.lowerX), c.upperY, std::max(c.upperX, c.lowerX) + 1,
                                c.lowerY + 1}));
        EXPECT_EQ(Pixel(c.upperX, c.upperY), 0x21);
        EXPECT_EQ(Pixel(c.lowerX, c.lowerY), 0x22);
    }
}

TEST_F(PpuRender, TransparencyIsDecidedByColour)
{
    // Row 0 of tile 1: pixel values 0, 1, 2, 3 from the left; the rest is 0.
    for (int x = 1; x < 4; ++x) {
        TilePixel(0x0000, 1, x, 0, static_cast<uint8_t>(x));
    }
    const uint8_t palette[] = {0x0F, 0x01, 0x02, 0x03, 0x30, 0x0F, 0x16, 0x0F};
    for (int i = 0; i < 8; ++i) {
        m_rig.WriteVram(static_cast<uint16_t>(0x3F10 + i), palette[i]);
    }
    HideSprites();
    Sprite(0, 50, 1, 0x01, 50);  // palette 1
    Sprite(1, 80, 1, 0x00, 50);  // palette 0: value 0 is entry 0, transparent
    Write(0x2001, 0x10);
    Render();
    EXPECT_EQ(Pixel(50, 50), 0x30) << "value 0 drawn: its entry differs from entry 0";
    EXPECT_EQ(Pixel(51, 50), FILL) << "value 1 transparent: its entry equals entry 0";
    EXPECT_EQ(Pixel(52, 50), 0x16);
    EXPECT_EQ(Pixel(53, 50), FILL);
    EXPECT_EQ(Pixel(57, 57), 0x30);
    EXPECT_EQ(Pixel(50, 80), FILL);
    EXPECT_EQ(Pixel(51, 80), 0x01);
    EXPECT_EQ(Pixel(53, 80), 0x03);
    EXPECT_EQ(Pixel(57, 87), FILL);
}

// Two solid sprites at the same place, entry 0 first (colour $21), then entry 1 ($25), over a
// backdrop of colour 13, the sprite palette's entry 0.
TEST_F(PpuRender, OverlapFollowsTheDrawingOrder)
{
    const struct {
        uint8_t first;
        uint8_t second;
        uint8_t visible;
    } cases[] = {{0x00, 0x01, 0x25}, {0x20, 0x21, 0x21}, {0x00, 0x21, 0x21}, {0x20, 0x01, 0x25}};
    SolidTile(0x0000, 1, 1);
    m_rig.WriteVram(0x3F10, FILL);
    m_rig.WriteVram(0x3F11, 0x21);
    m_rig.WriteVram(0x3F15, 0x25);
    Write(0x2001, 0x10);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "attributes " << int(c.first) << ", " << int(c.second));
        HideSprites();
        Sprite(0, 50, 1, c.first, 50);
        Sprite(1, 50, 1, c.second, 50);
        Render();
        EXPECT_EQ(Pixel(53, 53), c.visible);
    }
}

TEST_F(PpuRender, BehindSpritesShowOnlyWhereThePictureHasSpriteEntryZero)
{
    SolidTile(0x0000, 1, 1);
    m_rig.m_nameTableRam.Write(6 * 32 + 6, 1);  // background tile at 48-55, 48-55
    m_rig.WriteVram(0x3F01, 0x11);
    m_rig.WriteVram(0x3F10, FILL);
    m_rig.WriteVram(0x3F11, 0x21);
    HideSprites();
    Sprite(0, 52, 1, 0x20, 52);
    Write(0x2001, 0x18);
    Render();
    EXPECT_EQ(Pixel(53, 53), 0x11) << "hidden behind the background tile";
    EXPECT_EQ(Pixel(57, 57), 0x21) << "shown where the backdrop is 13";
    EXPECT_EQ(Pixel(56, 53), 0x21);
}

// A game with pattern RAM: pattern writes through $2007 show in the next frame.
TEST_F(PpuRender, PatternRamWritesShowInTheNextFrame)
{
    CByteBuffer prg;
    CByteBuffer chr;
    CByteBuffer saveRam;
    prg.Resize(0x4000);
    chr.Resize(0x2000);
    saveRam.Resize(0x2000);
    CMapper0 mapper(&prg, &chr, &saveRam, 0x4000, true);
    m_rig.m_ppu.PowerOn(m_rig.m_cpuRam, m_rig.m_nameTableRam, true, &mapper, &m_screen);
    m_rig.WriteVram(0x3F01, 0x11);
    m_rig.WriteVram(0x3F03, 0x33);
    m_rig.WriteVram(0x2000 + 32 + 1, 1);  // tile 1 at 8-15, 8-15
    Write(0x2001, 0x08);
    Render();
    EXPECT_EQ(Pixel(8, 8), FILL);

    m_rig.SetAddress(0x0010);
    for (int i = 0; i < 8; ++i) {
        Write(0x2007, 0xFF);
    }
    Render();
    EXPECT_EQ(Pixel(8, 8), 0x11);
    EXPECT_EQ(Pixel(15, 15), 0x11);

    m_rig.SetAddress(0x0018);
    for (int i = 0; i < 8; ++i) {
        Write(0x2007, 0xF0);
    }
    Render();
    EXPECT_EQ(Pixel(8, 8), 0x33);
    EXPECT_EQ(Pixel(15, 8), 0x11);
}

TEST_F(PpuRender, NewSurfacesAreRedrawnBeforeTheyAreShown)
{
    SolidTile(0x0000, 1, 1);
    m_rig.m_nameTableRam.Write(0x021, 1);
    m_rig.WriteVram(0x3F01, 0x11);
    Write(0x2001, 0x08);
    Render();
    ASSERT_EQ(Pixel(8, 8), 0x11);

    for (int toggle = 0; toggle < 2; ++toggle) {
        SCOPED_TRACE(m_screen.IsWindowed() ? "to full screen" : "to windowed");
        m_screen.ToggleFullScreen();
        m_rig.m_mapper.m_nReads = 0;
        m_rig.m_ppu.StartVBlank();
        EXPECT_EQ(BackgroundPixel(8, 8), 0x11);
        EXPECT_EQ(At(m_screen.Primary(), 8, 8), 0x11) << "the presented frame";
        EXPECT_EQ(m_rig.m_mapper.m_nReads, 0) << "the pattern cache is still good";
    }
    BackgroundPixel(8, 8) = 0xEE;
    Render();
    EXPECT_EQ(BackgroundPixel(8, 8), 0xEE) << "once redrawn, the surface is reused";
}

TEST_F(PpuRender, FailedLocksSkipDrawingAndTheBackgroundIsRedrawnLater)
{
    SolidTile(0x0000, 1, 1);
    m_rig.m_nameTableRam.Write(0x021, 1);
    m_rig.WriteVram(0x3F01, 0x11);
    m_rig.WriteVram(0x3F11, 0x21);
    HideSprites();
    Sprite(0, 100, 1, 0, 100);
    Write(0x2001, 0x18);

    // Both locks fail on the power-on frame: nothing is drawn, nothing crashes.
    m_device.FailStep(DisplayStep::Lock);
    m_rig.m_ppu.StartVBlank();
    EXPECT_EQ(m_device.PresentCount(), 1);
    EXPECT_EQ(At(m_screen.Primary(), 8, 8), FILL);
    EXPECT_EQ(At(m_screen.Primary(), 100, 100), FILL);

    // The background whose lock failed is drawn at the next frame, though its cache is decoded.
    m_device.ClearFaults();
    Render();
    EXPECT_EQ(Pixel(8, 8), 0x11);
    EXPECT_EQ(Pixel(100, 100), 0x21);

    // Only the background lock fails: sprites still drawn over the old background.
    BackgroundPixel(8, 8) = 0xEE;
    m_rig.WriteVram(0x2022, 1);
    m_device.FailStep(DisplayStep::Lock, DISPLAY_ERR_GENERIC, true);
    Render();
    EXPECT_EQ(Pixel(8, 8), 0xEE);
    EXPECT_EQ(Pixel(16, 8), FILL);
    EXPECT_EQ(Pixel(100, 100), 0x21);
    Render();
    EXPECT_EQ(Pixel(8, 8), 0x11);
    EXPECT_EQ(Pixel(16, 8), 0x11);

    // A pattern write alone: the cache is decoded while the background lock fails, and the
    // redraw still follows at the next frame.
    m_rig.WriteVram(0x0010, 0x00);
    m_device.FailStep(DisplayStep::Lock, DISPLAY_ERR_GENERIC, true);
    Render();
    EXPECT_EQ(Pixel(8, 8), 0x11);
    Render();
    EXPECT_EQ(Pixel(8, 8), FILL) << "row 0 of tile 1 now has value 0";
    EXPECT_EQ(Pixel(8, 9), 0x11);
}

}  // namespace
