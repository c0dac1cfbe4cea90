#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reads a save state built by CStateWriter. Open checks the whole file before any part reads
// from it: the magic, the format version, the length, the checksum and the cartridge, and that
// the sections fill the file exactly. Each part then reads its own section; sections that no
// part asks for are skipped. The first thing found wrong is kept as the reason the state is
// refused, and every later read gives 0.
class CStateReader {
public:
    // False, with the reason in error, for a file that cannot be trusted. The bytes must outlive
    // the reader.
    bool Open(std::span<const uint8_t> bytes, uint64_t cartridgeHash, std::string& error);

    bool HasSection(uint32_t tag) const;
    // Starts reading a section; false, refusing the state, when the file has none.
    bool EnterSection(uint32_t tag);
    size_t SectionSize() const { return m_nEnd - m_nStart; }
    // True when the section has no more bytes: fields added at a section's end since an earlier
    // release are read only when the file holds them.
    bool AtSectionEnd() const { return m_nPos >= m_nEnd; }
    // True when the section was read to its exact end and nothing in it was refused.
    bool LeaveSection();

    uint8_t Read8() { return static_cast<uint8_t>(ReadLittleEndian(1)); }
    uint16_t Read16() { return static_cast<uint16_t>(ReadLittleEndian(2)); }
    uint32_t Read32() { return static_cast<uint32_t>(ReadLittleEndian(4)); }
    uint64_t Read64() { return ReadLittleEndian(8); }
    // A float written by WriteFloat; it may be any bit pattern, not a number included.
    float ReadFloat() { return std::bit_cast<float>(Read32()); }
    // A byte that holds a flag: 0 or 1, anything else refuses the state.
    bool ReadFlag();
    void ReadBytes(std::span<uint8_t> bytes);

    // The reading part found a value that its machine can never hold: the state is refused.
    void Reject(const std::string& what);
    // The same for values of several sections that cannot go together.
    void RejectAcross(const std::string& what);
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    struct Section {
        uint32_t tag;
        size_t offset;
        size_t size;
    };

    bool CheckHeader(uint64_t cartridgeHash);
    bool ListSections(size_t end);
    bool Fail(const std::string& reason);
    // The next count bytes of the section, or null (refusing the state) past its end.
    const uint8_t* Take(size_t count);
    uint64_t ReadLittleEndian(size_t count);
    uint64_t GetLittleEndian(size_t offset, size_t count) const;
    std::string SectionName() const;

    std::span<const uint8_t> m_bytes;
    std::vector<Section> m_sections;
    uint32_t m_nTag = 0;
    size_t m_nStart = 0;
    size_t m_nPos = 0;
    size_t m_nEnd = 0;
    std::string m_error;
};
