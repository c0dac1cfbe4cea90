#include "dotppu/CDotPpu.h"

#include <algorithm>
#include <cstring>

#include "cart/CPpuBanks.h"
#include "cart/IA12Watcher.h"
#include "cart/IPatternWatcher.h"
#include "cart/IPpuWatcher.h"
#include "dotppu/DotActions.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/StateFormat.h"

namespace {
constexpr uint8_t CONTROL_INCREMENT_32 = 0x04;
constexpr uint8_t CONTROL_SPRITE_TABLE = 0x08;
constexpr uint8_t CONTROL_BACKGROUND_TABLE = 0x10;
constexpr uint8_t CONTROL_TALL_SPRITES = 0x20;
constexpr uint8_t CONTROL_NMI = 0x80;
constexpr uint8_t MASK_BACKGROUND_LEFT = 0x02;
constexpr uint8_t MASK_SPRITES_LEFT = 0x04;
constexpr uint8_t MASK_BACKGROUND = 0x08;
constexpr uint8_t MASK_SPRITES = 0x10;
constexpr uint8_t MASK_RENDERING = MASK_BACKGROUND | MASK_SPRITES;
constexpr uint8_t MASK_LEFT_COLUMNS = MASK_BACKGROUND_LEFT | MASK_SPRITES_LEFT;
constexpr uint8_t STATUS_VBLANK = 0x80;
constexpr uint8_t STATUS_SPRITE_ZERO_HIT = 0x40;
constexpr uint8_t STATUS_OVERFLOW = 0x20;
constexpr uint8_t STATUS_FLAGS = STATUS_VBLANK | STATUS_SPRITE_ZERO_HIT | STATUS_OVERFLOW;
constexpr uint8_t SPRITE_FLIP_V = 0x80;

constexpr uint16_t ADDRESS_MASK = 0x3FFF;
constexpr uint16_t NAME_TABLES = 0x2000;
constexpr uint16_t ATTRIBUTE_TABLE = 0x23C0;
constexpr uint16_t PALETTE_SPACE = 0x3F00;
constexpr uint16_t ADDRESS_A12 = 0x1000;
constexpr uint8_t PALETTE_BITS = 0x3F;

constexpr int TILES = 32;
constexpr int SPRITE_SLOTS = 8;
constexpr int FIRST_SPRITE_DOT = 257;
constexpr int FIRST_PREFETCH_DOT = 321;
// Sprite slot 0's pattern bytes, fetched by dots 257-264, are in the sprite buffer from this dot.
constexpr int SPRITE_ZERO_DRAWN_DOT = 265;
constexpr int EVALUATION_START_DOT = 65;
constexpr int EVALUATION_END_DOT = 256;
// The second $2006 write copies t into v this many dots after the write.
constexpr int64_t ADDRESS_DELAY = 3;
// A $2007 read's own memory read comes this many dots after the read: the CPU's read cycle ends
// two dots in, and the read buffer is filled two dots after that.
constexpr int64_t DATA_READ_DELAY = 4;
constexpr int FRAME_DOTS = CDotPpu::LINE_DOTS * CDotPpu::LINES;
// A $2001 write reaches the rendering logic this many dots after its CPU cycle starts.
constexpr int64_t MASK_DELAY = 2;
// An odd frame's jump past line 0's dot 0 is armed as this pre-render dot starts, from the
// rendering bits then in effect: a $2001 write in the CPU cycle that ends at dot 338 still
// counts, a later one no longer changes the frame's length.
constexpr int SKIP_DECISION_DOT = 340;
// A $2002 read samples the sprite-0 hit and overflow flags this many dots after the
// vertical-blank flag, as the CPU's read cycle ends.
constexpr int64_t SPRITE_FLAGS_LAG = 2;
// The NMI output rises this many dots after the dot that sets the vertical-blank flag.
constexpr int64_t NMI_DELAY = 3;
// The NMI output also lags the flag's clearing at the pre-render line: enabling NMI in the
// dots right after it still raises it.
constexpr int64_t NMI_CLEAR_DELAY = 2;
// The overflow flag is raised this many dots after the evaluation's write that finds the ninth
// sprite: a $2002 read sees a sprite-0 hit drawn on that dot before the overflow.
constexpr int64_t OVERFLOW_DELAY = 1;
// The data latch forgets a bit about 600 ms after it was last driven (the 5.37 MHz dot clock).
constexpr int64_t BUS_DECAY_DOTS = 5369318 * 6 / 10;

constexpr uint32_t STATE_TAG = StateTag("PPUA");
constexpr uint32_t SPRITE_UNITS_TAG = StateTag("SPRU");
static_assert(IPpuFetchSchedule::VISIBLE_LINES == CDotPpu::HEIGHT && IPpuFetchSchedule::FIRST_SPRITE_DOT == FIRST_SPRITE_DOT &&
              IPpuFetchSchedule::FIRST_PREFETCH_DOT == FIRST_PREFETCH_DOT);
static_assert(CSpriteUnits::VISIBLE_LINES == CDotPpu::HEIGHT && CSpriteUnits::LINE_DOTS == CDotPpu::LINE_DOTS &&
              CSpriteUnits::LINES == CDotPpu::LINES &&
              CSpriteUnits::PIXELS == CDotPpu::WIDTH && CSpriteUnits::COUNT_DOT + 1 == SKIP_DECISION_DOT &&
              CSpriteUnits::FIRST_LOAD_DOT == FIRST_SPRITE_DOT + 7);
}  // namespace

void CDotPpu::SetBanks(CPpuBanks* banks)
{
    m_pBanks = banks;
}

void CDotPpu::PowerOn()
{
    m_nDot = 0;
    m_nFrames = 0;
    m_status = 0;
    m_oamAddress = 0;
    m_bus = 0;
    std::fill(std::begin(m_busRefresh), std::end(m_busRefresh), 0);
    m_nBusOldest = 0;
    m_scroll.SetV(0);
    m_background = CBackgroundPipeline();
    m_evaluator = CSpriteEvaluator();
    m_sprites.Clear();
    m_palette.PowerOn();
    m_nNmiFromDot = 0;
    m_nNmiUntilDot = 0;
    m_nHitDot = 0;
    m_nOverflowDot = 0;
    m_fetchAddress = 0;
    m_attributeShift = 0;
    m_spriteLow = 0;
    m_spriteHigh = 0;
    m_nSpritesFound = 0;
    m_bSpriteZeroNext = false;
    m_bA12 = false;
    m_oamBus = 0;
    m_corruptRow = NO_CORRUPTION;
    m_nResumeDot = NO_ADDRESS;
    std::memset(m_oam, 0, sizeof m_oam);
    std::memset(m_picture, 0, sizeof m_picture);
    // Power-on asserts the same reset signal as the Reset button.
    Reset();
    m_units = CSpriteUnits();
    m_units.Resync(SpritePosition(m_nDot));
}

void CDotPpu::Reset()
{
    m_control = 0;
    if (RenderingEnabled()) {
        m_units.Switch(SpritePosition(m_nDot), false);
    }
    WriteMask(0);
    m_scroll.ResetLatches();
    m_readBuffer = 0;
    m_bOddFrame = false;
    m_bSkipNext = false;
    m_nLine = 0;
    m_nLineDot = 0;
    m_units.Resync(SpritePosition(m_nDot));
    m_bResetSignal = true;
    m_bVBlankSuppressed = false;
    m_nAddressDot = NO_ADDRESS;
    m_nMaskDot = NO_ADDRESS;
    m_nDataDot = NO_ADDRESS;
    m_bDataLatched = false;
    ForgetStatusForecast();
}

// ---------------------------------------------------------------------------------------------
// Running

void CDotPpu::RunTo(int64_t dot)
{
    for (int64_t due = PendingAccessDot(); due <= dot; due = PendingAccessDot()) {
        RunSpan(due);
        if (m_nMaskDot == due) {
            m_nMaskDot = NO_ADDRESS;
            WriteMaskAt(m_nextMask);
        }
        if (m_nAddressDot == due) {
            // The second $2006 write reaches v only now, over what rendering did to it meanwhile.
            m_nAddressDot = NO_ADDRESS;
            m_scroll.SetV(m_nextAddress);
            TrackA12(m_nextAddress, m_nDot);
        }
        if (m_nDataDot == due) {
            RunDataAccess();
        }
    }
    RunSpan(dot);
}

