#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <string>

// Scripted joypad input, as the headless runner plays it and the desktop records it: lines
// "FRAME BUTTONS", each giving the button state that holds from the FRAME-th present on.
// BUTTONS is "-" for none or a "+"-joined list of A, B, Select, Start, Up, Down, Left, Right in
// any case. A line "FRAME reset" presses the console's Reset button after that present instead,
// leaving the buttons as they are. Blank lines and lines starting with # are ignored; for the
// same frame the last line of buttons wins.
class CInputScript {
public:
    // Characters of a line that are read; a longer line is malformed unless it is a comment.
    static constexpr size_t MAX_LINE = 4096;

    // Reads a script; false, with the reason in error, for an unreadable file (one that is not
    // a regular file too) or a malformed line, which the reason quotes cut to its first 80
    // characters. A failed load leaves no states.
    bool Load(const std::string& path, std::string& error);
    bool Parse(std::istream& in, std::string& error);

    // The button state (bit n for logical key n + 1) that holds at frame: the one of the last
    // line at or before it; false when no line is.
    bool StateHolding(int64_t frame, uint8_t& buttons) const;
    // Sets the button state that holds from frame on, as a line of the script would.
    void SetState(int64_t frame, uint8_t buttons) { m_states[frame] = buttons; }
    // Whether Reset is pressed after the present of frame; AddReset records such a press.
    bool ResetAt(int64_t frame) const { return m_resets.count(frame) != 0; }
    void AddReset(int64_t frame) { m_resets.insert(frame); }

    // The script's lines in frame order, which Parse reads back to the same states.
    std::string Format() const;
    // "-" for no button, else the buttons' names joined by "+".
    static std::string FormatButtons(uint8_t buttons);

private:
    static bool ParseButtons(const std::string& text, uint8_t& buttons);

    std::map<int64_t, uint8_t> m_states;
    std::set<int64_t> m_resets;
};
