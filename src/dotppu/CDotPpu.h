#pragma once
#include <cstdint>

#include "cart/CPpuBanks.h"
#include "cart/IPpuFetchSchedule.h"
#include "cart/IPpuWatcher.h"
#include "dotppu/CBackgroundPipeline.h"
#include "dotppu/CPaletteRam.h"
#include "dotppu/CScrollRegisters.h"
#include "dotppu/CSpriteEvaluator.h"
#include "dotppu/CSpriteLine.h"
#include "dotppu/CSpriteUnits.h"

class IA12Watcher;
class CStateReader;
class CStateWriter;

// The picture unit clocked dot by dot: 341 dots on each of 262 lines (0-239 visible, 240 idle,
// 241-260 vertical blank, 261 pre-render); odd frames skip line 0's dot 0 when rendering is on as
// the pre-render line's dot 338 starts.
// It reads pattern memory and name tables only through the board's bank table, and keeps its
// own palette RAM, OAM and secondary OAM.
//
// Time is an absolute master dot count since power-on. Dot() is the number of dots run: the
// next dot to run has master index Dot() and frame position (Line(), LineDot()). RunTo catches
// the unit up; an access through ReadRegister or WriteRegister "at Dot() == D" happens after
// dot D-1 ran and before dot D runs, so it sees every change dots up to D-1 made and changes
// what dot D and later do. A flag that dot D sets is seen by accesses at D+1 and later.
class CDotPpu final : public IPpuFetchSchedule {
public:
    static constexpr int WIDTH = 256;
    static constexpr int HEIGHT = 240;
    static constexpr int LINE_DOTS = 341;
    static constexpr int LINES = 262;
    static constexpr int PRE_RENDER_LINE = 261;
    static constexpr int VBLANK_LINE = 241;
    // Pixels: colour number in bits 0-5, the emphasis bits of $2001 in bits 6-8.
    static constexpr uint16_t PIXEL_BITS = 0x1FF;

    // The board's table, set before the first RunTo. Its pages are read at every fetch, so the
    // board may switch banks between any two accesses.
    void SetBanks(CPpuBanks* banks);
    // Power-up: the clock at 0, registers and OAM cleared, the palette at its power-on
    // contents, then the reset below (the reset signal is asserted at power-up too).
    void PowerOn();
    // The console's Reset button: $2000, $2001, t, fine x, the write toggle and the read
    // buffer cleared, the frame restarted at the top of the picture on an even frame; $2000,
    // $2001, $2005 and $2006 ignore writes until the pre-render line clears the vertical-blank
    // flag. OAM, palette, v and OAMADDR are kept.
    void Reset();

    void RunTo(int64_t dot);
    int64_t Dot() const override { return m_nDot; }
    int Line() const override { return m_nLine; }
    int LineDot() const override { return m_nLineDot; }

    // $2000-$2007 at Dot() (the address is taken modulo 8). With S the master dot of line 241's
    // dot 1, which sets the vertical-blank flag: a $2002 read at Dot() == S reads the flag clear
    // and keeps it from being set this frame; reads at S+1 and S+2 read it set and clear it
    // before the NMI output rises at S+3; later reads clear it as usual. A sprite-0 hit on
    // pixel x (drawn by the line's dot x+1) is raised by dot x+2. A $2007 read on a rendering
    // line with rendering on fills the read buffer as dot Dot()+4 runs, from the picture unit's
    // own memory bus (see ReadData).
    uint8_t ReadRegister(uint16_t address);
    // A $2002 read made ahead: the value, and whether NmiLine() or NextEventDot() may have
    // changed with it (the unit ran, or the read cleared the vertical-blank flag or cut the NMI
    // output's hold short).
    struct StatusRead {
        uint8_t value;
        bool outputsChanged;
    };
    // A $2002 read at master dot `dot` (>= Dot()) with the same result and effects as running
    // the unit there first and reading, but without running it while no status bit can change
    // before that dot (no vertical-blank edge, sprite-0 hit or overflow can come yet): a CPU
    // polling $2002 leaves the unit behind to catch up whole lines at a time. `dot` must not
    // pass NextEventDot().
    StatusRead ReadStatusAhead(int64_t dot);
    void WriteRegister(uint16_t address, uint8_t value);

