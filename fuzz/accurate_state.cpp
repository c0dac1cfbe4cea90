// Fuzzes the accurate machine's state loader field by field: takes a state the machine wrote
// for the demo (on its title screen, or in play) and changes its counters, indices and
// registers, then runs two frames from any state the machine accepts. Random bytes rarely
// make a clock or an index that is near right but not quite; these edits do.
// Bytes: the first chooses the state; then edits of 10 bytes each: the field, how it changes
// (set, add, a boundary value, or one byte flipped) and a little-endian 64-bit operand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "machine/CInputScript.h"
#include "machine/MachineKind.h"
#include "state/StateFormat.h"
#include "FuzzRig.h"
#include "FuzzState.h"

namespace {

// A field of a section's payload: offset from its start, or when negative from its end.
struct Field {
    uint32_t tag;
    int offset;
    int width;
};

constexpr uint32_t MACHINE = StateTag("ACCU");
constexpr uint32_t CPU = StateTag("CPUA");
constexpr uint32_t PPU = StateTag("PPUA");
constexpr uint32_t APU = StateTag("AAPU");
constexpr uint32_t SPRITE_UNITS = StateTag("SPRU");

// The machine's counters, indices and registers in the layout its parts write.
constexpr Field FIELDS[] = {
    // The machine: frame count, bus clock, open bus, sprite DMA page, both ports.
    {MACHINE, 0, 8}, {MACHINE, 8, 8}, {MACHINE, 16, 1}, {MACHINE, 17, 2}, {MACHINE, 19, 1},
    {MACHINE, 20, 1}, {MACHINE, 21, 1}, {MACHINE, 22, 1},
    // The CPU: registers, opcode, interrupt flags, jammed.
    {CPU, 3, 1}, {CPU, 4, 1}, {CPU, 5, 2}, {CPU, 7, 1}, {CPU, 8, 1}, {CPU, 9, 1}, {CPU, 10, 1},
    {CPU, 11, 1},
    // The picture unit: clock, position, frame count, registers, data latch refresh dots,
    // reset signal, event dots, fetch, sprite slots, scroll, background pipeline.
    {PPU, 0, 8}, {PPU, 8, 2}, {PPU, 10, 2}, {PPU, 12, 1}, {PPU, 13, 8}, {PPU, 21, 1},
    {PPU, 22, 1}, {PPU, 23, 1}, {PPU, 24, 1}, {PPU, 27, 8}, {PPU, 83, 8}, {PPU, 91, 1},
    {PPU, 92, 1}, {PPU, 93, 8}, {PPU, 101, 8}, {PPU, 109, 8}, {PPU, 117, 2}, {PPU, 119, 1},
    {PPU, 122, 1}, {PPU, 123, 1}, {PPU, 124, 1}, {PPU, 126, 2}, {PPU, 128, 2}, {PPU, 130, 1},
    {PPU, 131, 1}, {PPU, 133, 1},
    // The sprite evaluation: latch, sprite, byte, secondary count, trailing bytes, stage.
    {PPU, 176, 1}, {PPU, 177, 1}, {PPU, 178, 1}, {PPU, 179, 1}, {PPU, 180, 1}, {PPU, 181, 1},
    {PPU, 182, 1},
    // From the picture unit's end: a $2001 write's dot and value, the OAM row to corrupt, the
    // dot rendering came back on, the dot the overflow flag rises, a $2007 read's access dot,
    // address, latched byte and latch flag.
    {PPU, -38, 8}, {PPU, -30, 1}, {PPU, -29, 1}, {PPU, -28, 8}, {PPU, -20, 8}, {PPU, -12, 8}, {PPU, -4, 2},
    {PPU, -2, 1}, {PPU, -1, 1},
    // The sprite units (seven bytes each: row, attributes, x, counter, shifted count,
    // counting): unit 0's attributes to its mode, unit 7's counter and shifted count, and
    // whether they are stale.
    {SPRITE_UNITS, 2, 1}, {SPRITE_UNITS, 3, 1}, {SPRITE_UNITS, 4, 1}, {SPRITE_UNITS, 5, 1},
    {SPRITE_UNITS, 6, 1}, {SPRITE_UNITS, 53, 1}, {SPRITE_UNITS, 54, 1}, {SPRITE_UNITS, 56, 1},
    // The audio unit: its time in the mixer's box; from the end, its cycle count, the $4017
    // write and its delay, the frame interrupt's window, next cycle, raised cycle and flags,
    // the sample channel's flags and the bus's sample DMA cycle.
    {APU, 0, 1}, {APU, -47, 8}, {APU, -39, 1}, {APU, -38, 1}, {APU, -37, 8}, {APU, -29, 8},
    {APU, -21, 8}, {APU, -13, 1}, {APU, -12, 1}, {APU, -11, 1}, {APU, -10, 1}, {APU, -9, 1},
    {APU, -8, 8},
};

constexpr uint64_t BOUNDARIES[] = {
    0, 1, 2, 3, 4, 7, 8, 31, 32, 33, 63, 64, 255, 256, 340, 341, 261, 262, 89342, 29830,
    uint64_t{1} << 52, (uint64_t{1} << 52) + 1, uint64_t{1} << 62, uint64_t{1} << 63,
    std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max() / 3,
};

constexpr size_t EDIT_SIZE = 10;

// Where a section's payload lies, or {0, 0} when the state has none.
std::pair<size_t, size_t> FindSection(const std::vector<uint8_t>& bytes, uint32_t tag)
{
    size_t offset = state_format::HEADER_SIZE;
    while (offset + state_format::SECTION_HEADER_SIZE + state_format::CHECKSUM_SIZE <= bytes.size()) {
        uint32_t found = 0;
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i) {
            found |= static_cast<uint32_t>(bytes[offset + static_cast<size_t>(i)]) << (8 * i);
            size |= static_cast<uint32_t>(bytes[offset + 4 + static_cast<size_t>(i)]) << (8 * i);
        }
        const size_t payload = offset + state_format::SECTION_HEADER_SIZE;
        if (found == tag) {
            return {payload, size};
        }
        offset = payload + size;
    }
    return {0, 0};
}

