#include "ppu/CPpu.h"

#include <cstdio>
#include <cstring>

#include "core/ICartridgePort.h"
#include "core/CByteBuffer.h"
#include "display/CScreen.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/StateFormat.h"

namespace {
// Control register bits.
constexpr uint8_t CONTROL_NAME_TABLE = 0x03;
constexpr uint8_t CONTROL_INCREMENT_32 = 0x04;
constexpr uint8_t CONTROL_SPRITE_TABLE = 0x08;
constexpr uint8_t CONTROL_BACKGROUND_TABLE = 0x10;
constexpr uint8_t CONTROL_TALL_SPRITES = 0x20;
constexpr uint8_t CONTROL_BACKGROUND_LAYOUT = CONTROL_NAME_TABLE | CONTROL_BACKGROUND_TABLE;
// Mask register bits.
constexpr uint8_t MASK_BACKGROUND_LEFT = 0x02;
constexpr uint8_t MASK_SPRITES_LEFT = 0x04;
constexpr uint8_t MASK_BACKGROUND = 0x08;
constexpr uint8_t MASK_SPRITES = 0x10;
// Status register bits.
constexpr uint8_t STATUS_VBLANK = 0x80;
constexpr uint8_t STATUS_BIT_6 = 0x40;  // only ever set by a CPU write
// Sprite attribute bits.
constexpr uint8_t SPRITE_BEHIND = 0x20;
constexpr uint8_t SPRITE_FLIP_H = 0x40;
constexpr uint8_t SPRITE_FLIP_V = 0x80;

constexpr uint16_t VRAM_ADDRESS_MASK = 0x3FFF;
constexpr uint16_t NAME_TABLES = 0x2000;
constexpr uint16_t UNUSED_SPACE = 0x3000;
constexpr uint16_t PALETTE_SPACE = 0x3F00;
// Sprites whose top row lies below this one would reach past row 239 and are not drawn.
constexpr int LAST_SPRITE_Y = 232;
// Screen columns 0-8 are hidden while sprites are off in the leftmost columns.
constexpr int FIRST_UNHIDDEN_COLUMN = 9;
constexpr int QUADRANT_WIDTH = 256;
constexpr int QUADRANT_HEIGHT = 240;
// The value 1 in each byte of a 64-bit word.
constexpr uint64_t EVERY_LANE = 0x0101010101010101ull;
constexpr uint32_t STATE_TAG = StateTag("PPU ");
}  // namespace

void CPpu::PowerOn(CByteBuffer& cpuRam, CByteBuffer& nameTableRam, bool verticalMirroring,
                   ICartridgePort* mapper, CScreen* screen)
{
    m_bPatternDirty = 1;
    m_bBackgroundDirty = 1;
    m_control = 0;
    m_mask = 0;
    m_status = 0;
    m_oamAddress = 0;
    m_bScrollToggle = 0;
    m_bAddressToggle = 0;
    m_pCpuRam = &cpuRam;
    m_pNameTableRam = &nameTableRam;
    m_pScreen = screen;
    m_bVerticalMirroring = verticalMirroring ? 1 : 0;
    m_scrollX = 0;
    m_scrollY = 0;
    m_readBuffer = 0xFF;
    m_pMapper = mapper;
}

uint8_t CPpu::ReadRegister(uint16_t address)
{
    switch (address) {
    case ppu_register::CONTROL:
        return m_control;
    case ppu_register::MASK:
        return m_mask;
    case ppu_register::STATUS: {
        const uint8_t status = m_status;
        m_status &= static_cast<uint8_t>(~STATUS_VBLANK);
        m_bScrollToggle = 0;
        return status;
    }
    case ppu_register::OAM_ADDRESS:
        return m_oamAddress;
    case ppu_register::OAM_DATA:
        return m_oam[m_oamAddress++];
    case ppu_register::SCROLL:
        return m_bScrollToggle;
    case ppu_register::VRAM_ADDRESS:
        return m_bAddressToggle;
    case ppu_register::VRAM_DATA:
        return ReadData();
    default:
        std::fputs("Invalid ppu memory read\n", stdout);
        return 0;
    }
}

uint8_t CPpu::ReadData()
{
    const uint16_t address = m_vramAddress;
    AdvanceVramAddress();
    if (address >= PALETTE_SPACE) {
        return PaletteByte(address);
    }
    const uint8_t result = m_readBuffer;
    m_readBuffer = address < NAME_TABLES ? m_pMapper->Read(address) : ReadNameTable(address);
    return result;
}

