#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AccurateBusRig.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "support/StateTestFiles.h"

namespace {

constexpr uint64_t CARTRIDGE = 0x5678;
constexpr uint32_t MACHINE_TAG = StateTag("ACCU");
constexpr uint32_t PPU_TAG = StateTag("PPUA");
constexpr uint32_t APU_TAG = StateTag("AAPU");
constexpr uint32_t LATE_TAG = StateTag("ALAT");
constexpr uint32_t BOARD_TAG = StateTag("BORD");
constexpr uint32_t SPRITE_UNITS_TAG = StateTag("SPRU");

// Where fields lie in their sections' payloads.
constexpr size_t BUS_CYCLES = 8;               // ACCU: after the frame count
constexpr size_t PPU_DOT = 0;                  // PPUA
constexpr size_t PPU_BUS_REFRESH = 27;         // PPUA: eight dots
constexpr size_t PPU_NMI_FROM = 93;            // PPUA
constexpr size_t PPU_HIT_DOT = 109;            // PPUA
constexpr size_t PPU_ADDRESS_DOT = 126;        // PPUA: a second $2006 write's copy into v
constexpr size_t EVALUATOR = 154;              // PPUA: secondary OAM, then the counts below
constexpr size_t PPU_MASK_DOT_FROM_END = 38;      // PPUA: a $2001 write's dot, then its value
constexpr size_t PPU_RESUME_DOT_FROM_END = 28;    // PPUA: the dot rendering came back on
constexpr size_t PPU_OVERFLOW_DOT_FROM_END = 20;  // PPUA: the dot the overflow flag rises
// PPUA, last: a $2007 read's access dot, its address, the latched byte and whether it is latched.
constexpr size_t PPU_DATA_DOT_FROM_END = 12;
constexpr size_t PPU_DATA_ADDRESS_FROM_END = 4;
constexpr size_t PPU_DATA_LATCHED_FROM_END = 1;
// SPRU: eight units of seven bytes (row low and high, attributes, x, counter, shifted count,
// counting), then whether they are stale.
constexpr size_t SPRITE_UNIT_SHIFTED = 5;
constexpr size_t SPRITE_UNITS_STALE = 56;
constexpr size_t EVALUATOR_SPRITE = EVALUATOR + 33;
constexpr size_t EVALUATOR_BYTE = EVALUATOR + 34;
constexpr size_t EVALUATOR_SECONDARY = EVALUATOR + 35;
constexpr size_t EVALUATOR_TRAILING = EVALUATOR + 36;
constexpr size_t EVALUATOR_STAGE = EVALUATOR + 37;
// AAPU, counted back from its end: the audio unit's cycles, its $4017 write, the frame
// interrupt (window, next cycle, raised, two flags), the sample channel's three flags and the
// bus's sample DMA cycle.
constexpr size_t APU_DMC_HALT_FROM_END = 8;
constexpr size_t APU_FRAME_WINDOW_FROM_END = APU_DMC_HALT_FROM_END + 3 + 26;
constexpr size_t APU_CYCLES_FROM_END = APU_FRAME_WINDOW_FROM_END + 2 + 8;

// ALAT: a sample DMA's abort cycle, the sample channel's switch-on cycle, the frame
// interrupt's clear cycle.
constexpr size_t LATE_DMC_ABORT = 0;
constexpr size_t LATE_DMC_ENABLE = 8;
constexpr size_t LATE_FRAME_CLEAR = 16;

constexpr uint8_t COPY = 0;
constexpr uint8_t OVERFLOW = 1;
constexpr uint8_t DONE = 2;

size_t SectionEnd(const std::vector<uint8_t>& bytes, uint32_t tag)
{
    const size_t payload = SectionOffset(bytes, tag);
    size_t size = 0;
    for (int i = 0; i < 4; ++i) {
        size |= static_cast<size_t>(bytes[payload - 4 + static_cast<size_t>(i)]) << (8 * i);
    }
    return payload + size;
}

uint64_t GetNumber(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= static_cast<uint64_t>(bytes.at(offset + static_cast<size_t>(i))) << (8 * i);
    }
    return value;
}

std::string Load(CAccurateMachine& machine, const std::vector<uint8_t>& bytes)
{
    CStateReader reader;
    std::string error;
    if (!reader.Open(bytes, CARTRIDGE, error)) {
        return error;
    }
    auto staged = std::make_unique<CAccurateMachine::CStaged>();
    if (!machine.ReadState(reader, *staged)) {
        return reader.Error();
    }
    machine.ApplyState(*staged);
    return "";
}

