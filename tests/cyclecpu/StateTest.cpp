// The CPU's section of a save state: it restores the CPU between any two steps exactly, and
// refuses values the CPU can never hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CycleCpuRig.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/StateFormat.h"
#include "support/StateTestFiles.h"

namespace {

constexpr uint32_t TAG = StateTag("CPUA");
constexpr uint64_t CARTRIDGE = 0x5678;

// Offsets in the section's payload.
constexpr size_t P_AT = 3;
constexpr size_t OPCODE_AT = 7;
constexpr size_t JAMMED_AT = 11;

std::vector<uint8_t> Save(const CCycleCpu<CRecordingBus>& cpu)
{
    CStateWriter writer(CARTRIDGE);
    cpu.SaveState(writer);
    return writer.Finish();
}

bool Load(CCycleCpu<CRecordingBus>& cpu, const std::vector<uint8_t>& bytes, std::string& error)
{
    CStateReader reader;
    if (!reader.Open(bytes, CARTRIDGE, error)) {
        return false;
    }
    const bool loaded = cpu.LoadState(reader);
    error = reader.Error();
    return loaded;
}

// A loop that keeps the registers and flags moving and clears and sets I by turns, with IRQ
// held for a while and NMI held from the given cycle for a while inside it, so that states
// taken between its steps hold interrupts in every stage.
void LoadProgram(CycleCpuRig& rig, uint64_t nmiCycle)
{
    rig.bus.Poke(CycleCpuRig::START, {
        0xA2, 0x05,       // LDX #5
        0x58,             // CLI
        0xBD, 0xFF, 0x04, // LDA $04FF,X (across a page)
        0x69, 0x37,       // ADC #$37
        0x78,             // SEI
        0xCA,             // DEX
        0xD0, 0xF6,       // BNE to CLI
        0x4C, 0x00, 0x04, // JMP $0400
    });
    rig.bus.Poke(CycleCpuRig::IRQ_HANDLER, {0xE6, 0x10, 0x40}); // INC $10, RTI
    rig.bus.Poke(CycleCpuRig::NMI_HANDLER, {0xC6, 0x11, 0x40}); // DEC $11, RTI
    rig.bus.irq = {60, 200};
    rig.bus.nmi = {nmiCycle, nmiCycle + 40};
}

// Saves after saveAt steps of the program, loads the state into a second CPU on a copy of the
// bus, and runs both on side by side.
void ExpectLoadedRunFollowsTheStraightRun(int saveAt, uint64_t nmiCycle)
{
    CycleCpuRig straight;
    LoadProgram(straight, nmiCycle);
    for (int i = 0; i < saveAt; ++i) {
        ASSERT_TRUE(straight.Step());
    }
    const std::vector<uint8_t> state = Save(straight.cpu);

    CycleCpuRig loaded;
    loaded.bus.memory = straight.bus.memory;
    loaded.bus.cycles = straight.bus.cycles;
    loaded.bus.nmi = straight.bus.nmi;
    loaded.bus.irq = straight.bus.irq;
    std::string error;
    ASSERT_TRUE(Load(loaded.cpu, state, error)) << error;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(straight.Step());
        ASSERT_TRUE(loaded.Step());
        ASSERT_EQ(loaded.bus.log, straight.bus.log)
            << "saved after " << saveAt << " steps, NMI at cycle " << nmiCycle;
        ASSERT_EQ(loaded.Registers(), straight.Registers());
        ASSERT_EQ(loaded.cpu.PC(), straight.cpu.PC());
    }
}

TEST(CpuState, ALoadedStateRunsOnAsTheStraightRunDoes)
{
    for (int saveAt = 0; saveAt < 50; ++saveAt) {
        for (uint64_t nmiCycle = 100; nmiCycle < 108; ++nmiCycle) {
            ExpectLoadedRunFollowsTheStraightRun(saveAt, nmiCycle);
        }
    }
}

TEST(CpuState, AJammedCpuStaysJammedWithItsOpcode)
{
    CycleCpuRig jammed;
    ASSERT_FALSE(jammed.Run({0x92}));
    CycleCpuRig loaded;
    std::string error;
    ASSERT_TRUE(Load(loaded.cpu, Save(jammed.cpu), error)) << error;
    EXPECT_FALSE(loaded.Step());
    EXPECT_EQ(loaded.cpu.Opcode(), 0x92);
    EXPECT_EQ(loaded.cpu.PC(), CycleCpuRig::START);
}

struct RefusedCase {
    const char* name;
    size_t at;
    uint8_t value;
    const char* reason;
};

const std::vector<RefusedCase> REFUSED = {
    {"StatusWithoutItsFixedBits", P_AT, 0x04, "a status register without B and bit 5 set"},
    {"JamOnAnOpcodeThatRuns", JAMMED_AT, 1, "a CPU halted on an opcode that does not halt it"},
    {"FlagThatIsNeitherZeroNorOne", JAMMED_AT, 2, ""},
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedState : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedState, IsRefusedAndLeavesTheCpuAsItWas)
{
    const RefusedCase& c = GetParam();
    CycleCpuRig source;
    source.cpu.SetRegisters(1, 2, 3, 0xC3, 0x01F0, 0x1234);
    std::vector<uint8_t> bytes = Save(source.cpu);
    const size_t payload = SectionOffset(bytes, TAG);
    ASSERT_NE(payload, 0u);
    ASSERT_EQ(bytes[payload + OPCODE_AT], 0x00); // BRK, which does not halt
    bytes[payload + c.at] = c.value;

    CycleCpuRig target;
    target.cpu.SetRegisters(9, 8, 7, 0x30, 0x0180, 0x0400);
    std::string error;
    EXPECT_FALSE(Load(target.cpu, Reseal(bytes), error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(target.Registers(), (RegisterSet{.a = 9, .x = 8, .y = 7, .p = 0x30, .s = 0x80}));
    EXPECT_EQ(target.cpu.PC(), 0x0400);
}

INSTANTIATE_TEST_SUITE_P(CpuState, RefusedState, testing::ValuesIn(REFUSED),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CpuState, AStateWithoutTheSectionIsRefused)
{
    CycleCpuRig source;
    CycleCpuRig target;
    std::string error;
    EXPECT_FALSE(Load(target.cpu, WithoutSection(Save(source.cpu), TAG), error));
    EXPECT_FALSE(error.empty());
}

} // namespace