int64_t CDotPpu::PendingAccessDot() const
{
    return std::min({DueOrNever(m_nAddressDot), DueOrNever(m_nMaskDot), DueOrNever(m_nDataDot)});
}

void CDotPpu::RunSpan(int64_t dot)
{
    while (m_nDot < dot) {
        if (m_nLine == PRE_RENDER_LINE && m_nLineDot == SKIP_DECISION_DOT) {
            DecideSkip(RenderingEnabled());
        }
        if (SkipsFirstDot()) {
            // An odd frame with rendering on skips line 0's idle dot 0; it takes no time.
            m_nLineDot = 1;
        } else if (!RenderingEnabled() || !RenderingLine()) {
            RunIdle(dot);
        } else if (m_corruptRow != NO_CORRUPTION) {
            CorruptOam();
        } else if (m_nLineDot == 0 && dot - m_nDot >= LINE_DOTS) {
            RunRenderLine();
        } else if (dot_action::IsBlockStart(m_nLineDot) && dot - m_nDot >= dot_action::BLOCK_DOTS) {
            RunBlock();
        } else {
            RunRenderDot();
        }
    }
}

void CDotPpu::WriteMaskAt(uint8_t value)
{
    const bool wasEnabled = RenderingEnabled();
    WriteMask(value);
    if (!wasEnabled && RenderingEnabled()) {
        m_nResumeDot = m_nDot;
    }
    if (wasEnabled != RenderingEnabled()) {
        SwitchSpriteUnits();
    }
    if (wasEnabled && !RenderingEnabled() && RenderingLine()) {
        m_corruptRow = static_cast<uint8_t>(SecondaryAddressAt(m_nLineDot));
        // The dot before rendered and loaded the shifters for this dot's reload.
        if ((dot_action::TABLE[m_nLineDot] & dot_action::RELOAD) && m_nDot != m_nResumeDot) {
            m_background.Reload();
        }
    }
}

// The secondary OAM address as dot `lineDot` of a rendering line starts: stepped every other
// dot while secondary OAM is cleared, by each byte copied during evaluation (taken up to the
// next sprite's start), and through the eight bytes of each slot during the sprite fetches
// (y, tile and attributes, then x held for five dots).
int CDotPpu::SecondaryAddressAt(int lineDot) const
{
    constexpr int SECONDARY_BYTES = CSpriteEvaluator::SECONDARY_SIZE;
    if (lineDot >= 1 && lineDot <= 64 && m_nLine < HEIGHT) {
        return (lineDot - 1) / 2;
    }
    if (lineDot > 64 && lineDot <= EVALUATION_END_DOT + 1 && m_nLine < HEIGHT) {
        return ((m_evaluator.SecondaryAddress() + 3) & ~3) & (SECONDARY_BYTES - 1);
    }
    if (lineDot >= FIRST_SPRITE_DOT && lineDot < FIRST_PREFETCH_DOT) {
        const int step = lineDot - FIRST_SPRITE_DOT;
        return ((step >> 3) * 4 + std::min(step & 7, 3)) & (SECONDARY_BYTES - 1);
    }
    return 0;
}

// The first dot rendered on a rendering line after rendering was switched off on one: OAM row
// 0 (bytes 0-7) is copied over the row left as the seed, and secondary OAM's first byte over
// the byte at that address.
void CDotPpu::CorruptOam()
{
    std::memmove(m_oam + m_corruptRow * 8, m_oam, 8);
    m_evaluator.CopyFirstTo(m_corruptRow);
    m_corruptRow = NO_CORRUPTION;
    m_bCrowdStale = true;
}

bool CDotPpu::RenderingEnabled() const
{
    return (m_mask & MASK_RENDERING) != 0;
}

bool CDotPpu::SkipsFirstDot() const
{
    return m_nLine == 0 && m_nLineDot == 0 && m_bSkipNext;
}


int64_t CDotPpu::DotsUntil(int line, int lineDot) const
{
    const int here = m_nLine * LINE_DOTS + m_nLineDot;
    const int there = line * LINE_DOTS + lineDot;
    if (there >= here) {
        return there - here - (SkipsFirstDot() && there > 0 ? 1 : 0);
    }
    // Past the next frame's start, which skips a dot if that frame is odd and rendering stays on.
    const bool decided = m_nLine == PRE_RENDER_LINE && m_nLineDot > SKIP_DECISION_DOT;
    const bool skip = (decided ? m_bSkipNext : !m_bOddFrame && RenderingEnabled()) && there > 0;
    return FRAME_DOTS - here + there - (skip ? 1 : 0);
}

// A line without rendering work: only the backdrop pixels and the flag dots, so the run
// jumps to the end of the line or the target at once.
void CDotPpu::RunIdle(int64_t target)
{
    int end = static_cast<int>(std::min<int64_t>(LINE_DOTS, m_nLineDot + (target - m_nDot)));
    if (m_nLine == PRE_RENDER_LINE && m_nLineDot < SKIP_DECISION_DOT) {
        end = std::min(end, SKIP_DECISION_DOT);
    }
    if (m_nLine < HEIGHT) {
        FillIdlePixels(m_nLine, m_nLineDot, end);
    }
    if (m_nLineDot <= 1 && end > 1) {
        const int64_t flagDot = m_nDot + 1 - m_nLineDot;
        if (m_nLine == VBLANK_LINE) {
            StartVBlank(flagDot);
        } else if (m_nLine == PRE_RENDER_LINE) {
            EndVBlank();
        }
    }
    m_nDot += end - m_nLineDot;
    m_nLineDot = end;
    if (m_nLineDot == LINE_DOTS) {
        NextLine();
    }
}

void CDotPpu::FillIdlePixels(int line, int firstDot, int endDot)
{
    // With rendering off the picture shows the backdrop, or the palette entry v points at.
    const uint16_t v = m_scroll.V() & ADDRESS_MASK;
    const uint16_t colour = m_palette.Output(v >= PALETTE_SPACE ? (v & 0x1F) : 0);
    const int first = std::max(firstDot, 1) - 1;
    const int end = std::min(endDot, WIDTH + 1) - 1;
    std::fill(m_picture + line * WIDTH + first, m_picture + line * WIDTH + std::max(first, end), colour);
}

void CDotPpu::NextLine()
{
    m_nLineDot = 0;
    if (++m_nLine == LINES) {
        m_nLine = 0;
        m_bOddFrame = !m_bOddFrame;
    }
}

void CDotPpu::StartVBlank(int64_t dot)
{
    ++m_nFrames;
    if (!m_bVBlankSuppressed) {
        m_status |= STATUS_VBLANK;
        m_nNmiFromDot = dot + NMI_DELAY;
    }
    m_bVBlankSuppressed = false;
}

void CDotPpu::EndVBlank()
{
    // The flag clears as dot 1 runs, seen from the dot after it.
    if (m_status & STATUS_VBLANK) {
        m_nNmiUntilDot = m_nDot - m_nLineDot + 2 + NMI_CLEAR_DELAY;
    }
    m_status &= static_cast<uint8_t>(~STATUS_FLAGS);
    m_bResetSignal = false;
}

// What a rendering dot does first: the pre-render line clears the flags at dot 1, then the
// background shifts and reloads.
void CDotPpu::BeginDot(int dot, uint32_t actions)
{
    if (m_nLine == PRE_RENDER_LINE && dot == 1) {
        EndVBlank();
    }
    if (actions & dot_action::SHIFT) {
        m_background.Shift();
    }
    if ((actions & dot_action::RELOAD) && m_nDot != m_nResumeDot) {
        m_background.Reload();
    }
}