void CPpu::WriteRegister(uint16_t address, uint8_t value)
{
    switch (address) {
    case ppu_register::CONTROL:
        if ((value ^ m_control) & CONTROL_BACKGROUND_LAYOUT) {
            m_bBackgroundDirty = 1;
        }
        m_control = value;
        break;
    case ppu_register::MASK:
        if ((value ^ m_mask) & MASK_BACKGROUND) {
            m_bBackgroundDirty = 1;
        }
        m_mask = value;
        break;
    case ppu_register::STATUS:
        m_status = value;
        break;
    case ppu_register::OAM_ADDRESS:
        m_oamAddress = value;
        break;
    case ppu_register::OAM_DATA:
        m_oam[m_oamAddress++] = value;
        break;
    case ppu_register::SCROLL:
        WriteScroll(value);
        break;
    case ppu_register::VRAM_ADDRESS:
        WriteAddress(value);
        break;
    case ppu_register::VRAM_DATA:
        WriteData(value);
        break;
    case ppu_register::SPRITE_DMA:
        SpriteDma(value);
        break;
    default:
        break;
    }
}

void CPpu::WriteScroll(uint8_t value)
{
    if (!m_bScrollToggle) {
        m_scrollX = value;
    } else if (value < QUADRANT_HEIGHT) {
        m_scrollY = value;
    }
    m_bScrollToggle ^= 1;
}

void CPpu::WriteAddress(uint8_t value)
{
    if (!m_bAddressToggle) {
        m_addressLatch = static_cast<uint16_t>((value & 0x3F) << 8);
    } else {
        m_vramAddress = m_addressLatch | value;
        m_addressLatch = 0;
    }
    m_bAddressToggle ^= 1;
}

void CPpu::WriteData(uint8_t value)
{
    const uint16_t address = m_vramAddress;
    if (address < NAME_TABLES) {
        m_pMapper->Write(address, value);
        m_bPatternDirty = 1;
    } else if (address < UNUSED_SPACE) {
        WriteNameTable(address, value);
        m_bBackgroundDirty = 1;
    } else if (address >= PALETTE_SPACE) {
        PaletteByte(address) = value;
        m_bBackgroundDirty = 1;
    }
    AdvanceVramAddress();
}

void CPpu::SpriteDma(uint8_t page)
{
    const uint16_t source = static_cast<uint16_t>(page << 8);
    for (int i = 0; i < 256; ++i) {
        m_oam[i] = m_pCpuRam->Read(static_cast<uint16_t>(source + i));
    }
}

void CPpu::AdvanceVramAddress()
{
    const uint16_t step = (m_control & CONTROL_INCREMENT_32) ? 32 : 1;
    m_vramAddress = (m_vramAddress + step) & VRAM_ADDRESS_MASK;
}

uint8_t& CPpu::PaletteByte(uint16_t address)
{
    uint8_t* palette = (address & 0x10) ? m_spritePalette : m_backgroundPalette;
    return palette[address & 0x0F];
}

void CPpu::SaveState(CStateWriter& writer) const
{
    writer.BeginSection(STATE_TAG);
    writer.WriteFlag(m_bPatternDirty);
    writer.WriteFlag(m_bBackgroundDirty);
    writer.Write8(m_control);
    writer.Write8(m_mask);
    writer.Write8(m_status);
    writer.Write8(m_oamAddress);
    writer.WriteFlag(m_bScrollToggle);
    writer.WriteFlag(m_bAddressToggle);
    writer.WriteBytes(m_backgroundPalette);
    writer.WriteBytes(m_spritePalette);
    writer.Write8(m_scrollX);
    writer.Write8(m_scrollY);
    writer.Write16(m_vramAddress);
    writer.Write16(m_addressLatch);
    writer.Write8(m_readBuffer);
    writer.WriteBytes(m_oam);
    writer.EndSection();
}

