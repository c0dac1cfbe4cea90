#pragma once
#include <array>

#include "platform/DisplayTypes.h"

// A 256-entry palette that a surface can hold.
class CPalette {
public:
    explicit CPalette(const std::array<PaletteEntry, 256>& entries) : m_entries(entries) {}
    const std::array<PaletteEntry, 256>& Entries() const { return m_entries; }

private:
    std::array<PaletteEntry, 256> m_entries;
};