// One dot of a rendering line, as the action table has it.
void CDotPpu::RunRenderDot()
{
    using namespace dot_action;
    const int dot = m_nLineDot;
    const uint32_t actions = TABLE[dot];
    const bool visible = m_nLine < HEIGHT;
    BeginDot(dot, actions);
    if (visible && (actions & PIXEL)) {
        const int x = dot - 1;
        const uint8_t background = BackgroundShown(x) ? m_background.Pixel(m_scroll.FineX()) : 0;
        const uint8_t sprite = SpritesShown(x) ? m_sprites.Pixel(x) : 0;
        m_picture[m_nLine * WIDTH + x] = Compose(x, background, sprite, m_nDot + 1);
    }
    if (actions & FETCH) {
        RunFetchDot(actions);
    }
    if (actions & SCROLL_STEP) {
        RunScrollDot(actions, visible);
    }
    if (visible && (actions & EVALUATION)) {
        RunEvaluationDot(dot, actions);
    }
    if (actions & SPRITE_WORK) {
        RunSpriteFetchDot(dot, actions);
    }
    ++m_nDot;
    if (++m_nLineDot == LINE_DOTS) {
        NextLine();
    }
}

void CDotPpu::RunFetchDot(uint32_t actions)
{
    using namespace dot_action;
    if (actions & ADDRESS_NAME) {
        m_fetchAddress = AddressTileName(m_scroll.V(), m_nDot);
    }
    if (actions & SPRITE_ADDRESS_NAME) {
        AddressName(m_nDot);
    }
    if (actions & READ_NAME) {
        m_background.SetNameByte(ReadMemory(m_fetchAddress));
    }
    if (actions & ADDRESS_ATTRIBUTE) {
        AddressAttribute(m_nDot);
    }
    if (actions & READ_ATTRIBUTE) {
        ReadAttribute();
    }
    if (actions & ADDRESS_LOW) {
        AddressPattern(m_nDot, BackgroundPatternAddress(m_background.NameByte(), m_scroll.V()));
    }
    if (actions & READ_LOW) {
        m_background.SetPatternLow(ReadMemory(m_fetchAddress));
    }
    if (actions & ADDRESS_HIGH) {
        AddressPattern(m_nDot, BackgroundPatternAddress(m_background.NameByte(), m_scroll.V()) | 8);
    }
    if (actions & READ_HIGH) {
        m_background.SetPatternHigh(ReadMemory(m_fetchAddress));
    }
}

void CDotPpu::RunScrollDot(uint32_t actions, bool visible)
{
    using namespace dot_action;
    if (actions & INCREMENT_X) {
        m_scroll.IncrementX();
    }
    if (actions & INCREMENT_Y) {
        m_scroll.IncrementY();
    }
    if (actions & COPY_X) {
        m_scroll.CopyX();
    }
    if (!visible && (actions & COPY_Y)) {
        m_scroll.CopyY();
    }
}

void CDotPpu::RunEvaluationDot(int dot, uint32_t actions)
{
    using namespace dot_action;
    if (actions & BUS_CLEAR) {
        m_oamBus = 0xFF;
    }
    if (actions & CLEAR_SECONDARY) {
        m_evaluator.ClearStep(dot);
    }
    if (actions & EVALUATE_BEGIN) {
        m_evaluator.Begin(m_oamAddress);
    }
    if (actions & EVALUATE_READ) {
        m_oamBus = m_evaluator.ReadStep(m_oam);
    }
    if (actions & EVALUATE_WRITE) {
        if (m_evaluator.WriteStep(m_nLine, SpriteHeight())) {
            SetOverflow(m_nDot);
        }
        m_oamBus = m_evaluator.Latch();
    }
}

// The flag reaches the status register a dot after the write that compares the ninth sprite's
// y: a read sampling the sprite flags sees a sprite-0 hit drawn on that write's dot first.
void CDotPpu::SetOverflow(int64_t dot)
{
    if (!(m_status & STATUS_OVERFLOW)) {
        m_status |= STATUS_OVERFLOW;
        m_nOverflowDot = dot + OVERFLOW_DELAY;
    }
}

void CDotPpu::RunSpriteFetchDot(int dot, uint32_t actions)
{
    using namespace dot_action;
    const int slot = (dot - FIRST_SPRITE_DOT) >> 3;
    if (actions & SPRITES_BEGIN) {
        BeginSprites();
    }
    if (actions & SPRITE_ADDRESS_LOW) {
        AddressPattern(m_nDot, SpritePatternAddress(slot, 0));
    }
    if (actions & SPRITE_READ_LOW) {
        m_spriteLow = ReadMemory(m_fetchAddress);
    }
    if (actions & SPRITE_ADDRESS_HIGH) {
        AddressPattern(m_nDot, SpritePatternAddress(slot, 8));
    }
    if (actions & SPRITE_READ_HIGH) {
        m_spriteHigh = ReadMemory(m_fetchAddress);
        DrawSprite(slot, m_nDot);
    }
    if (actions & SPRITE_FETCH) {
        m_oamAddress = 0;
        m_oamBus = m_evaluator.Secondary(slot * 4 + std::min((dot - FIRST_SPRITE_DOT) & 7, 3));
    }
    if (actions & SECONDARY_FIRST) {
        m_oamBus = m_evaluator.Secondary(0);
    }
    if ((actions & SPRITES_COUNT) && m_units.Stale()) {
        StartSpriteCounters(m_nDot);
    }
}

// A whole rendering line at once: the same fetches, increments and pixels as its dots, grouped
// by tile and sprite. Only used when the span covers the line, so no register changes inside it.
void CDotPpu::RunRenderLine()
{
    const int64_t start = m_nDot;
    const bool visible = m_nLine < HEIGHT;
    if (visible) {
        m_evaluator.ClearAll();
    } else {
        EndVBlank();
    }
    for (int tile = 0; tile < TILES; ++tile) {
        if (visible) {
            DrawTile(tile, start);
        }
        FetchTile(start + tile * 8 + 1);
        // The next tile's first dot: the eighth shift and the reload.
        m_background.Shift(8);
        m_background.Reload();
    }
    if (visible) {
        // Step s writes on dot 64 + 2s.
        const int step = m_evaluator.EvaluateLine(m_oam, m_nLine, SpriteHeight(), m_oamAddress);
        if (step != 0) {
            SetOverflow(start + EVALUATION_START_DOT - 1 + 2 * step);
        }
    }
    m_scroll.IncrementY();
    m_scroll.CopyX();
    BeginSprites();
    for (int slot = 0; slot < SPRITE_SLOTS; ++slot) {
        FetchSprite(slot, start + FIRST_SPRITE_DOT + slot * 8);
    }
    m_oamAddress = 0;
    if (!visible) {
        m_scroll.CopyY();
    }
    for (int tile = 0; tile < 2; ++tile) {
        FetchTile(start + FIRST_PREFETCH_DOT + tile * 8);
        m_background.Shift(8);
        m_background.Reload();
    }
    // Two name-table fetches end the line.
    for (const int dot : {337, 339}) {
        m_fetchAddress = AddressTileName(m_scroll.V(), start + dot);
        m_background.SetNameByte(ReadNameTable(m_fetchAddress));
    }
    m_oamBus = m_evaluator.Secondary(0);
    if (m_units.Stale()) {
        StartSpriteCounters(start + CSpriteUnits::COUNT_DOT);
    }
    if (!visible) {
        DecideSkip(true);
    }
    m_nDot += LINE_DOTS;
    NextLine();
}

// The eight dots of a block as the action table has them: the tile's pixels drawn together,
// its fetches, and the evaluation dots of a visible line.
void CDotPpu::RunBlock()
{
    using namespace dot_action;
    const int first = m_nLineDot;
    const uint32_t actions = TABLE[first];
    const Block& block = BLOCKS[first >> 3];
    const bool visible = m_nLine < HEIGHT;
    BeginDot(first, actions);
    if (visible && (actions & PIXEL)) {
        DrawTile(first >> 3, m_nDot - first);
    }
    m_background.Shift(block.laterShifts);
    if (actions & ADDRESS_NAME) {
        FetchTile(m_nDot);
    }
    if (block.actions & INCREMENT_Y) {
        m_scroll.IncrementY();
    }
    if (actions & COPY_X) {
        m_scroll.CopyX();
    }
    if (!visible && (block.actions & COPY_Y)) {
        m_scroll.CopyY();
    }
    if (visible) {
        RunEvaluationBlock(first, block.actions);
    }
    if (actions & SPRITES_BEGIN) {
        BeginSprites();
    }
    if (actions & SPRITE_FETCH) {
        const int slot = (first - FIRST_SPRITE_DOT) >> 3;
        FetchSprite(slot, m_nDot);
        m_oamAddress = 0;
        m_oamBus = m_evaluator.Secondary(slot * 4 + 3);
    }
    if (actions & SECONDARY_FIRST) {
        m_oamBus = m_evaluator.Secondary(0);
    }
    m_nDot += BLOCK_DOTS;
    m_nLineDot += BLOCK_DOTS;
}