// A state of a machine that ran two frames and a bit, with a sample playing and the frame
// counter in its five-step sequence (no frame interrupt is due, so only the clocks tie the
// audio unit's cycle), its picture unit and audio unit a little behind the CPU as the bus
// leaves them.
std::vector<uint8_t> RunningState(CAccurateBusRig& rig)
{
    CAccurateBus& bus = rig.Bus();
    bus.Write(0x4017, 0x80);
    bus.Write(0x4010, 0x0F);
    bus.Write(0x4013, 0x10);
    bus.Write(0x4015, 0x10);
    rig.ReadUntil(2 * 29781 + 5000);
    CStateWriter writer(CARTRIDGE);
    rig.Machine().SaveState(writer);
    return writer.Finish();
}

struct Case {
    const char* name;
    // Edits the good state's bytes; the test reseals them.
    std::function<void(std::vector<uint8_t>&)> edit;
    std::string reason;
};

TEST(AccurateCraftedState, FieldsOutOfReachOfTheMachineAreRefusedWithTheirReason)
{
    CAccurateBusRig rig;
    const std::vector<uint8_t> good = RunningState(rig);
    const size_t machine = SectionOffset(good, MACHINE_TAG);
    const size_t ppu = SectionOffset(good, PPU_TAG);
    const size_t apuEnd = SectionEnd(good, APU_TAG);
    const size_t ppuEnd = SectionEnd(good, PPU_TAG);
    const size_t late = SectionOffset(good, LATE_TAG);
    const size_t spriteUnits = SectionOffset(good, SPRITE_UNITS_TAG);
    ASSERT_NE(machine, 0u);
    ASSERT_NE(spriteUnits, 0u);
    ASSERT_NE(late, 0u);
    ASSERT_NE(ppu, 0u);
    const uint64_t cycles = GetNumber(good, machine + BUS_CYCLES);
    const uint64_t dot = GetNumber(good, ppu + PPU_DOT);
    ASSERT_GT(cycles, 2u * 29781);
    ASSERT_LE(dot, 3 * cycles);

    auto put = [](size_t offset, uint64_t value, int count = 8) {
        return [=](std::vector<uint8_t>& bytes) { PutNumber(bytes, offset, value, count); };
    };
    auto evaluator = [&](uint8_t stage, uint8_t sprite, uint8_t byte, uint8_t secondary, uint8_t trailing) {
        return [=](std::vector<uint8_t>& bytes) {
            bytes[ppu + EVALUATOR_STAGE] = stage;
            bytes[ppu + EVALUATOR_SPRITE] = sprite;
            bytes[ppu + EVALUATOR_BYTE] = byte;
            bytes[ppu + EVALUATOR_SECONDARY] = secondary;
            bytes[ppu + EVALUATOR_TRAILING] = trailing;
        };
    };
    const std::string damaged = "the file is damaged: ";
    const std::string clocks = damaged + "its sections hold clocks that disagree";
    const std::string evaluation = damaged + "the PPUA section holds a sprite evaluation step that cannot occur";
    const std::string event = damaged + "the PPUA section holds a picture unit event out of reach of its clock";
    const std::string frameIrq = damaged + "the AAPU section holds a frame interrupt cycle out of range";
    const Case cases[] = {
        // The clocks: a bus far ahead would run trillions of dots in one catch-up, a picture
        // unit far ahead would keep the CPU running until the bus caught up with it.
        {"bus far ahead", put(machine + BUS_CYCLES, cycles + 1'000'000'000'000), clocks},
        {"bus a frame and more ahead", put(machine + BUS_CYCLES, cycles + 40'000), clocks},
        {"picture unit ahead", put(ppu + PPU_DOT, 3 * cycles + 1), clocks},
        {"picture unit far ahead", put(ppu + PPU_DOT, 3 * cycles + 3'000'000'000), clocks},
        {"audio unit ahead", put(apuEnd - APU_CYCLES_FROM_END, cycles + 1), clocks},
        {"audio unit far behind", put(apuEnd - APU_CYCLES_FROM_END, 0), clocks},
        {"bus near 2^62", put(machine + BUS_CYCLES, uint64_t{1} << 62),
         damaged + "the ACCU section holds a cycle count beyond any run"},
        {"frame count near 2^62", put(machine, uint64_t{1} << 62),
         damaged + "the ACCU section holds a frame count beyond any run"},
        // The sprite evaluation's counts index the 32-byte secondary OAM.
        {"copying with the secondary OAM full", evaluator(COPY, 9, 0, 32, 0), evaluation},
        {"copying past the secondary OAM", evaluator(COPY, 9, 0, 200, 0), evaluation},
        {"copying with trailing bytes", evaluator(COPY, 9, 0, 4, 1), evaluation},
        {"searching on with room left", evaluator(OVERFLOW, 9, 1, 8, 0), evaluation},
        {"searching on with four trailing bytes", evaluator(OVERFLOW, 9, 1, 32, 4), evaluation},
        {"an unknown stage", evaluator(3, 9, 0, 0, 0), evaluation},
        {"sprite 64", evaluator(DONE, 64, 0, 0, 0), evaluation},
        // Event dots are compared with the clock and subtracted from it.
        {"data latch driven in the future", put(ppu + PPU_BUS_REFRESH, dot + 1), event},
        {"data latch driven before power-on", put(ppu + PPU_BUS_REFRESH + 8, uint64_t{1} << 63), event},
        {"NMI a frame away and more", put(ppu + PPU_NMI_FROM, dot + 341 * 262 + 1), event},
        {"sprite-0 hit near 2^63", put(ppu + PPU_HIT_DOT, (uint64_t{1} << 63) - 1), event},
        {"$2006 copy a frame away", put(ppu + PPU_ADDRESS_DOT, dot + 341 * 262), event},
        {"$2006 copy in the past", put(ppu + PPU_ADDRESS_DOT, dot - 1), event},
        {"$2001 write a frame away", put(ppuEnd - PPU_MASK_DOT_FROM_END, dot + 341 * 262), event},
        {"rendering resumed after the unit's dot", put(ppuEnd - PPU_RESUME_DOT_FROM_END, dot + 1),
         damaged + "the PPUA section holds rendering resumed at a dot not yet reached"},
        {"overflow rising a frame away", put(ppuEnd - PPU_OVERFLOW_DOT_FROM_END, dot + 341 * 262 + 1), event},
        {"$2007 access a frame away", put(ppuEnd - PPU_DATA_DOT_FROM_END, dot + 341 * 262), event},
        {"$2007 access in the past", put(ppuEnd - PPU_DATA_DOT_FROM_END, dot - 1), event},
        {"$2007 address past $3FFF", put(ppuEnd - PPU_DATA_ADDRESS_FROM_END, 0x4000, 2),
         damaged + "the PPUA section holds a $2007 read's address beyond 14 bits"},
        {"$2007 latch with no access to come", put(ppuEnd - PPU_DATA_LATCHED_FROM_END, 1, 1),
         damaged + "the PPUA section holds a $2007 read's latched address with no access to come"},
        // A unit's row holds eight pixels; units follow the fetches only while rendering is on
        // (it is off in this state).
        {"sprite unit shifted past its row", put(spriteUnits + 3 * 7 + SPRITE_UNIT_SHIFTED, 9, 1),
         damaged + "the SPRU section holds a sprite unit shifted past its row"},
        {"sprite units following the fetches with rendering off", put(spriteUnits + SPRITE_UNITS_STALE, 0, 1),
         damaged + "the SPRU section holds sprite units drawing the fetched lines with rendering off"},
        {"frame interrupt window far ahead",
         [&](std::vector<uint8_t>& bytes) {
             const size_t window = apuEnd - APU_FRAME_WINDOW_FROM_END;
             PutNumber(bytes, window, cycles + 1'000'000, 8);
             PutNumber(bytes, window + 8, cycles + 1'000'000, 8);
         },
         frameIrq},
        {"frame interrupt raised in the future", put(apuEnd - APU_FRAME_WINDOW_FROM_END + 16, cycles + 10), frameIrq},
        {"sample DMA far ahead", put(apuEnd - APU_DMC_HALT_FROM_END, cycles + 100),
         damaged + "the AAPU section holds a sample DMA cycle out of range"},
        {"abort of no sample DMA", put(late + LATE_DMC_ABORT, cycles + 1),
         damaged + "the ALAT section holds a sample DMA abort out of range"},
        {"sample switch-on far ahead", put(late + LATE_DMC_ENABLE, cycles + 100),
         damaged + "the ALAT section holds a sample channel switch-on out of range"},
        {"sample switch-on before power-on", put(late + LATE_DMC_ENABLE, uint64_t{1} << 63),
         damaged + "the ALAT section holds a sample channel switch-on out of range"},
        {"frame interrupt clear far ahead", put(late + LATE_FRAME_CLEAR, cycles + 100),
         damaged + "the ALAT section holds a frame interrupt clear out of range"},
    };

    CAccurateBusRig target;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.edit(bytes);
        EXPECT_EQ(Load(target.Machine(), Reseal(bytes)), c.reason) << c.name;
    }
    EXPECT_EQ(Load(target.Machine(), good), "") << "the state itself is good";
}

// States the machine itself writes load: at power-on, mid-frame with its units behind the
// CPU, and with the sprite evaluation stopped in each of its stages.
// States saved before the picture unit kept its sprite units (a section of their own), before
// it kept a $2001 write on its way and an OAM row to corrupt (10 bytes before the last 28 of its
// section), before it kept the dot rendering resumed (8 bytes before the last 20), before it
// kept the dot the overflow flag rises (8 bytes before the last 12), before it kept a $2007
// read's access (its section's last 12 bytes), and before the board kept its interrupt's dot (8
// bytes at its section's end), load and run on as the full state does.
TEST(AccurateCraftedState, StatesOfTheEarlierLayoutLoad)
{
    CAccurateBusRig rig;
    const std::vector<uint8_t> full = RunningState(rig);
    for (const auto& [ppuCut, boardCut] :
         {std::pair<size_t, size_t>{0, 0}, {12, 8}, {20, 8}, {28, 8}, {38, 8}}) {
        const std::vector<uint8_t> earlier = WithSectionCut(
            WithSectionCut(WithoutSection(full, SPRITE_UNITS_TAG), PPU_TAG, ppuCut), BOARD_TAG, boardCut);
        ASSERT_EQ(earlier.size(), full.size() - ppuCut - boardCut);
        CAccurateBusRig fromFull;
        CAccurateBusRig fromEarlier;
        ASSERT_EQ(Load(fromFull.Machine(), full), "");
        ASSERT_EQ(Load(fromEarlier.Machine(), earlier), "") << ppuCut;
        for (CAccurateBusRig* target : {&fromFull, &fromEarlier}) {
            target->Machine().RunFrame();
        }
        EXPECT_EQ(fromEarlier.Machine().Cycles(), fromFull.Machine().Cycles());
        EXPECT_TRUE(std::equal(fromFull.Machine().Picture(), fromFull.Machine().Picture() + 256 * 240,
                               fromEarlier.Machine().Picture()))
            << ppuCut;
    }
}

TEST(AccurateCraftedState, StatesTheMachineReachesLoad)
{
    CAccurateBusRig rig;
    CStateWriter atPowerOn(CARTRIDGE);
    rig.Machine().SaveState(atPowerOn);
    CAccurateBusRig target;
    EXPECT_EQ(Load(target.Machine(), atPowerOn.Finish()), "");

    const std::vector<uint8_t> good = RunningState(rig);
    const size_t ppu = SectionOffset(good, PPU_TAG);
    const struct {
        uint8_t stage, sprite, byte, secondary, trailing;
    } reachable[] = {
        {COPY, 0, 0, 0, 0}, {COPY, 40, 3, 31, 0}, {OVERFLOW, 20, 2, 32, 0},
        {OVERFLOW, 20, 1, 32, 3}, {DONE, 0, 3, 32, 0}, {DONE, 0, 0, 12, 0},
        // A search started misaligned (OAMADDR not a multiple of 4): m runs ahead of the slot's
        // byte, and the end of OAM may come in the middle of a slot.
        {COPY, 9, 2, 5, 0}, {DONE, 0, 1, 6, 0},
    };
    for (const auto& r : reachable) {
        std::vector<uint8_t> bytes = good;
        bytes[ppu + EVALUATOR_STAGE] = r.stage;
        bytes[ppu + EVALUATOR_SPRITE] = r.sprite;
        bytes[ppu + EVALUATOR_BYTE] = r.byte;
        bytes[ppu + EVALUATOR_SECONDARY] = r.secondary;
        bytes[ppu + EVALUATOR_TRAILING] = r.trailing;
        EXPECT_EQ(Load(target.Machine(), Reseal(bytes)), "")
            << "stage " << int{r.stage} << " secondary " << int{r.secondary};
    }
}

}  // namespace
