#pragma once
#include <cstdint>

class CJoypad;
class CStateReader;
class CStateWriter;

// A standard controller as the console's hardware has it: while the strobe (bit 0 of $4016)
// is high the shift register keeps loading the buttons, so every read gives A; the fall of
// the strobe holds them, and each read then shifts out one button in the order A, B, Select,
// Start, Up, Down, Left, Right, then 1s. The buttons come from the port's joypad (keyboard
// and game controller together).
class CControllerPort {
public:
    void Connect(const CJoypad* joypad) { m_pJoypad = joypad; }
    void PowerOn();
    void WriteStrobe(uint8_t value);
    // The data line, bit 0 of a read.
    uint8_t ReadBit();

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    uint8_t CurrentButtons() const;

    const CJoypad* m_pJoypad = nullptr;
    uint8_t m_nShift = 0;
    bool m_bStrobe = false;
};