// The sprite evaluation part of a block: four dots of clearing secondary OAM, or four dot
// pairs of evaluation.
void CDotPpu::RunEvaluationBlock(int first, uint32_t actions)
{
    using namespace dot_action;
    if (actions & BUS_CLEAR) {
        for (int dot = first + 1; dot < first + BLOCK_DOTS; dot += 2) {
            m_evaluator.ClearStep(dot);
        }
        m_oamBus = 0xFF;
    } else if (actions & EVALUATE_READ) {
        if (actions & EVALUATE_BEGIN) {
            m_evaluator.Begin(m_oamAddress);
        }
        // Pair p writes on the block's dot 2p - 1.
        const int pair = m_evaluator.Steps(m_oam, m_nLine, SpriteHeight(), BLOCK_DOTS / 2);
        if (pair != 0) {
            SetOverflow(m_nDot + 2 * pair - 1);
        }
        m_oamBus = m_evaluator.Latch();
    }
}

// The four fetches of a tile, from the master dot of its first, and the coarse x step after.
// Kept in locals: a byte stored to a member would make the compiler load every other member
// again.
void CDotPpu::FetchTile(int64_t dot)
{
    if (m_pBanks->ppuWatcher) [[unlikely]] {
        FetchTileFor<true>(dot);
    } else {
        FetchTileFor<false>(dot);
    }
}

template <bool watched>
void CDotPpu::FetchTileFor(int64_t dot)
{
    const uint16_t v = m_scroll.V();
    const uint16_t name = AddressTileName<watched>(v, dot);
    const uint8_t nameByte = ReadNameTable(name);
    const uint16_t attribute = AttributeAddress(v);
    TrackA12(attribute, dot + 2);
    const uint8_t palette = static_cast<uint8_t>(ReadNameTable(attribute) >> AttributeShift(v));
    const uint16_t low = BackgroundPatternAddress(nameByte, v);
    TrackA12(low, dot + 4);
    const uint8_t patternLow = ReadPattern(low);
    TrackA12(low | 8, dot + 6);
    const uint8_t patternHigh = ReadPattern(low | 8);
    m_background.SetNameByte(nameByte);
    m_background.SetAttribute(palette);
    m_background.SetPatternLow(patternLow);
    m_background.SetPatternHigh(patternHigh);
    m_fetchAddress = low | 8;
    m_attributeShift = AttributeShift(v);
    m_scroll.IncrementX();
}

void CDotPpu::AddressName(int64_t dot)
{
    m_fetchAddress = NameAddress(m_scroll.V());
    TrackA12(m_fetchAddress, dot);
}

void CDotPpu::AddressAttribute(int64_t dot)
{
    m_fetchAddress = AttributeAddress(m_scroll.V());
    m_attributeShift = AttributeShift(m_scroll.V());
    TrackA12(m_fetchAddress, dot);
}

void CDotPpu::ReadAttribute()
{
    m_background.SetAttribute(static_cast<uint8_t>(ReadNameTable(m_fetchAddress) >> m_attributeShift));
}

void CDotPpu::AddressPattern(int64_t dot, uint16_t address)
{
    m_fetchAddress = address;
    TrackA12(address, dot);
}

uint16_t CDotPpu::NameAddress(uint16_t v)
{
    return NAME_TABLES | (v & 0x0FFF);
}

uint16_t CDotPpu::AttributeAddress(uint16_t v)
{
    return static_cast<uint16_t>(ATTRIBUTE_TABLE | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 0x07));
}

// Which 2-bit field of the attribute byte covers the tile: coarse y bit 1 and coarse x bit 1.
uint8_t CDotPpu::AttributeShift(uint16_t v)
{
    return static_cast<uint8_t>(((v >> 4) & 0x04) | (v & 0x02));
}

uint16_t CDotPpu::BackgroundPatternAddress(uint8_t nameByte, uint16_t v) const
{
    const uint16_t table = (m_control & CONTROL_BACKGROUND_TABLE) ? 0x1000 : 0;
    return static_cast<uint16_t>(table | (nameByte << 4) | ((v >> 12) & 7));
}

uint16_t CDotPpu::SpritePatternAddress(int slot, int plane) const
{
    const uint8_t y = m_evaluator.Secondary(slot * 4);
    const uint8_t tile = m_evaluator.Secondary(slot * 4 + 1);
    const uint8_t attributes = m_evaluator.Secondary(slot * 4 + 2);
    const int last = SpriteHeight() - 1;
    int row = (m_nLine - y) & last;
    if (attributes & SPRITE_FLIP_V) {
        row ^= last;
    }
    if (m_control & CONTROL_TALL_SPRITES) {
        return static_cast<uint16_t>(((tile & 1) << 12) | ((tile & 0xFE) << 4) | ((row & 8) << 1) | plane | (row & 7));
    }
    const uint16_t table = (m_control & CONTROL_SPRITE_TABLE) ? 0x1000 : 0;
    return static_cast<uint16_t>(table | (tile << 4) | plane | row);
}

void CDotPpu::BeginSprites()
{
    const bool visible = m_nLine < HEIGHT;
    m_sprites.Clear();
    m_nSpritesFound = visible ? static_cast<uint8_t>(m_evaluator.Found()) : 0;
    // The pre-render line evaluates nothing: its fetches take what secondary OAM still holds.
    m_bSpriteZeroNext = m_evaluator.SpriteZeroFound();
}

void CDotPpu::FetchSprite(int slot, int64_t dot)
{
    TrackA12(NAME_TABLES, dot);
    TrackA12(NAME_TABLES, dot + 2);
    AddressPattern(dot + 4, SpritePatternAddress(slot, 0));
    m_spriteLow = ReadPattern(m_fetchAddress);
    AddressPattern(dot + 6, SpritePatternAddress(slot, 8));
    m_spriteHigh = ReadPattern(m_fetchAddress);
    DrawSprite(slot, dot + 7);
}

void CDotPpu::DecideSkip(bool rendering)
{
    m_bSkipNext = !m_bOddFrame && rendering;
    if (m_bSkipNext) {
        SkewLine0Sprites();
    }
}

// A frame that skips line 0's dot 0 skips the dot that starts the sprites' x counters: the
// sprites the pre-render line fetched for line 0 show their first pixel at x = 0 and the rest
// one pixel left of their place (a composite picture unit's quirk). They are drawn again so,
// as of the pre-render line's dot 340.
void CDotPpu::SkewLine0Sprites()
{
    m_units.Draw(m_sprites, SpritePosition(m_nDot + SKIP_DECISION_DOT - m_nLineDot), 0, true, m_bSpriteZeroNext);
}

bool CDotPpu::SlotShown(int slot) const
{
    if (m_nLine != PRE_RENDER_LINE) {
        return slot < m_nSpritesFound;
    }
    // The pre-render line's fetches check each stale slot's y against the line number's low
    // eight bits (line 5): the slots in range show on line 0.
    const int row = (PRE_RENDER_LINE & 0xFF) - m_evaluator.Secondary(slot * 4);
    return row >= 0 && row < SpriteHeight();
}

inline void CDotPpu::DrawSprite(int slot, int64_t dot)
{
    if (m_units.Stale()) [[unlikely]] {
        AdvanceSpriteUnits(dot);
    }
    if (!SlotShown(slot)) {
        m_units.LoadTransparent(slot);
        return;
    }
    const uint8_t attributes = m_evaluator.Secondary(slot * 4 + 2);
    const uint8_t x = m_evaluator.Secondary(slot * 4 + 3);
    m_units.Load(slot, m_spriteLow, m_spriteHigh, attributes, x);
    if ((m_spriteLow | m_spriteHigh) != 0) {
        m_sprites.Draw(m_spriteLow, m_spriteHigh, attributes, x, slot == 0 && m_bSpriteZeroNext);
    }
}

void CDotPpu::AdvanceSpriteUnits(int64_t dot)
{
    m_units.Advance(SpritePosition(dot));
}

