#pragma once
#include <cstdint>

class CStateReader;
class CStateWriter;

// The picture unit's scroll and address registers: v (the current video address), t (the
// address the next frame or line starts from), fine x and the write toggle w shared by $2005
// and $2006. v and t hold coarse x in bits 0-4, coarse y in 5-9, the name table in 10-11 and
// fine y in 12-14.
class CScrollRegisters {
public:
    static constexpr uint16_t ADDRESS_MASK = 0x7FFF;

    uint16_t V() const { return m_v; }
    uint16_t T() const { return m_t; }
    uint8_t FineX() const { return m_fineX; }
    bool SecondWrite() const { return m_bSecondWrite; }

    void SetV(uint16_t v) { m_v = v & ADDRESS_MASK; }
    void ClearToggle() { m_bSecondWrite = false; }
    // Every register to zero, as the reset signal leaves them (v is not touched by it).
    void ResetLatches();

    void WriteControl(uint8_t value);
    void WriteScroll(uint8_t value);
    // True when the write was the second one, which copies t into v.
    bool WriteAddress(uint8_t value);

    // The increments and copies that rendering performs at fixed dots of a line.
    void IncrementX();
    void IncrementY();
    void CopyX();
    void CopyY();

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    uint16_t m_v = 0;
    uint16_t m_t = 0;
    uint8_t m_fineX = 0;
    bool m_bSecondWrite = false;
};