bool CPpu::LoadState(CStateReader& reader)
{
    reader.EnterSection(STATE_TAG);
    m_bPatternDirty = reader.ReadFlag();
    m_bBackgroundDirty = reader.ReadFlag();
    m_control = reader.Read8();
    m_mask = reader.Read8();
    m_status = reader.Read8();
    m_oamAddress = reader.Read8();
    m_bScrollToggle = reader.ReadFlag();
    m_bAddressToggle = reader.ReadFlag();
    reader.ReadBytes(m_backgroundPalette);
    reader.ReadBytes(m_spritePalette);
    m_scrollX = reader.Read8();
    m_scrollY = reader.Read8();
    m_vramAddress = reader.Read16();
    m_addressLatch = reader.Read16();
    m_readBuffer = reader.Read8();
    reader.ReadBytes(m_oam);
    // The register writes keep these inside video memory's 14 bits and the scroll inside the
    // background surface.
    if (m_vramAddress > VRAM_ADDRESS_MASK || m_addressLatch > VRAM_ADDRESS_MASK) {
        reader.Reject("a video address beyond $3FFF");
    }
    if (m_scrollY >= QUADRANT_HEIGHT) {
        reader.Reject("a vertical scroll beyond the picture");
    }
    return reader.LeaveSection();
}

void CPpu::RebuildAfterLoad(bool backgroundRestored)
{
    const uint8_t patternDirty = m_bPatternDirty;
    RebuildPatternCache();
    m_bPatternDirty = patternDirty;
    if (backgroundRestored) {
        m_nSurfaceGeneration = m_pScreen->SurfaceGeneration();
    } else {
        m_bBackgroundDirty = 1;
    }
}

void CPpu::StartVBlank()
{
    m_status |= STATUS_VBLANK;
    RenderFrame();
    m_pScreen->Present();
}

void CPpu::EndVBlank()
{
    m_status &= static_cast<uint8_t>(~(STATUS_VBLANK | STATUS_BIT_6));
}

uint16_t CPpu::NameTableIndex(uint16_t address) const
{
    if (m_bVerticalMirroring) {
        return address & 0x7FF;
    }
    return address >= 0x2800 ? ((address & 0x3FF) | 0x400) : (address & 0xBFF);
}

uint8_t CPpu::ReadNameTable(uint16_t address) const
{
    return m_pNameTableRam->Read(NameTableIndex(address));
}

void CPpu::WriteNameTable(uint16_t address, uint8_t value)
{
    m_pNameTableRam->Write(NameTableIndex(address), value);
}

void CPpu::RenderFrame()
{
    if (m_bPatternDirty) {
        RebuildPatternCache();
        RedrawBackground();
    } else if (m_bBackgroundDirty || m_nSurfaceGeneration != m_pScreen->SurfaceGeneration()) {
        // A re-created background surface holds nothing of ours yet.
        RedrawBackground();
    }
    m_pScreen->BlitBackground(m_scrollX, m_scrollY);
    if (m_pScreen->LockBackBuffer() != DISPLAY_OK) {
        return;
    }
    if (m_mask & MASK_SPRITES) {
        DrawSprites();
    }
    m_pScreen->UnlockBackBuffer();
}

void CPpu::DrawSprites()
{
    const bool tall = (m_control & CONTROL_TALL_SPRITES) != 0;
    const uint16_t base = (m_control & CONTROL_SPRITE_TABLE) ? 0x1000 : 0x0000;
    for (int entry = 0; entry < 256; entry += 4) {
        const uint8_t* sprite = m_oam + entry;
        if (tall) {
            DrawTallSprite(sprite[0], sprite[3], sprite[1], sprite[2]);
        } else {
            DrawSprite(sprite[0], sprite[3], sprite[1], sprite[2], base);
        }
    }
}

void CPpu::RebuildPatternCache()
{
    for (int table = 0; table < 2; ++table) {
        for (int tile = 0; tile < 256; ++tile) {
            CPatternTile& pattern = m_patternCache[table][tile];
            const int address = table * 0x1000 + tile * 16;
            for (int y = 0; y < 8; ++y) {
                pattern.DecodeRow(y, m_pMapper->Read(static_cast<uint16_t>(address + y)),
                                  m_pMapper->Read(static_cast<uint16_t>(address + y + 8)));
            }
        }
    }
    m_bPatternDirty = 0;
}

void CPpu::RedrawBackground()
{
    if (m_pScreen->LockBackground() != DISPLAY_OK) {
        // Nothing could be drawn: try again at the next frame.
        m_bBackgroundDirty = 1;
        return;
    }
    if (m_mask & MASK_BACKGROUND) {
        // The name table chosen by the control register sits at the top left; the others
        // follow by XOR of the quadrant number.
        const int firstColumn = (m_mask & MASK_BACKGROUND_LEFT) ? 0 : 1;
        for (int row = 0; row < 30; ++row) {
            for (int column = firstColumn; column < 32; ++column) {
                for (int quadrant = 0; quadrant < 4; ++quadrant) {
                    const int nameTable = (m_control & CONTROL_NAME_TABLE) ^ quadrant;
                    const uint8_t tile = ReadNameTable(
                        static_cast<uint16_t>(NAME_TABLES + nameTable * 0x400 + row * 32 + column));
                    DrawBackgroundTile(quadrant, nameTable, row, column, tile);
                }
            }
        }
    } else {
        m_pScreen->FillBackground();
    }
    m_bBackgroundDirty = 0;
    m_nSurfaceGeneration = m_pScreen->SurfaceGeneration();
    m_pScreen->UnlockBackground();
}