CSpriteUnits::Position CDotPpu::SpritePosition(int64_t dot) const
{
    return {dot, m_nLine, m_nLineDot + static_cast<int>(dot - m_nDot), m_bSkipNext};
}

void CDotPpu::SwitchSpriteUnits()
{
    const CSpriteUnits::Position at = SpritePosition(m_nDot);
    m_units.Switch(at, RenderingEnabled());
    if (!RenderingEnabled()) {
        return;
    }
    if (m_nLine < HEIGHT && m_nLineDot <= WIDTH) {
        // The rest of this line; line 0 after its skipped dot 0 still has its first pixel.
        const int first = std::max(m_nLineDot - 1, 0);
        m_units.Draw(m_sprites, at, first, m_nLine == 0 && m_bSkipNext && first == 0, m_bSpriteZeroNext);
    } else if (m_nLineDot > CSpriteUnits::COUNT_DOT && NextLineDrawn()) {
        // Past dot 339 the next line starts with the units as they are.
        m_units.Draw(m_sprites, at, 0, false, m_bSpriteZeroNext);
    }
    // Otherwise the next dot 339 draws the next line.
}

void CDotPpu::StartSpriteCounters(int64_t dot)
{
    // Rendering on since the line's sprite fetches began: every slot loaded and drawn.
    const bool fetched = m_nResumeDot <= dot - (CSpriteUnits::COUNT_DOT - FIRST_SPRITE_DOT);
    const CSpriteUnits::Position at = SpritePosition(dot);
    if (!m_units.StartCounting(at, fetched) && NextLineDrawn()) {
        m_units.Draw(m_sprites, at, 0, false, m_bSpriteZeroNext);
    }
}

void CDotPpu::WatchA12(IA12Watcher* watcher, uint16_t address, int64_t dot)
{
    const bool high = (address & ADDRESS_A12) != 0;
    if (high && !m_bA12) {
        watcher->OnA12Rise(dot);
    } else if (!high && m_bA12) {
        watcher->OnA12Fall(dot);
    }
    m_bA12 = high;
}

// ---------------------------------------------------------------------------------------------
// Pixels

bool CDotPpu::BackgroundShown(int x) const
{
    return (m_mask & MASK_BACKGROUND) && (x >= 8 || (m_mask & MASK_BACKGROUND_LEFT));
}

bool CDotPpu::SpritesShown(int x) const
{
    return (m_mask & MASK_SPRITES) && (x >= 8 || (m_mask & MASK_SPRITES_LEFT));
}

// One pixel from its background and sprite pixels (0 where transparent or hidden): sprite
// priority and sprite-0 hit, which the dot after the pixel raises.
uint16_t CDotPpu::Compose(int x, uint8_t background, uint8_t sprite, int64_t hitDot)
{
    if ((sprite & 0x03) == 0) {
        return m_palette.Output(background);
    }
    if (background != 0) {
        if ((sprite & CSpriteLine::SPRITE_ZERO) && x != WIDTH - 1 && !(m_status & STATUS_SPRITE_ZERO_HIT)) {
            m_status |= STATUS_SPRITE_ZERO_HIT;
            m_nHitDot = hitDot;
        }
        if (sprite & CSpriteLine::BEHIND_BACKGROUND) {
            return m_palette.Output(background);
        }
    }
    return m_palette.Output(0x10 | (sprite & 0x0F));
}

// The eight pixels of tile column `tile` of a line that starts at master dot lineStart. The
// left clipping covers whole tile columns, so it is decided once.
void CDotPpu::DrawTile(int tile, int64_t lineStart)
{
    const int left = tile * 8;
    const uint64_t pixels = BackgroundShown(left) ? m_background.Tile(m_scroll.FineX()) : 0;
    uint16_t* out = m_picture + m_nLine * WIDTH + left;
    if (!SpritesShown(left) || !m_sprites.TileHasSprites(tile)) {
        for (int i = 0; i < 8; ++i) {
            out[i] = m_palette.Output(static_cast<uint8_t>(pixels >> (8 * i)));
        }
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const int x = left + i;
        out[i] = Compose(x, static_cast<uint8_t>(pixels >> (8 * i)), m_sprites.Pixel(x), lineStart + x + 2);
    }
}

int CDotPpu::SpriteHeight() const
{
    return (m_control & CONTROL_TALL_SPRITES) ? 16 : 8;
}

// ---------------------------------------------------------------------------------------------
// Memory and registers

uint8_t CDotPpu::ReadMemory(uint16_t address)
{
    address &= ADDRESS_MASK;
    return address < NAME_TABLES ? ReadPattern(address) : ReadNameTable(address);
}

uint8_t CDotPpu::PeekMemory(uint16_t address) const
{
    address &= ADDRESS_MASK;
    return address < NAME_TABLES ? PatternByte(address) : ReadNameTable(address);
}

uint8_t CDotPpu::ReadPattern(uint16_t address)
{
    const uint8_t value = PatternByte(address);
    if (IPatternWatcher* watcher = m_pBanks->patternWatcher) {
        watcher->OnPatternRead(address);
    }
    return value;
}

uint8_t CDotPpu::ReadNameTable(uint16_t address) const
{
    return m_pBanks->nameTable[(address >> 10) & 3][address & (CPpuBanks::PAGE_SIZE - 1)];
}

void CDotPpu::WriteMemory(uint16_t address, uint8_t value)
{
    const int offset = address & (CPpuBanks::PAGE_SIZE - 1);
    if (address < NAME_TABLES) {
        if (m_pBanks->patternWritable[address >> 10]) {
            m_pBanks->pattern[address >> 10][offset] = value;
        }
    } else if (address < PALETTE_SPACE) {
        m_pBanks->nameTable[(address >> 10) & 3][offset] = value;
    } else {
        m_palette.Write(address, value);
    }
}

uint8_t CDotPpu::ReadRegister(uint16_t address)
{
    switch (address & 7) {
    case 2:
        return ReadStatus(m_nDot);
    case 4:
        return ReadOamData();
    case 7:
        return ReadData();
    default:
        return DecayedBus(m_nDot);
    }
}

void CDotPpu::WriteRegister(uint16_t address, uint8_t value)
{
    DriveBus(value, 0xFF, m_nDot);
    ForgetStatusForecast();
    switch (address & 7) {
    case 0:
        if (!m_bResetSignal) {
            m_control = value;
            m_scroll.WriteControl(value);
        }
        break;
    case 1:
        if (!m_bResetSignal) {
            // Writes come a CPU cycle apart, so one still on its way can only meet another
            // outside the machine: it is kept, not lost.
            if (m_nMaskDot != NO_ADDRESS) {
                WriteMaskAt(m_nextMask);
            }
            m_nextMask = value;
            m_nMaskDot = m_nDot + MASK_DELAY;
        }
        break;
    case 3:
        m_oamAddress = value;
        break;
    case 4:
        WriteOamData(value);
        break;
    case 5:
        if (!m_bResetSignal) {
            m_scroll.WriteScroll(value);
        }
        break;
    case 6:
        if (!m_bResetSignal && m_scroll.WriteAddress(value)) {
            m_nextAddress = m_scroll.T();
            m_nAddressDot = m_nDot + ADDRESS_DELAY;
        }
        break;
    case 7:
        WriteData(value);
        break;
    default:
        break;
    }
    if (IPpuWatcher* watcher = m_pBanks->ppuWatcher) {
        watcher->OnRegisterWrite(static_cast<uint8_t>(address & 7), value, m_nDot);
    }
}