    // The NMI output: the vertical-blank flag and NMI enable ($2000 bit 7) both set. When
    // vertical blank starts at S it rises at Dot() == S+3; enabling NMI while the flag is set
    // raises it at once (again after each disable). It falls when NMI is disabled, when a read
    // clears the flag, and two dots after the pre-render line clears it.
    bool NmiLine() const;
    // The next master dot at which the NMI output changes or a picture completes without any
    // register access.
    int64_t NextEventDot() const;

    // The fetch schedule a board forecasts its interrupt from.
    int PreRenderLine() const override { return PRE_RENDER_LINE; }
    int64_t DotOf(int line, int lineDot) const override { return m_nDot + DotsUntil(line, lineDot); }
    bool Fetching() const override { return RenderingEnabled(); }
    bool BackgroundFromUpperTable() const override;
    bool TallSprites() const override;
    int64_t PendingWriteDot() const override;

    // Pictures completed: one each time vertical blank starts.
    uint64_t FrameCount() const { return m_nFrames; }
    const uint16_t* Picture() const { return m_picture; }
    bool OddFrame() const { return m_bOddFrame; }
    const CScrollRegisters& Scroll() const { return m_scroll; }

    void SaveState(CStateWriter& writer) const;
    bool LoadState(CStateReader& reader);

private:
    void RunSpan(int64_t dot);
    // The earliest dot at which a $2001 or second $2006 write, or a $2007 read's memory access,
    // still takes effect, or NEVER_DOT.
    int64_t PendingAccessDot() const;
    // A pending access's dot, or NEVER_DOT for none (NO_ADDRESS).
    static int64_t DueOrNever(int64_t dot) { return dot == NO_ADDRESS ? NEVER_DOT : dot; }
    bool RenderingEnabled() const;
    bool RenderingLine() const { return m_nLine < HEIGHT || m_nLine == PRE_RENDER_LINE; }
    // The line after this one draws pixels.
    bool NextLineDrawn() const { return m_nLine < HEIGHT - 1 || m_nLine == PRE_RENDER_LINE; }
    // Rendering on and on a line that renders: the registers see the fetches' side effects.
    bool Rendering() const;
    bool SkipsFirstDot() const;
    // A loaded state's event dots lie where the unit itself could have put them.
    bool EventsFitClock() const;
    int64_t DotsUntil(int line, int lineDot) const;
    int SpriteHeight() const;

    void RunIdle(int64_t target);
    void FillIdlePixels(int line, int firstDot, int endDot);
    void NextLine();
    void StartVBlank(int64_t dot);
    void EndVBlank();
    void BeginDot(int dot, uint32_t actions);
    void RunRenderDot();
    void RunFetchDot(uint32_t actions);
    void RunScrollDot(uint32_t actions, bool visible);
    void RunEvaluationDot(int dot, uint32_t actions);
    void RunSpriteFetchDot(int dot, uint32_t actions);
    void RunRenderLine();
    void RunBlock();
    void RunEvaluationBlock(int first, uint32_t actions);
    // The evaluation's write at master dot `dot` found a ninth sprite.
    void SetOverflow(int64_t dot);

