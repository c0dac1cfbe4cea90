#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

class CSpriteLine;
class CStateReader;
class CStateWriter;

// The eight sprite output units. Each holds the pattern row, attributes and x its slot's fetch
// loaded, an x counter and a mode: counting (the counter steps down on each visible pixel; at
// 0 the unit halts) or halted (it draws: each visible pixel with rendering on shifts one pixel
// of its row out). A fetch loads only with rendering on and leaves the mode alone; dot 339 of a
// rendering line with rendering on sets every unit counting. Counters count in forced blank
// too; rows shift only while rendering is on, and never in horizontal blank.
//
// While rendering stays on from the fetches of a line through the next line's pixels (the
// ordinary case), the state follows from the position and the loaded rows alone, and the sprite
// line the fetches drew is exact. Rendering switched on or off makes the state stale: it is then
// kept as of a sync position (rendering constant since) until a dot 339 after a full set of
// fetches with rendering on, and the sprite line is drawn again from it.
class CSpriteUnits {
public:
    static constexpr int SLOTS = 8;
    static constexpr int VISIBLE_LINES = 240;
    static constexpr int LINE_DOTS = 341;
    static constexpr int LINES = 262;
    static constexpr int PIXELS = 256;
    // Slot k loads as dot FIRST_LOAD_DOT + 8k runs (its pattern's high byte comes back).
    static constexpr int FIRST_LOAD_DOT = 264;
    static constexpr int COUNT_DOT = 339;

    // A point in time: the master dot, the line and line dot it is (the next dot to run), and
    // whether line 0 of this frame skipped its dot 0 (then the first pixel shifts each counting
    // unit once, as a composite picture unit does).
    struct Position {
        int64_t dot;
        int line;
        int lineDot;
        bool skipped;
    };

    bool Stale() const { return m_bStale; }
    // Slot `slot`'s fetch: its pattern bytes as fetched, attributes and x (stale units are
    // advanced to the fetch first). Ordinary units ignore the counter and the shifted count.
    void Load(int slot, uint8_t low, uint8_t high, uint8_t attributes, uint8_t x)
    {
        Unit& unit = m_units[static_cast<size_t>(slot)];
        unit.low = low;
        unit.high = high;
        unit.attributes = attributes;
        unit.x = x;
        unit.counter = x;
        unit.shifted = 0;
    }
    // A slot not shown loads a transparent row, which draws nothing whatever its x.
    void LoadTransparent(int slot)
    {
        Unit& unit = m_units[static_cast<size_t>(slot)];
        unit.low = 0;
        unit.high = 0;
    }
    // Brings stale units from the sync position to `at`.
    void Advance(const Position& at);
    // Dot 339 with rendering on, on stale units: every unit counting. They are ordinary again
    // when rendering was on through this line's fetches (`fetched`); the result tells so.
    bool StartCounting(const Position& at, bool fetched);
    // Rendering switched on or off at `at`.
    void Switch(const Position& at, bool rendering);
    // The position jumped without time passing (a reset restarts the frame).
    void Resync(const Position& at) { m_sync = at; }
    // Draws the pixels the units give from `firstPixel` of their line on, rendering on, as of
    // `at`. A skewed line is line 0 after its dot 0 was skipped, drawn from pixel 0.
    void Draw(CSpriteLine& line, const Position& at, int firstPixel, bool skewed, bool spriteZero);

    void SaveState(CStateWriter& writer, const Position& at) const;
    void LoadState(CStateReader& reader, const Position& at, bool rendering);
    // A state saved before the units were kept: no row loaded.
    void LoadEarlierState(const Position& at, bool rendering);

private:
    struct Unit {
        uint8_t low = 0;
        uint8_t high = 0;
        uint8_t attributes = 0;
        uint8_t x = 0;
        uint8_t counter = 0;
        uint8_t shifted = 0;
        bool counting = false;
    };
    using Units = std::array<Unit, SLOTS>;

    // The units as of `at`: stale ones as kept (advanced to `at` first), ordinary ones from
    // the position.
    Units At(const Position& at) const;
    static Unit OrdinaryAt(Unit unit, int slot, const Position& at);
    static void Run(Unit& unit, int pixels, bool rendering);
    // Line 0's first pixel after a skipped dot 0, rendering on.
    static void RunSkewed(Unit& unit);
    // Pixels run from `from` to `to`, at most a line's worth more than PIXELS.
    static int PixelsBetween(const Position& from, const Position& to);
    static bool SpansSkewedPixel(const Position& from, const Position& to);

    Units m_units{};
    bool m_bStale = true;
    bool m_bRendering = false;
    Position m_sync{};
};