uint8_t CDotPpu::ReadStatus(int64_t dot)
{
    // The vertical-blank flag is latched as the read starts, the sprite flags as it ends,
    // SPRITE_FLAGS_LAG dots later. Only the pre-render line's dot 1 changes both kinds, and
    // only line 241's dot 1 the first, so elsewhere the unit runs on to the later sample.
    const bool atFlagDot = (m_nLine == VBLANK_LINE || m_nLine == PRE_RENDER_LINE) && m_nLineDot <= 1;
    // A read just before the flag's dot: read clear, and the flag stays clear this frame.
    if (m_nLine == VBLANK_LINE && m_nLineDot == 1) {
        m_bVBlankSuppressed = true;
    }
    if (m_nDot == dot && !atFlagDot) {
        RunTo(dot + SPRITE_FLAGS_LAG);
    }
    uint8_t flags = m_status;
    if (dot + SPRITE_FLAGS_LAG <= m_nHitDot) {
        flags &= static_cast<uint8_t>(~STATUS_SPRITE_ZERO_HIT);
    }
    if (dot + SPRITE_FLAGS_LAG <= m_nOverflowDot) {
        flags &= static_cast<uint8_t>(~STATUS_OVERFLOW);
    }
    if (atFlagDot && m_nLine == PRE_RENDER_LINE) {
        // The pre-render line clears the sprite flags before the read ends.
        flags &= STATUS_VBLANK;
    }
    const uint8_t value = static_cast<uint8_t>((flags & STATUS_FLAGS) | (DecayedBus(dot) & ~STATUS_FLAGS));
    m_status &= static_cast<uint8_t>(~STATUS_VBLANK);
    m_nNmiUntilDot = 0;
    m_scroll.ClearToggle();
    DriveBus(value, STATUS_FLAGS, dot);
    return value;
}

CDotPpu::StatusRead CDotPpu::ReadStatusAhead(int64_t dot)
{
    // The sprite flags are sampled SPRITE_FLAGS_LAG dots into the read.
    const int64_t sampled = dot + SPRITE_FLAGS_LAG;
    if (sampled >= m_nSteadyUntil) {
        // A forecast stays good while the unit runs on: only register accesses change what it
        // rests on, and they forget it.
        if (m_nSteadyFrom != m_nDot) {
            m_nSteadyFrom = m_nDot;
            m_nSteadyUntil = StatusChangeDot();
        }
        if (sampled >= m_nSteadyUntil) {
            RunTo(dot);
            return {ReadStatus(dot), true};
        }
    }
    // A read that runs the unit on to its sample may move the outputs too.
    const bool changes = (m_status & STATUS_VBLANK) || m_nDot < m_nNmiUntilDot;
    const int64_t from = m_nDot;
    const uint8_t value = ReadStatus(dot);
    return {value, changes || m_nDot != from};
}

// The earliest master dot, from Dot() on, at which a status bit may change while the registers
// are left alone: vertical blank's start, the pre-render line's clearing, and the first line on
// which sprite 0 may hit or a ninth sprite may overflow, judged from OAM's y bytes alone.
int64_t CDotPpu::StatusChangeDot()
{
    int64_t until = std::min(m_nDot + std::min(DotsUntil(VBLANK_LINE, 1), DotsUntil(PRE_RENDER_LINE, 1)),
                             PendingAccessDot());
    if (m_nHitDot >= m_nDot) {
        until = std::min(until, m_nHitDot + 1);
    }
    if (m_nOverflowDot >= m_nDot) {
        until = std::min(until, m_nOverflowDot + 1);
    }
    const bool hitPossible =
        !(m_status & STATUS_SPRITE_ZERO_HIT) && (m_mask & MASK_RENDERING) == MASK_RENDERING;
    const bool overflowPossible = !(m_status & STATUS_OVERFLOW) && RenderingEnabled();
    if (!hitPossible && !overflowPossible) {
        return until;
    }
    // Evaluation from another OAM byte than 0 may take any sprite for sprite 0 and misread y.
    if (m_oamAddress != 0) {
        return m_nDot;
    }
    // A pending OAM corruption changes OAM on the first rendering dot of a rendering line.
    if (m_corruptRow != NO_CORRUPTION) {
        return RenderingLine() ? m_nDot : std::min(until, m_nDot + DotsUntil(PRE_RENDER_LINE, 0));
    }
    if (hitPossible) {
        until = std::min(until, SpriteZeroHitDot());
    }
    if (overflowPossible) {
        // The first line still to evaluate.
        const int evaluateLine = m_nLine < HEIGHT ? m_nLine + (m_nLineDot > EVALUATION_END_DOT ? 1 : 0) : 0;
        if (m_bCrowdStale) {
            CountCrowdedLines();
        }
        const int line = m_nextCrowded[evaluateLine];
        if (line < HEIGHT) {
            until = std::min(until, m_nDot + DotsUntilLine(line));
        }
    }
    return until;
}

// The earliest master dot, from Dot() on, that may draw a sprite-0 hit with rendering on and the
// registers left alone: a dot drawing one of sprite 0's opaque pixels in the sprite buffer's
// line, then one within sprite 0's OAM columns on a later line its y byte covers, and line 0
// when the pre-render line may have fetched sprite 0. Neither the last column nor a clipped left
// column can hit.
int64_t CDotPpu::SpriteZeroHitDot() const
{
    // Stale units draw their line from a state the forecast does not follow: no forecast until
    // they are ordinary again, at most two lines on.
    if (m_units.Stale()) {
        return m_nDot;
    }
    const bool leftShown = (m_mask & MASK_LEFT_COLUMNS) == MASK_LEFT_COLUMNS;
    const int left = leftShown ? 0 : 8;
    const int right = WIDTH - 2;
    const int bufferFirst = std::max(m_sprites.SpriteZeroFirst(), left);
    const int bufferLast = std::min(m_sprites.SpriteZeroLast(), right);
    int64_t hit = NEVER_DOT;
    // The first line whose sprites are still to be evaluated and fetched.
    int oamLine = 0;
    if (m_nLine < HEIGHT && m_nLineDot <= FIRST_SPRITE_DOT) {
        // The buffer holds this line's sprites; a pixel x is drawn by dot x + 1.
        if (bufferFirst <= bufferLast && m_nLineDot <= bufferLast + 1) {
            hit = m_nLineDot >= bufferFirst + 1 ? m_nDot : m_nDot + DotsUntil(m_nLine, bufferFirst + 1);
        }
        oamLine = m_nLine + 1;
    } else if (m_nLine < HEIGHT || m_nLine == PRE_RENDER_LINE) {
        // Past dot 257 the buffer fills with the next line's sprites, sprite 0 first.
        const int line = m_nLine == PRE_RENDER_LINE ? 0 : m_nLine + 1;
        if (line < HEIGHT && m_bSpriteZeroNext && m_nLineDot < SPRITE_ZERO_DRAWN_DOT) {
            hit = m_nDot + SPRITE_ZERO_DRAWN_DOT - m_nLineDot;
        } else if (line < HEIGHT && bufferFirst <= bufferLast) {
            hit = m_nDot + DotsUntil(line, bufferFirst + 1);
        }
        oamLine = line + 1;
    }
    // Line 0 shows the slots the pre-render line fetched, sprite 0's among them.
    if (m_nLine >= HEIGHT - 1 && m_evaluator.SpriteZeroFound()) {
        hit = std::min(hit, m_nDot + DotsUntil(0, 0));
    }
    const int x = m_oam[3];
    const int first = std::max(x, left);
    const int last = std::min(x + 7, right);
    const int top = m_oam[0] + 1;
    const int line = std::max(top, oamLine);
    if (first <= last && line < top + SpriteHeight() && line < HEIGHT) {
        hit = std::min(hit, m_nDot + DotsUntil(line, first + 1));
    }
    return hit;
}

// Dots until the line starts, or none when the unit is already in it.
int64_t CDotPpu::DotsUntilLine(int line) const
{
    return line == m_nLine ? 0 : DotsUntil(line, 0);
}

// Lines whose evaluation finds at least eight sprites in range: only they can overflow.
void CDotPpu::CountCrowdedLines()
{
    uint8_t counts[HEIGHT] = {};
    const int height = SpriteHeight();
    for (int sprite = 0; sprite < 64; ++sprite) {
        const int top = m_oam[sprite * 4];
        for (int line = top; line < std::min(top + height, HEIGHT); ++line) {
            ++counts[line];
        }
    }
    m_nextCrowded[HEIGHT] = HEIGHT;
    for (int line = HEIGHT - 1; line >= 0; --line) {
        m_nextCrowded[line] = counts[line] >= SPRITE_SLOTS ? static_cast<uint8_t>(line) : m_nextCrowded[line + 1];
    }
    m_bCrowdStale = false;
}

void CDotPpu::ForgetStatusForecast()
{
    m_nSteadyUntil = 0;
    m_nSteadyFrom = -1;
    m_bCrowdStale = true;
}