    // The fetches; an address goes out on the master dot given.
    void FetchTile(int64_t dot);
    // The same, for a board that watches the fetches or none: without one, nothing the fetch
    // keeps in registers has to be read again after a call that cannot come.
    template <bool watched>
    void FetchTileFor(int64_t dot);
    // A background tile's name-table address going out on master dot `dot`, from v: the one
    // place every rendering path fetches a tile's name byte, so a board watching the fetches
    // (and A12) is told here (`watched` false: the caller knows there is no such board).
    template <bool watched = true>
    uint16_t AddressTileName(uint16_t v, int64_t dot)
    {
        const uint16_t address = NameAddress(v);
        TrackA12(address, dot);
        if constexpr (watched) {
            if (IPpuWatcher* watcher = m_pBanks->ppuWatcher) [[unlikely]] {
                watcher->OnNameFetch(address, dot);
            }
        }
        return address;
    }
    // The sprite fetches' unused name-table address.
    void AddressName(int64_t dot);
    void AddressAttribute(int64_t dot);
    void ReadAttribute();
    void AddressPattern(int64_t dot, uint16_t address);
    static uint16_t NameAddress(uint16_t v);
    static uint16_t AttributeAddress(uint16_t v);
    static uint8_t AttributeShift(uint16_t v);
    uint16_t BackgroundPatternAddress(uint8_t nameByte, uint16_t v) const;
    uint16_t SpritePatternAddress(int slot, int plane) const;
    void BeginSprites();
    void FetchSprite(int slot, int64_t dot);
    // Switching rendering off on a rendering line leaves the secondary OAM address of the dot
    // it stops at as the OAM row that rendering's next dot will overwrite with row 0.
    void WriteMaskAt(uint8_t value);
    int SecondaryAddressAt(int lineDot) const;
    void CorruptOam();
    // Arms the jump past line 0's dot 0 as pre-render dot 340 starts, on odd frames with
    // rendering on.
    void DecideSkip(bool rendering);
    void SkewLine0Sprites();
    // Whether a fetched slot is drawn on the next line.
    bool SlotShown(int slot) const;
    // Slot `slot`'s fetch loads its sprite unit as master dot `dot` (on the current line) runs.
    void DrawSprite(int slot, int64_t dot);
    // Kept apart from the fetch, which it seldom serves.
    void AdvanceSpriteUnits(int64_t dot);
    // The sprite units' view of master dot `dot` on the current line.
    CSpriteUnits::Position SpritePosition(int64_t dot) const;
    // Rendering switched on or off: the units go stale, and back on, the sprite line is drawn
    // again from them for what is left of the line it shows.
    void SwitchSpriteUnits();
    // Dot 339 (master dot `dot`) with rendering on, while the units are stale.
    void StartSpriteCounters(int64_t dot);
    // Tells a board that watches A12 of a rise as the address goes out.
    void TrackA12(uint16_t address, int64_t dot)
    {
        if (IA12Watcher* watcher = m_pBanks->a12Watcher) {
            WatchA12(watcher, address, dot);
        }
    }
    void WatchA12(IA12Watcher* watcher, uint16_t address, int64_t dot);

    bool BackgroundShown(int x) const;
    bool SpritesShown(int x) const;
    uint16_t Compose(int x, uint8_t background, uint8_t sprite, int64_t hitDot);
    void DrawTile(int tile, int64_t lineStart);

    uint8_t ReadMemory(uint16_t address);
    // The byte at an address, as the data bus carries it, without telling a pattern watcher.
    uint8_t PeekMemory(uint16_t address) const;
    uint8_t ReadPattern(uint16_t address);
    uint8_t PatternByte(uint16_t address) const
    {
        return m_pBanks->pattern[address >> 10][address & (CPpuBanks::PAGE_SIZE - 1)];
    }
    uint8_t ReadNameTable(uint16_t address) const;
    void WriteMemory(uint16_t address, uint8_t value);
    uint8_t ReadStatus(int64_t dot);
    int64_t StatusChangeDot();
    int64_t SpriteZeroHitDot() const;
    int64_t DotsUntilLine(int line) const;
    void CountCrowdedLines();
    // Forgets the forecast of the status bits after a change the forecast depends on.
    void ForgetStatusForecast();
    uint8_t ReadOamData();
    void WriteOamData(uint8_t value);
    uint8_t ReadData();
    void RunDataAccess();
    void WriteData(uint8_t value);
    void StepAddress();
    void WriteMask(uint8_t value);
    // The data latch that write-only registers read back: bits in `driven` take `value`.
    void DriveBus(uint8_t value, uint8_t driven, int64_t dot);
    uint8_t DecayedBus(int64_t dot) const;

    CPpuBanks* m_pBanks = nullptr;
    CScrollRegisters m_scroll;
    CBackgroundPipeline m_background;
    CSpriteEvaluator m_evaluator;
    CSpriteLine m_sprites;
    CSpriteUnits m_units;
    CPaletteRam m_palette;

