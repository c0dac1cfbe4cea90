#include "machine/CInputScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>

#include "state/RegularFile.h"

namespace {
// The controller's buttons in their serial order: logical keys 1 to 8.
constexpr const char* BUTTON_NAMES[] = {"A", "B", "Select", "Start", "Up", "Down", "Left", "Right"};
constexpr const char* RESET_WORD = "reset";

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool ParseFrame(const std::string& text, int64_t& frame)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, frame);
    return result.ec == std::errc() && result.ptr == end && frame >= 0;
}

// Reads one line into line, keeping at most MAX_LINE characters of it, so that a file of one
// endless line takes no more memory than that; cut tells whether more were dropped. False at
// the end of the input, as std::getline.
bool ReadLine(std::istream& in, std::string& line, bool& cut)
{
    line.clear();
    cut = false;
    bool any = false;
    for (char c = 0; in.get(c);) {
        any = true;
        if (c == '\n') {
            return true;
        }
        if (line.size() < CInputScript::MAX_LINE) {
            line += c;
        } else {
            cut = true;
        }
    }
    return any;
}

// A line as a message quotes it: at most QUOTED characters, and "..." when there were more.
std::string Quoted(const std::string& line, bool cut)
{
    constexpr size_t QUOTED = 80;
    if (!cut && line.size() <= QUOTED) {
        return line;
    }
    return line.substr(0, QUOTED) + "...";
}
}  // namespace

bool CInputScript::Load(const std::string& path, std::string& error)
{
    std::ifstream in;
    // Opened only once it is known to be a regular file: a named pipe would be waited on.
    if (std::string reason; CheckRegularFile(path, reason)) {
        in.open(path);
    }
    if (in && !Parse(in, error)) {
        return false;
    }
    // A file that opens but cannot be read (a folder, an I/O error) ends the lines early and
    // must not pass for a short script.
    if (!in.is_open() || in.bad()) {
        m_states.clear();
        m_resets.clear();
        error = "cannot read input file " + path;
        return false;
    }
    return true;
}

bool CInputScript::Parse(std::istream& in, std::string& error)
{
    m_states.clear();
    m_resets.clear();
    std::string line;
    bool cut = false;
    for (int number = 1; ReadLine(in, line, cut); ++number) {
        std::istringstream fields(line);
        std::string frameText;
        std::string buttonsText;
        std::string extra;
        // A blank line is skipped, unless it goes on past what was kept of it.
        const bool blank = !(fields >> frameText);
        if ((blank && !cut) || (!blank && frameText.front() == '#')) {
            continue;
        }
        int64_t frame = 0;
        uint8_t buttons = 0;
        // A line too long to keep whole is no line of buttons, only a long comment.
        const bool wellFormed =
            !cut && (fields >> buttonsText) && !(fields >> extra) && ParseFrame(frameText, frame);
        if (wellFormed && Lower(buttonsText) == RESET_WORD) {
            m_resets.insert(frame);
            continue;
        }
        if (!wellFormed || !ParseButtons(buttonsText, buttons)) {
            m_states.clear();
            m_resets.clear();
            error = "input line " + std::to_string(number) + " is not \"FRAME BUTTONS\": " + Quoted(line, cut);
            return false;
        }
        m_states[frame] = buttons;
    }
    return true;
}

bool CInputScript::StateHolding(int64_t frame, uint8_t& buttons) const
{
    auto it = m_states.upper_bound(frame);
    if (it == m_states.begin()) {
        return false;
    }
    buttons = (--it)->second;
    return true;
}

namespace {
std::string ResetLine(int64_t frame)
{
    return std::to_string(frame) + " " + RESET_WORD + "\n";
}
}  // namespace

std::string CInputScript::Format() const
{
    // Buttons and resets in frame order; at the same frame the buttons come first.
    std::string text;
    auto reset = m_resets.begin();
    for (const auto& [frame, buttons] : m_states) {
        for (; reset != m_resets.end() && *reset < frame; ++reset) {
            text += ResetLine(*reset);
        }
        text += std::to_string(frame) + " " + FormatButtons(buttons) + "\n";
    }
    for (; reset != m_resets.end(); ++reset) {
        text += ResetLine(*reset);
    }
    return text;
}

std::string CInputScript::FormatButtons(uint8_t buttons)
{
    std::string text;
    for (size_t button = 0; button < std::size(BUTTON_NAMES); ++button) {
        if (!(buttons & (1u << button))) {
            continue;
        }
        if (!text.empty()) {
            text += '+';
        }
        text += BUTTON_NAMES[button];
    }
    return text.empty() ? "-" : text;
}

bool CInputScript::ParseButtons(const std::string& text, uint8_t& buttons)
{
    buttons = 0;
    if (text == "-") {
        return true;
    }
    std::istringstream names(Lower(text));
    std::string name;
    int count = 0;
    while (std::getline(names, name, '+')) {
        const auto* known = std::find_if(std::begin(BUTTON_NAMES), std::end(BUTTON_NAMES),
                                         [&name](const char* button) { return Lower(button) == name; });
        if (known == std::end(BUTTON_NAMES)) {
            return false;
        }
        buttons |= static_cast<uint8_t>(1u << (known - std::begin(BUTTON_NAMES)));
        ++count;
    }
    // getline drops a trailing empty name, so "A+" must be caught here.
    return count > 0 && text.back() != '+';
}