void CPpu::DrawBackgroundTile(int quadrant, int nameTable, int row, int column, uint8_t tile)
{
    // A tile row is eight byte lanes of one 64-bit word: each lane's two-bit value selects
    // one of the four colours, all lanes at once.
    const uint8_t* palette = m_backgroundPalette + GetAttributeBits(nameTable, row, column);
    const uint64_t colour0 = palette[0] * EVERY_LANE;
    const uint64_t colour1 = palette[1] * EVERY_LANE;
    const uint64_t colour2 = palette[2] * EVERY_LANE;
    const uint64_t colour3 = palette[3] * EVERY_LANE;
    const CPatternTile& pattern = m_patternCache[(m_control & CONTROL_BACKGROUND_TABLE) ? 1 : 0][tile];
    const int left = (quadrant & 1) * QUADRANT_WIDTH + column * 8;
    const int top = (quadrant >> 1) * QUADRANT_HEIGHT + row * 8;
    for (int y = 0; y < 8; ++y) {
        uint8_t* target = m_pScreen->BackgroundRow(top + y);
        if (!target) {
            return;
        }
        uint64_t values;
        std::memcpy(&values, pattern.Row(y), sizeof values);
        const uint64_t bit0 = (values & EVERY_LANE) * 0xFF;  // 0xFF in lanes of value 1 or 3
        const uint64_t bit1 = ((values >> 1) & EVERY_LANE) * 0xFF;  // 0xFF in lanes of value 2 or 3
        const uint64_t lowPair = colour0 ^ (bit0 & (colour0 ^ colour1));
        const uint64_t highPair = colour2 ^ (bit0 & (colour2 ^ colour3));
        const uint64_t pixels = lowPair ^ (bit1 & (lowPair ^ highPair));
        std::memcpy(target + left, &pixels, sizeof pixels);
    }
}

uint8_t CPpu::GetAttributeBits(int nameTable, int row, int column) const
{
    const uint16_t address = static_cast<uint16_t>(0x23C0 + nameTable * 0x400 + (row / 4) * 8 + column / 4);
    const int shift = (row & 2) * 2 + (column & 2);
    return static_cast<uint8_t>(((ReadNameTable(address) >> shift) & 3) * 4);
}

void CPpu::DrawSprite(int y, uint8_t x, uint8_t tile, uint8_t attributes, uint16_t base)
{
    if (y > LAST_SPRITE_Y || !m_pScreen->BackBufferRow(0)) {
        return;
    }
    const uint8_t transparent = m_spritePalette[0];
    const uint8_t* colours = m_spritePalette + (attributes & 3) * 4;
    const int firstColumn = (m_mask & MASK_SPRITES_LEFT) ? 0 : FIRST_UNHIDDEN_COLUMN;
    const bool flipH = (attributes & SPRITE_FLIP_H) != 0;
    const bool flipV = (attributes & SPRITE_FLIP_V) != 0;
    const bool behind = (attributes & SPRITE_BEHIND) != 0;
    // Sprites are drawn after RenderFrame has brought the pattern cache up to date.
    const CPatternTile& pattern = m_patternCache[base >> 12][tile];
    for (int r = 0; r < 8; ++r) {
        const uint8_t* values = pattern.Row(r);
        uint8_t* target = m_pScreen->BackBufferRow(y + (flipV ? 7 - r : r));
        for (int i = 0; i < 8; ++i) {
            const int column = x + (flipH ? 7 - i : i);
            const uint8_t colour = colours[values[i]];
            if (column < firstColumn || colour == transparent) {
                continue;
            }
            uint8_t& pixel = target[column];
            if (!behind || pixel == transparent) {
                pixel = colour;
            }
        }
    }
}

void CPpu::DrawTallSprite(uint8_t y, uint8_t x, uint8_t tile, uint8_t attributes)
{
    DrawSprite(y, x, tile, attributes, 0x0000);
    DrawSprite(y + 8, x, tile, attributes, 0x1000);
}