bool CDotPpu::Rendering() const
{
    return RenderingEnabled() && RenderingLine();
}

uint8_t CDotPpu::ReadOamData()
{
    // The byte is taken as the read ends, with the sprite flags; while rendering, it is what
    // sprite evaluation and fetching have put on the OAM bus by then.
    const int64_t dot = m_nDot;
    RunTo(dot + SPRITE_FLAGS_LAG);
    const uint8_t value = Rendering() ? m_oamBus : m_oam[m_oamAddress];
    DriveBus(value, 0xFF, dot);
    return value;
}

void CDotPpu::WriteOamData(uint8_t value)
{
    if (Rendering()) {
        // The write is lost and OAMADDR moves on to the next sprite's first byte.
        m_oamAddress = static_cast<uint8_t>((m_oamAddress + 4) & 0xFC);
        return;
    }
    // Bits 2-4 of the attribute byte do not exist.
    m_oam[m_oamAddress] = (m_oamAddress & 3) == 2 ? (value & 0xE3) : value;
    ++m_oamAddress;
}

uint8_t CDotPpu::ReadData()
{
    const uint16_t address = m_scroll.V() & ADDRESS_MASK;
    TrackA12(address, m_nDot);
    // A read restarts the data state machine: an earlier read's access still to come is dropped.
    m_nDataDot = NO_ADDRESS;
    m_bDataLatched = false;
    uint8_t value;
    if (address >= PALETTE_SPACE) {
        // Palette bytes come back at once, their top two bits from the data latch; the
        // buffer takes the name-table byte underneath ($3Fxx reads as $2Fxx).
        value = static_cast<uint8_t>(m_palette.Read(address) | (DecayedBus(m_nDot) & ~PALETTE_BITS));
        DriveBus(value, PALETTE_BITS, m_nDot);
    } else {
        value = m_readBuffer;
        DriveBus(value, 0xFF, m_nDot);
    }
    if (Rendering()) {
        // Rendering's fetches hold the memory bus: the buffer takes what the bus carries when
        // the read's own access comes, and v steps only then.
        m_dataAddress = address;
        m_nDataDot = m_nDot + DATA_READ_DELAY;
    } else {
        m_readBuffer = ReadMemory(address);
        StepAddress();
    }
    return value;
}

// The memory access of a $2007 read made while rendering, as dot Dot() would start. Every
// rendering dot either puts an address out (its low byte into the external address latch, ALE)
// or reads the byte at it. On a reading dot the buffer takes the fetch's byte. On an address
// dot the latch is open while the data bus still carries the byte the dot before read, so the
// latch keeps that byte as the low byte of the address the dot puts out; the read, and the
// fetch's read on the next dot, come from there. v steps as the access comes.
void CDotPpu::RunDataAccess()
{
    m_nDataDot = NO_ADDRESS;
    if (m_bDataLatched) {
        m_bDataLatched = false;
        m_fetchAddress = static_cast<uint16_t>((m_fetchAddress & 0x3F00) | m_dataLatch);
        m_readBuffer = PeekMemory(m_fetchAddress);
        return;
    }
    if (!Rendering()) {
        // Rendering stopped in between: the address went out from v.
        m_readBuffer = ReadMemory(m_dataAddress);
    } else if (m_nLineDot >= 2 && (m_nLineDot & 1) == 0) {
        m_readBuffer = PeekMemory(m_fetchAddress);
    } else {
        m_dataLatch = PeekMemory(m_fetchAddress);
        m_bDataLatched = true;
        m_nDataDot = m_nDot + 1;
    }
    StepAddress();
}

void CDotPpu::WriteData(uint8_t value)
{
    const uint16_t address = m_scroll.V() & ADDRESS_MASK;
    TrackA12(address, m_nDot);
    WriteMemory(address, value);
    StepAddress();
}

void CDotPpu::StepAddress()
{
    if (Rendering()) {
        // During rendering an access bumps v by both of rendering's own increments.
        m_scroll.IncrementX();
        m_scroll.IncrementY();
    } else {
        m_scroll.SetV(static_cast<uint16_t>(m_scroll.V() + ((m_control & CONTROL_INCREMENT_32) ? 32 : 1)));
        // Outside rendering the address bus rests on v, so the increment can move A12.
        TrackA12(m_scroll.V(), m_nDot);
    }
}

void CDotPpu::WriteMask(uint8_t value)
{
    m_mask = value;
    m_palette.SetMask(value);
}

void CDotPpu::DriveBus(uint8_t value, uint8_t driven, int64_t dot)
{
    m_bus = static_cast<uint8_t>((m_bus & ~driven) | (value & driven));
    for (int bit = 0; bit < 8; ++bit) {
        if (driven & (1 << bit)) {
            m_busRefresh[bit] = dot;
        }
    }
    if (driven == 0xFF) {
        m_nBusOldest = dot;
    }
}

uint8_t CDotPpu::DecayedBus(int64_t dot) const
{
    uint8_t value = m_bus;
    if (dot - m_nBusOldest < BUS_DECAY_DOTS) {
        return value;
    }
    for (int bit = 0; bit < 8; ++bit) {
        if (dot - m_busRefresh[bit] >= BUS_DECAY_DOTS) {
            value &= static_cast<uint8_t>(~(1 << bit));
        }
    }
    return value;
}

// ---------------------------------------------------------------------------------------------
// Output

bool CDotPpu::NmiLine() const
{
    const bool flagged = (m_status & STATUS_VBLANK) ? m_nDot >= m_nNmiFromDot : m_nDot < m_nNmiUntilDot;
    return flagged && (m_control & CONTROL_NMI);
}

int64_t CDotPpu::NextEventDot() const
{
    // The picture completes once line 241's dot 1 has run.
    int64_t next = m_nDot + DotsUntil(VBLANK_LINE, 1) + 1;
    if ((m_control & CONTROL_NMI) && (m_status & STATUS_VBLANK)) {
        if (m_nDot < m_nNmiFromDot) {
            next = std::min(next, m_nNmiFromDot);
        } else {
            next = std::min(next, m_nDot + DotsUntil(PRE_RENDER_LINE, 1) + 1 + NMI_CLEAR_DELAY);
        }
    } else if ((m_control & CONTROL_NMI) && m_nDot < m_nNmiUntilDot) {
        next = std::min(next, m_nNmiUntilDot);
    }
    // A $2001 write still on its way may change the frame's length.
    return std::min(next, DueOrNever(m_nMaskDot));
}

bool CDotPpu::BackgroundFromUpperTable() const
{
    return (m_control & CONTROL_BACKGROUND_TABLE) != 0;
}

bool CDotPpu::TallSprites() const
{
    return (m_control & CONTROL_TALL_SPRITES) != 0;
}

int64_t CDotPpu::PendingWriteDot() const
{
    return std::min(DueOrNever(m_nAddressDot), DueOrNever(m_nMaskDot));
}

// ---------------------------------------------------------------------------------------------
// Save states

