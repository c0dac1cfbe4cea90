#include "dotppu/CSpriteUnits.h"

#include <algorithm>

#include "dotppu/CSpriteLine.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr int ROW_PIXELS = 8;
// More pixels than any unit can count or shift through.
constexpr int ALL_PIXELS = 2 * CSpriteUnits::PIXELS;
}  // namespace

bool CSpriteUnits::StartCounting(const Position& at, bool fetched)
{
    Advance(at);
    for (Unit& unit : m_units) {
        unit.counting = true;
    }
    m_bStale = !fetched;
    return fetched;
}

void CSpriteUnits::Switch(const Position& at, bool rendering)
{
    m_units = At(at);
    m_bStale = true;
    m_bRendering = rendering;
    m_sync = at;
}

void CSpriteUnits::Draw(CSpriteLine& line, const Position& at, int firstPixel, bool skewed, bool spriteZero)
{
    const Units units = At(at);
    line.Clear();
    const auto drawRow = [&line](const Unit& unit, int start, bool zero, bool firstOnly) {
        if (unit.shifted >= ROW_PIXELS || start >= PIXELS) {
            return;
        }
        // The row's next pixel is bit 7 of a row as fetched, bit 0 of a flipped one.
        const bool flip = unit.attributes & CSpriteLine::FLIP_HORIZONTAL;
        const auto rest = [&](uint8_t bits) {
            const uint8_t shifted = static_cast<uint8_t>(flip ? bits >> unit.shifted : bits << unit.shifted);
            return firstOnly ? static_cast<uint8_t>(shifted & (flip ? 0x01 : 0x80)) : shifted;
        };
        line.Draw(rest(unit.low), rest(unit.high), unit.attributes, static_cast<uint8_t>(start), zero);
    };
    for (int slot = 0; slot < SLOTS; ++slot) {
        Unit unit = units[static_cast<size_t>(slot)];
        const bool zero = slot == 0 && spriteZero;
        int pixel = firstPixel;
        if (skewed && unit.counting && unit.counter > 0) {
            drawRow(unit, pixel, zero, true);
            RunSkewed(unit);
            ++pixel;
        }
        drawRow(unit, pixel + (unit.counting ? unit.counter : 0), zero, false);
    }
}

void CSpriteUnits::Advance(const Position& at)
{
    const int pixels = PixelsBetween(m_sync, at);
    if (pixels > 0) {
        const bool skewed = m_bRendering && SpansSkewedPixel(m_sync, at);
        for (Unit& unit : m_units) {
            if (skewed) {
                RunSkewed(unit);
                Run(unit, pixels - 1, true);
            } else {
                Run(unit, pixels, m_bRendering);
            }
        }
    }
    m_sync = at;
}

CSpriteUnits::Units CSpriteUnits::At(const Position& at) const
{
    if (m_bStale) {
        CSpriteUnits advanced = *this;
        advanced.Advance(at);
        return advanced.m_units;
    }
    Units units;
    for (int slot = 0; slot < SLOTS; ++slot) {
        units[static_cast<size_t>(slot)] = OrdinaryAt(m_units[static_cast<size_t>(slot)], slot, at);
    }
    return units;
}

// Ordinary units were set counting from their x by the last rendering line's dot 339, loaded by
// that line's fetches; on a visible line they run through its pixels until their slot loads
// again (halted: every counter reached 0 by the last pixel), then count from dot 339.
CSpriteUnits::Unit CSpriteUnits::OrdinaryAt(Unit unit, int slot, const Position& at)
{
    unit.counter = unit.x;
    unit.shifted = 0;
    unit.counting = true;
    if (at.line >= VISIBLE_LINES || at.lineDot > COUNT_DOT) {
        return unit;
    }
    if (at.lineDot > FIRST_LOAD_DOT + ROW_PIXELS * slot) {
        unit.counting = false;
        return unit;
    }
    int pixels = std::clamp(at.lineDot - 1, 0, PIXELS);
    if (at.line == 0 && at.skipped && pixels > 0) {
        RunSkewed(unit);
        --pixels;
    }
    Run(unit, pixels, true);
    return unit;
}