    int64_t m_nDot = 0;
    int m_nLine = 0;
    int m_nLineDot = 0;
    bool m_bOddFrame = false;
    // The coming frame skips line 0's dot 0 (armed on the pre-render line).
    bool m_bSkipNext = false;
    uint64_t m_nFrames = 0;

    uint8_t m_control = 0;
    uint8_t m_mask = 0;
    uint8_t m_status = 0;
    uint8_t m_oamAddress = 0;
    uint8_t m_readBuffer = 0;
    uint8_t m_bus = 0;
    // When each bit of the data latch was last driven, and a dot no later than the oldest of
    // them (the last time all eight were driven), so most reads skip the per-bit decay.
    int64_t m_busRefresh[8] = {};
    int64_t m_nBusOldest = 0;
    // After power-on or reset until the pre-render line: writes to $2000/$2001/$2005/$2006 are lost.
    bool m_bResetSignal = false;
    // A $2002 read just before the flag's dot keeps vertical blank from being flagged.
    bool m_bVBlankSuppressed = false;
    int64_t m_nNmiFromDot = 0;
    // After the pre-render line clears the flag, the NMI output holds until this dot.
    int64_t m_nNmiUntilDot = 0;
    // The dot whose end raises a sprite-0 hit already recorded in m_status.
    int64_t m_nHitDot = 0;
    // The dot whose end raises an overflow already recorded in m_status.
    int64_t m_nOverflowDot = 0;

    // The fetch in progress: its address, and for attributes the quadrant's shift.
    uint16_t m_fetchAddress = 0;
    uint8_t m_attributeShift = 0;
    uint8_t m_spriteLow = 0;
    uint8_t m_spriteHigh = 0;
    uint8_t m_nSpritesFound = 0;
    bool m_bSpriteZeroNext = false;
    bool m_bA12 = false;
    uint8_t m_oamBus = 0;
    // A second $2006 write's address, copied into v as dot m_nAddressDot would start.
    static constexpr int64_t NO_ADDRESS = -1;
    int64_t m_nAddressDot = NO_ADDRESS;
    uint16_t m_nextAddress = 0;
    // A $2007 read made while rendering: its memory access comes as dot m_nDataDot would start
    // (NO_ADDRESS when none is pending), from m_dataAddress (v at the read) should rendering
    // have stopped by then. m_bDataLatched: the access met an address-latch dot, whose low byte
    // the latch took from the data bus (m_dataLatch) instead; it reads as the next dot starts.
    int64_t m_nDataDot = NO_ADDRESS;
    uint16_t m_dataAddress = 0;
    uint8_t m_dataLatch = 0;
    bool m_bDataLatched = false;
    // A $2001 write's value, in effect from dot m_nMaskDot on (NO_ADDRESS when none is pending).
    int64_t m_nMaskDot = NO_ADDRESS;
    uint8_t m_nextMask = 0;
    // The dot rendering last came back on (NO_ADDRESS before any): the shifters load a tile's
    // fetched bytes as the dot before a reload ends, so a reload at this dot, after a dot that
    // did not render, does not happen.
    int64_t m_nResumeDot = NO_ADDRESS;
    // The OAM row that rendering's next dot on a rendering line overwrites, or NO_CORRUPTION.
    static constexpr uint8_t NO_CORRUPTION = 0xFF;
    uint8_t m_corruptRow = NO_CORRUPTION;

    // No status bit changes from m_nSteadyFrom (a Dot() value) until m_nSteadyUntil.
    int64_t m_nSteadyFrom = -1;
    int64_t m_nSteadyUntil = 0;
    // For each line, the first line from it whose evaluation finds at least eight sprites in
    // range (HEIGHT for none): only those can overflow.
    uint8_t m_nextCrowded[HEIGHT + 1] = {};
    bool m_bCrowdStale = true;

    uint8_t m_oam[256] = {};
    uint16_t m_picture[WIDTH * HEIGHT] = {};
};
