#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/Fnv1a.h"
#include "state/StateFormat.h"

// Puts a little-endian number into a state's bytes.
inline void PutNumber(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        bytes.at(offset + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Makes an edited state whole again: its length and checksum fit its bytes, so what a reader
// finds wrong with it is the edit itself.
inline std::vector<uint8_t> Reseal(std::vector<uint8_t> bytes)
{
    const size_t body = bytes.size() - state_format::CHECKSUM_SIZE;
    PutNumber(bytes, state_format::LENGTH_OFFSET, bytes.size(), 4);
    PutNumber(bytes, body, Fnv1a64(std::span<const uint8_t>(bytes.data(), body)), 8);
    return bytes;
}

// A section inserted before the checksum, resealed.
inline std::vector<uint8_t> WithSection(std::vector<uint8_t> bytes, uint32_t tag, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> section(8);
    PutNumber(section, 0, tag, 4);
    PutNumber(section, 4, payload.size(), 4);
    section.insert(section.end(), payload.begin(), payload.end());
    bytes.insert(bytes.end() - state_format::CHECKSUM_SIZE, section.begin(), section.end());
    return Reseal(std::move(bytes));
}

// Where the payload of a state's section begins, or 0 when there is no such section.
inline size_t SectionOffset(const std::vector<uint8_t>& bytes, uint32_t tag)
{
    size_t offset = state_format::HEADER_SIZE;
    while (offset + state_format::SECTION_HEADER_SIZE <= bytes.size() - state_format::CHECKSUM_SIZE) {
        uint32_t found = 0;
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i) {
            found |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
            size |= static_cast<uint32_t>(bytes[offset + 4 + i]) << (8 * i);
        }
        if (found == tag) {
            return offset + state_format::SECTION_HEADER_SIZE;
        }
        offset += state_format::SECTION_HEADER_SIZE + size;
    }
    return 0;
}

// The section with its last count bytes cut off, resealed: the layout of a release before those
// fields were added.
inline std::vector<uint8_t> WithSectionCut(std::vector<uint8_t> bytes, uint32_t tag, size_t count)
{
    const size_t payload = SectionOffset(bytes, tag);
    size_t size = 0;
    for (int i = 0; i < 4; ++i) {
        size |= static_cast<size_t>(bytes.at(payload - 4 + static_cast<size_t>(i))) << (8 * i);
    }
    PutNumber(bytes, payload - 4, size - count, 4);
    const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(payload + size);
    bytes.erase(end - static_cast<std::ptrdiff_t>(count), end);
    return Reseal(std::move(bytes));
}

// The section renamed to a tag no reader knows (its letters in the other case), resealed: to
// the reader it is gone.
inline std::vector<uint8_t> WithoutSection(std::vector<uint8_t> bytes, uint32_t tag)
{
    const size_t payload = SectionOffset(bytes, tag);
    if (payload != 0) {
        PutNumber(bytes, payload - state_format::SECTION_HEADER_SIZE, tag ^ 0x20202020u, 4);
    }
    return Reseal(std::move(bytes));
}