uint64_t GetNumber(const uint8_t* bytes, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

void Edit(std::vector<uint8_t>& bytes, const uint8_t* edit)
{
    const Field& field = FIELDS[edit[0] % std::size(FIELDS)];
    const auto [payload, size] = FindSection(bytes, field.tag);
    const size_t width = static_cast<size_t>(field.width);
    const size_t start = field.offset < 0 ? size - static_cast<size_t>(-field.offset) : static_cast<size_t>(field.offset);
    if (payload == 0 || size < width || start > size - width) {
        return;
    }
    const size_t at = payload + start;
    const uint64_t operand = GetNumber(edit + 2, 8);
    switch (edit[1] % 4) {
    case 0:
        PutStateNumber(bytes, at, operand, field.width);
        break;
    case 1:
        // A small step either way from the value the machine wrote.
        PutStateNumber(bytes, at, GetNumber(&bytes[at], field.width) + static_cast<uint64_t>(static_cast<int8_t>(operand)),
                       field.width);
        break;
    case 2:
        PutStateNumber(bytes, at, BOUNDARIES[operand % std::size(BOUNDARIES)], field.width);
        break;
    default:
        bytes[at + operand % width] ^= static_cast<uint8_t>(operand >> 8);
        break;
    }
}

// The demo on the accurate machine, saved on its title screen and twice in play.
const std::array<std::vector<uint8_t>, 3>& BaseStates()
{
    static const std::array<std::vector<uint8_t>, 3> states = [] {
        constexpr int64_t SAVES[] = {20, 80, 130};
        std::array<std::vector<uint8_t>, 3> saved;
        CInputScript script;
        script.SetState(60, 0x08);
        script.SetState(63, 0x00);
        script.SetState(70, 0x81);
        script.SetState(100, 0x42);
        FuzzRig rig;
        rig.clock.SetInputScript(&script);
        rig.clock.SetFrameLimit(SAVES[2]);
        rig.app.SetMachine(MachineKind::Accurate);
        rig.shell.SetPassHandler([&] {
            for (size_t i = 0; i < std::size(SAVES); ++i) {
                if (rig.app.Frames() == SAVES[i] && saved[i].empty()) {
                    saved[i] = rig.app.SaveState();
                }
            }
        });
        rig.clock.Start(0);
        if (rig.app.PowerOn(DEMO_ROM)) {
            rig.app.Run();
        }
        return saved;
    }();
    return states;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    std::vector<uint8_t> bytes = BaseStates()[data[0] % 3];
    if (bytes.empty()) {
        __builtin_trap();
    }
    for (size_t at = 1; at + EDIT_SIZE <= size; at += EDIT_SIZE) {
        Edit(bytes, data + at);
    }
    FuzzRig rig;
    rig.app.SetMachine(MachineKind::Accurate);
    if (!rig.app.PowerOn(DEMO_ROM)) {
        return 0;
    }
    MakeTrusted(bytes, rig.app.CartridgeHash());
    std::string error;
    if (rig.app.LoadState(bytes, error)) {
        rig.clock.Start(rig.app.Frames());
        rig.clock.SetFrameLimit(rig.app.Frames() + 2);
        rig.app.Run();
    }
    return 0;
}