void CSpriteUnits::Run(Unit& unit, int pixels, bool rendering)
{
    if (unit.counting) {
        if (pixels <= unit.counter) {
            unit.counter = static_cast<uint8_t>(unit.counter - pixels);
            return;
        }
        // The pixel that finds the counter at 0 halts the unit and is drawn.
        pixels -= unit.counter;
        unit.counter = 0;
        unit.counting = false;
    }
    if (rendering) {
        unit.shifted = static_cast<uint8_t>(std::min(ROW_PIXELS, unit.shifted + pixels));
    }
}

// The dot that starts the counters was skipped: a unit still counting shows its first pixel
// at pixel 0 and counts on one pixel late.
void CSpriteUnits::RunSkewed(Unit& unit)
{
    if (unit.counting && unit.counter > 0) {
        --unit.counter;
        unit.shifted = static_cast<uint8_t>(std::min(ROW_PIXELS, unit.shifted + 1));
    } else {
        Run(unit, 1, true);
    }
}

int CSpriteUnits::PixelsBetween(const Position& from, const Position& to)
{
    const int64_t elapsed = to.dot - from.dot;
    if (elapsed <= 0) {
        return 0;
    }
    // Pixel p runs as dot p + 1 of a visible line.
    const auto pixels = [](int line, int first, int end) {
        return line >= VISIBLE_LINES ? 0 : std::max(0, std::min(end, PIXELS + 1) - std::max(first, 1));
    };
    if (from.line == to.line && to.lineDot >= from.lineDot && elapsed < LINE_DOTS) {
        return pixels(from.line, from.lineDot, to.lineDot);
    }
    if (elapsed >= static_cast<int64_t>(LINE_DOTS) * LINES) {
        return ALL_PIXELS;
    }
    for (int line = (from.line + 1) % LINES; line != to.line; line = (line + 1) % LINES) {
        if (line < VISIBLE_LINES) {
            return ALL_PIXELS;
        }
    }
    return pixels(from.line, from.lineDot, LINE_DOTS) + pixels(to.line, 0, to.lineDot);
}

bool CSpriteUnits::SpansSkewedPixel(const Position& from, const Position& to)
{
    const bool startsAfterIt = from.line == 0 && from.lineDot >= 2 && to.dot - from.dot < LINE_DOTS;
    return to.line == 0 && to.skipped && to.lineDot >= 2 && !startsAfterIt;
}

void CSpriteUnits::SaveState(CStateWriter& writer, const Position& at) const
{
    for (const Unit& unit : At(at)) {
        writer.Write8(unit.low);
        writer.Write8(unit.high);
        writer.Write8(unit.attributes);
        writer.Write8(unit.x);
        writer.Write8(unit.counter);
        writer.Write8(unit.shifted);
        writer.WriteFlag(unit.counting);
    }
    writer.WriteFlag(m_bStale);
}

void CSpriteUnits::LoadState(CStateReader& reader, const Position& at, bool rendering)
{
    for (Unit& unit : m_units) {
        unit.low = reader.Read8();
        unit.high = reader.Read8();
        unit.attributes = reader.Read8();
        unit.x = reader.Read8();
        unit.counter = reader.Read8();
        unit.shifted = reader.Read8();
        unit.counting = reader.ReadFlag();
        if (unit.shifted > ROW_PIXELS) {
            reader.Reject("a sprite unit shifted past its row");
        }
    }
    m_bStale = reader.ReadFlag();
    if (!m_bStale && !rendering) {
        reader.Reject("sprite units drawing the fetched lines with rendering off");
    }
    m_bRendering = rendering;
    m_sync = at;
}

void CSpriteUnits::LoadEarlierState(const Position& at, bool rendering)
{
    m_units = Units{};
    m_bStale = !rendering;
    m_bRendering = rendering;
    m_sync = at;
}
