#include "headless/CRunnerOptions.h"

#include <charconv>

namespace {
template <typename T>
bool ParseNumber(const std::string& text, T& value, int base)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, base);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}
}  // namespace

const char* CRunnerOptions::Usage()
{
    return "usage: velocanth-headless ROM [options]\n"
           "Runs an iNES cartridge image without a window.\n"
           "  --frames N           stop after N presented frames (default 60)\n"
           "  --input FILE         joypad input script: lines \"FRAME BUTTONS\"\n"
           "  --trace FILE         write a line per CPU step and per NMI\n"
           "  --dump-frames FILE   append each presented frame as 76,800 raw bytes\n"
           "  --screenshot FILE    write the last frame as a BMP file\n"
           "  --start-pc HHHH      set PC to HHHH after the reset\n"
           "  --audio FILE         write the run's sound as a 16-bit, 48 kHz WAV file\n"
           "  --save-ram FILE      accurate machine: read the battery RAM from FILE when it\n"
           "                       exists, and write it there at the end\n"
           "  --save-state N:FILE  write the machine's state right after the N-th frame\n"
           "  --load-state FILE    start from a saved state instead of power-on\n"
           "  --stats              print frames, instructions, seconds and frame rate\n"
           "  --machine NAME       classic (the default) or accurate: the console as its\n"
           "                       hardware documentation describes it; its frames are\n"
           "                       256x240 pixels of 4 bytes (blue, green, red, 0) in the\n"
           "                       dump, and its screenshots 256x240; it plays the\n"
           "                       boards of mappers 0 (NROM), 1 (MMC1), 2 (UxROM),\n"
           "                       3 (CNROM), 4 (MMC3; MMC6 with NES 2.0 submapper 1),\n"
           "                       7 (AxROM), 9 (MMC2), 10 (MMC4), 11 (Color Dreams),\n"
           "                       28 (Action 53), 30 (UNROM 512), 34 (BNROM), 66 (GxROM),\n"
           "                       69 (Sunsoft FME-7), 71 (Camerica), 79 (NINA-03/06),\n"
           "                       118 (TxSROM), 119 (TQROM), 206 (Namco 108) and its\n"
           "                       NAMCOT boards 76, 88, 95 and 154, 185 (CNROM with\n"
           "                       protection), 218 (Magic Floor) and 232 (Codemasters\n"
           "                       Quattro)\n"
           "  --test-result        run a test cartridge until it reports its result at\n"
           "                       $6000 (or prints PASSED or FAILED on its screen), press\n"
           "                       Reset when it asks, print \"result: TEXT\" and end with\n"
           "                       status 0 when it passed, 4 when it failed, 5 when it\n"
           "                       gave no result within --frames\n"
           "  --help               print this text\n";
}

bool CRunnerOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            m_bHelp = true;
        } else if (arg == "--stats") {
            m_bStats = true;
        } else if (arg == "--test-result") {
            m_bTestResult = true;
        } else if (arg.rfind("--", 0) != 0) {
            if (!m_romPath.empty()) {
                error = "more than one ROM given: " + arg;
                return false;
            }
            m_romPath = arg;
        } else if (i + 1 == args.size()) {
            error = arg + " needs a value";
            return false;
        } else if (!ParseValue(arg, args[++i], error)) {
            return false;
        }
    }
    if (m_romPath.empty() && !m_bHelp) {
        error = "no ROM given";
        return false;
    }
    // The trace follows the classic machine's loop, instruction by instruction.
    if (!m_tracePath.empty() && m_machine == MachineKind::Accurate) {
        error = "--trace is for the classic machine";
        return false;
    }
    // A loaded state has no reset for the entry point to follow.
    if (m_startPc && !m_loadStatePath.empty()) {
        error = "--start-pc and --load-state cannot be combined";
        return false;
    }
    return true;
}

bool CRunnerOptions::ParseValue(const std::string& option, const std::string& value, std::string& error)
{
    uint16_t pc = 0;
    if (option == "--frames") {
        if (!ParseNumber(value, m_nFrames, 10) || m_nFrames < 0) {
            error = "bad frame count: " + value;
            return false;
        }
    } else if (option == "--start-pc") {
        if (value.size() > 4 || !ParseNumber(value, pc, 16)) {
            error = "bad start address: " + value;
            return false;
        }
        m_startPc = pc;
    } else if (option == "--machine") {
        const std::optional<MachineKind> machine = ParseMachineKind(value);
        if (!machine) {
            error = "unknown machine, not classic or accurate: " + value;
            return false;
        }
        m_machine = *machine;
    } else if (option == "--save-state") {
        return ParseSaveState(value, error);
    } else if (option == "--load-state") {
        m_loadStatePath = value;
    } else if (option == "--input") {
        m_inputPath = value;
    } else if (option == "--trace") {
        m_tracePath = value;
    } else if (option == "--dump-frames") {
        m_dumpPath = value;
    } else if (option == "--screenshot") {
        m_screenshotPath = value;
    } else if (option == "--audio") {
        m_audioPath = value;
    } else if (option == "--save-ram") {
        m_saveRamPath = value;
    } else {
        error = "unknown option: " + option;
        return false;
    }
    return true;
}

bool CRunnerOptions::ParseSaveState(const std::string& value, std::string& error)
{
    const size_t colon = value.find(':');
    int64_t frame = 0;
    if (colon == std::string::npos || colon + 1 == value.size() ||
        !ParseNumber(value.substr(0, colon), frame, 10) || frame < 0) {
        error = "bad --save-state value, not N:FILE: " + value;
        return false;
    }
    m_saveStateFrame = frame;
    m_saveStatePath = value.substr(colon + 1);
    return true;
}