void CDotPpu::SaveState(CStateWriter& writer) const
{
    writer.BeginSection(STATE_TAG);
    writer.Write64(static_cast<uint64_t>(m_nDot));
    writer.Write16(static_cast<uint16_t>(m_nLine));
    writer.Write16(static_cast<uint16_t>(m_nLineDot));
    writer.WriteFlag(m_bOddFrame);
    writer.Write64(m_nFrames);
    writer.Write8(m_control);
    writer.Write8(m_mask);
    writer.Write8(m_status);
    writer.Write8(m_oamAddress);
    writer.Write8(m_readBuffer);
    writer.Write8(m_bus);
    for (int64_t refresh : m_busRefresh) {
        writer.Write64(static_cast<uint64_t>(refresh));
    }
    writer.WriteFlag(m_bResetSignal);
    writer.WriteFlag(m_bVBlankSuppressed);
    writer.Write64(static_cast<uint64_t>(m_nNmiFromDot));
    writer.Write64(static_cast<uint64_t>(m_nNmiUntilDot));
    writer.Write64(static_cast<uint64_t>(m_nHitDot));
    writer.Write16(m_fetchAddress);
    writer.Write8(m_attributeShift);
    writer.Write8(m_spriteLow);
    writer.Write8(m_spriteHigh);
    writer.Write8(m_nSpritesFound);
    writer.WriteFlag(m_bSpriteZeroNext);
    writer.WriteFlag(m_bA12);
    writer.Write8(m_oamBus);
    writer.Write64(static_cast<uint64_t>(m_nAddressDot));
    writer.Write16(m_nextAddress);
    m_scroll.SaveState(writer);
    m_background.SaveState(writer);
    m_evaluator.SaveState(writer);
    m_sprites.SaveState(writer);
    m_palette.SaveState(writer);
    writer.WriteBytes(m_oam);
    for (uint16_t pixel : m_picture) {
        writer.Write16(pixel);
    }
    writer.Write64(static_cast<uint64_t>(m_nMaskDot));
    writer.Write8(m_nextMask);
    writer.Write8(m_corruptRow);
    writer.Write64(static_cast<uint64_t>(m_nResumeDot));
    writer.Write64(static_cast<uint64_t>(m_nOverflowDot));
    writer.Write64(static_cast<uint64_t>(m_nDataDot));
    writer.Write16(m_dataAddress);
    writer.Write8(m_dataLatch);
    writer.WriteFlag(m_bDataLatched);
    writer.EndSection();
    writer.BeginSection(SPRITE_UNITS_TAG);
    m_units.SaveState(writer, SpritePosition(m_nDot));
    writer.EndSection();
}

bool CDotPpu::LoadState(CStateReader& reader)
{
    if (!reader.EnterSection(STATE_TAG)) {
        return false;
    }
    m_nDot = static_cast<int64_t>(reader.Read64());
    m_nLine = reader.Read16();
    m_nLineDot = reader.Read16();
    m_bOddFrame = reader.ReadFlag();
    m_nFrames = reader.Read64();
    m_control = reader.Read8();
    m_mask = reader.Read8();
    m_status = reader.Read8();
    m_oamAddress = reader.Read8();
    m_readBuffer = reader.Read8();
    m_bus = reader.Read8();
    for (int64_t& refresh : m_busRefresh) {
        refresh = static_cast<int64_t>(reader.Read64());
    }
    m_nBusOldest = *std::min_element(std::begin(m_busRefresh), std::end(m_busRefresh));
    m_bResetSignal = reader.ReadFlag();
    m_bVBlankSuppressed = reader.ReadFlag();
    m_nNmiFromDot = static_cast<int64_t>(reader.Read64());
    m_nNmiUntilDot = static_cast<int64_t>(reader.Read64());
    m_nHitDot = static_cast<int64_t>(reader.Read64());
    m_fetchAddress = reader.Read16();
    m_attributeShift = reader.Read8();
    m_spriteLow = reader.Read8();
    m_spriteHigh = reader.Read8();
    m_nSpritesFound = reader.Read8();
    m_bSpriteZeroNext = reader.ReadFlag();
    m_bA12 = reader.ReadFlag();
    m_oamBus = reader.Read8();
    m_nAddressDot = static_cast<int64_t>(reader.Read64());
    m_nextAddress = reader.Read16();
    m_scroll.LoadState(reader);
    m_background.LoadState(reader);
    m_evaluator.LoadState(reader);
    m_sprites.LoadState(reader);
    m_palette.LoadState(reader);
    reader.ReadBytes(m_oam);
    bool pictureFits = true;
    for (uint16_t& pixel : m_picture) {
        pixel = reader.Read16();
        pictureFits &= pixel <= PIXEL_BITS;
    }
    // States of earlier releases end here or after one of the groups below: no $2001 write on
    // its way, no OAM row to corrupt, rendering not resumed at a reload dot, no overflow still
    // to show, no $2007 access to come.
    m_nMaskDot = NO_ADDRESS;
    m_nextMask = 0;
    m_corruptRow = NO_CORRUPTION;
    m_nResumeDot = NO_ADDRESS;
    m_nOverflowDot = 0;
    m_nDataDot = NO_ADDRESS;
    m_dataAddress = 0;
    m_dataLatch = 0;
    m_bDataLatched = false;
    if (!reader.AtSectionEnd()) {
        m_nMaskDot = static_cast<int64_t>(reader.Read64());
        m_nextMask = reader.Read8();
        m_corruptRow = reader.Read8();
    }
    if (!reader.AtSectionEnd()) {
        m_nResumeDot = static_cast<int64_t>(reader.Read64());
    }
    if (!reader.AtSectionEnd()) {
        m_nOverflowDot = static_cast<int64_t>(reader.Read64());
    }
    if (!reader.AtSectionEnd()) {
        m_nDataDot = static_cast<int64_t>(reader.Read64());
        m_dataAddress = reader.Read16();
        m_dataLatch = reader.Read8();
        m_bDataLatched = reader.ReadFlag();
    }
    if (m_corruptRow >= CSpriteEvaluator::SECONDARY_SIZE && m_corruptRow != NO_CORRUPTION) {
        reader.Reject("an OAM row beyond 31");
    }
    // Values the unit itself can never hold.
    if (m_nDot < 0 || m_nLine >= LINES || m_nLineDot >= LINE_DOTS) {
        reader.Reject("a picture unit position outside the frame");
    }
    if (m_nResumeDot < NO_ADDRESS || m_nResumeDot > m_nDot) {
        reader.Reject("rendering resumed at a dot not yet reached");
    }
    if (m_dataAddress > ADDRESS_MASK) {
        reader.Reject("a $2007 read's address beyond 14 bits");
    }
    if (m_bDataLatched && m_nDataDot == NO_ADDRESS) {
        reader.Reject("a $2007 read's latched address with no access to come");
    }
    if ((m_status & ~STATUS_FLAGS) != 0 || m_fetchAddress > ADDRESS_MASK || m_attributeShift > 6 ||
        (m_attributeShift & 1) != 0 || m_nSpritesFound > SPRITE_SLOTS) {
        reader.Reject("a picture unit register beyond its bits");
    }
    if (!pictureFits) {
        reader.Reject("a picture pixel beyond colour and emphasis");
    }
    if (!EventsFitClock()) {
        reader.Reject("a picture unit event out of reach of its clock");
    }
    m_palette.SetMask(m_mask);
    ForgetStatusForecast();
    // The skip armed on the pre-render line (kept through line 0, whose sprites it skews)
    // follows from $2001 unless $2001 changed since it was armed.
    const bool armed = (m_nLine == PRE_RENDER_LINE && m_nLineDot > SKIP_DECISION_DOT) || m_nLine == 0;
    m_bSkipNext = armed && m_bOddFrame == (m_nLine == 0) && RenderingEnabled();
    if (!reader.LeaveSection()) {
        return false;
    }
    // States of earlier releases have no sprite units: none loaded.
    const CSpriteUnits::Position at = SpritePosition(m_nDot);
    if (!reader.HasSection(SPRITE_UNITS_TAG)) {
        m_units.LoadEarlierState(at, RenderingEnabled());
        return true;
    }
    reader.EnterSection(SPRITE_UNITS_TAG);
    m_units.LoadState(reader, at, RenderingEnabled());
    return reader.LeaveSection();
}

bool CDotPpu::EventsFitClock() const
{
    // The data latch was driven in the past; the NMI output and a sprite-0 hit are due within
    // the frame under way. Differences of counts that are not negative cannot overflow.
    if (m_nDot < 0) {
        return false;
    }
    const auto inFrame = [this](int64_t dot) { return dot >= 0 && dot - m_nDot <= FRAME_DOTS; };
    for (int64_t refresh : m_busRefresh) {
        if (refresh < 0 || refresh > m_nDot) {
            return false;
        }
    }
    // A write or read on its way comes within its own delay.
    const auto withinDelay = [this](int64_t dot, int64_t delay) {
        return dot == NO_ADDRESS || (dot >= m_nDot && dot - m_nDot <= delay);
    };
    return inFrame(m_nNmiFromDot) && inFrame(m_nNmiUntilDot) && inFrame(m_nHitDot) && inFrame(m_nOverflowDot) &&
           withinDelay(m_nAddressDot, ADDRESS_DELAY) && withinDelay(m_nMaskDot, MASK_DELAY) &&
           withinDelay(m_nDataDot, DATA_READ_DELAY);
}
