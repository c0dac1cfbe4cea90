#pragma once
#include <algorithm>
#include <iterator>
#include <array>
#include <cstdint>
#include <vector>

#include "cart/CPpuBanks.h"
#include "cart/IA12Watcher.h"
#include "cart/IPpuWatcher.h"
#include "dotppu/CDotPpu.h"
#include "state/CStateWriter.h"

// Records every rise of A12 the picture unit reports.
class CA12Log : public IA12Watcher {
public:
    void OnA12Rise(int64_t dot) override { m_rises.push_back(dot); }
    std::vector<int64_t> m_rises;
};

// Records every register write and background name-table fetch the picture unit reports, in
// order: a write as (reg, value, dot), a fetch as (address, -1, dot).
class CPpuLog : public IPpuWatcher {
public:
    struct Event {
        int address;
        int value;
        int64_t dot;
        bool operator==(const Event&) const = default;
    };
    void OnRegisterWrite(uint8_t reg, uint8_t value, int64_t dot) override { m_events.push_back({reg, value, dot}); }
    void OnNameFetch(uint16_t address, int64_t dot) override { m_events.push_back({address, -1, dot}); }
    std::vector<Event> m_events;
};

// A powered-on picture unit over plain arrays: 8 KB of pattern RAM and 2 KB of name tables
// mirrored vertically ($2000 = $2800, $2400 = $2C00).
class CDotPpuRig {
public:
    static constexpr int FRAME_DOTS = CDotPpu::LINE_DOTS * CDotPpu::LINES;

    CDotPpuRig()
    {
        for (int i = 0; i < 8; ++i) {
            m_banks.pattern[i] = m_patterns.data() + i * CPpuBanks::PAGE_SIZE;
        }
        for (int i = 0; i < 4; ++i) {
            m_banks.nameTable[i] = m_nameTables.data() + (i & 1) * CPpuBanks::PAGE_SIZE;
        }
        std::fill(std::begin(m_banks.patternWritable), std::end(m_banks.patternWritable), true);
        m_ppu.SetBanks(&m_banks);
        m_ppu.PowerOn();
    }

    // Runs until (line, dot) is the next dot to run, in one span or (stepwise) dot by dot.
    void RunToPosition(int line, int dot, bool stepwise = false)
    {
        while (m_ppu.Line() != line || m_ppu.LineDot() != dot) {
            int distance = (line - m_ppu.Line()) * CDotPpu::LINE_DOTS + dot - m_ppu.LineDot();
            if (distance <= 0) {
                distance += FRAME_DOTS;
            }
            // One short, so an odd frame's skipped dot cannot carry the run past the position.
            const int64_t step = (stepwise || distance == 1) ? 1 : distance - 1;
            m_ppu.RunTo(m_ppu.Dot() + step);
        }
    }
    // Past the first pre-render line, where the registers start taking writes.
    void Warm() { RunToPosition(CDotPpu::PRE_RENDER_LINE, 2); }

    void Write(uint16_t address, uint8_t value) { m_ppu.WriteRegister(address, value); }
    uint8_t Read(uint16_t address) { return m_ppu.ReadRegister(address); }
    void SetAddress(uint16_t address)
    {
        Write(0x2006, static_cast<uint8_t>(address >> 8));
        Write(0x2006, static_cast<uint8_t>(address));
        // The address reaches v three dots after the second write.
        m_ppu.RunTo(m_ppu.Dot() + 3);
    }
    void WritePalette(int index, uint8_t colour)
    {
        SetAddress(static_cast<uint16_t>(0x3F00 + index));
        Write(0x2007, colour);
    }
    void SetSprite(int index, uint8_t y, uint8_t tile, uint8_t attributes, uint8_t x)
    {
        Write(0x2003, static_cast<uint8_t>(index * 4));
        Write(0x2004, y);
        Write(0x2004, tile);
        Write(0x2004, attributes);
        Write(0x2004, x);
    }
    // Every row of tile `tile` in pattern table `table` (0 or 1) with the two planes given.
    void SetTile(int table, int tile, uint8_t low, uint8_t high)
    {
        for (int row = 0; row < 8; ++row) {
            m_patterns[table * 0x1000 + tile * 16 + row] = low;
            m_patterns[table * 0x1000 + tile * 16 + row + 8] = high;
        }
    }
    // Fills name table `table` (0 or 1) with one tile and attribute 0.
    void FillNameTable(int table, uint8_t tile)
    {
        std::fill(m_nameTables.begin() + table * 0x400, m_nameTables.begin() + table * 0x400 + 0x3C0, tile);
        std::fill(m_nameTables.begin() + table * 0x400 + 0x3C0, m_nameTables.begin() + (table + 1) * 0x400, 0);
    }
    uint16_t Pixel(int x, int y) const { return m_ppu.Picture()[y * CDotPpu::WIDTH + x]; }

    std::vector<uint8_t> State() const
    {
        CStateWriter writer(0);
        m_ppu.SaveState(writer);
        return writer.Finish();
    }

    std::array<uint8_t, 0x2000> m_patterns{};
    std::array<uint8_t, 0x800> m_nameTables{};
    CPpuBanks m_banks;
    CDotPpu m_ppu;
};
