#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "CpuRig.h"
#include "cart/CMapper0.h"
#include "cart/RomImage.h"
#include "platform/IMessageService.h"

namespace {

class CFailOnMessage : public IMessageService {
public:
    void ShowMessage(std::string_view text) override { ADD_FAILURE() << text; }
};

// The example cartridge, loaded by the real loader and run on the real mapper and bus,
// sums 1..10 and sorts a list, then stops on its undefined opcode.
TEST(CpuExample, CartridgeRunsToItsStopAndLeavesItsResultsInRam)
{
    const std::string path = std::string(FIXTURE_DIR) + "/cpu_example.nes";
    CFailOnMessage messages;
    RomInfo info;
    ASSERT_TRUE(ReadRomHeader(path, info, messages));
    ASSERT_EQ(info.mapperNumber, 0);

    CByteBuffer prg, chr, save, ram;
    prg.Resize(info.prgSize);
    chr.Resize(info.chrSize);
    ram.Resize(2048);
    ASSERT_TRUE(LoadRomImage(path, info.prgSize, prg, info.chrSize, chr, info.trainer,
                             info.chrRam, messages));
    CMapper0 mapper(&prg, &chr, &save, info.prgSize, info.chrRam);
    CRecordingPort ppu, pad1, pad2;
    CMemoryBus bus;
    bus.Connect(&ram, &mapper, &ppu, &pad1, &pad2);
    CCpu cpu;
    cpu.SetBus(&bus);
    cpu.Reset();
    ASSERT_EQ(cpu.PC(), 0x8000);

    int32_t cycles = 0;
    int steps = 0;
    while (cpu.Step(cycles) && steps < 10000) {
        ++steps;
    }
    EXPECT_EQ(cpu.Opcode(), 0x02);
    EXPECT_LT(steps, 10000);
    EXPECT_EQ(ram.Read(0x0200), 55);
    const uint8_t sorted[] = {0, 1, 3, 3, 9, 77, 128, 200};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ram.Read(static_cast<uint16_t>(0x0210 + i)), sorted[i]) << i;
    }
    EXPECT_EQ(cpu.SP(), 0x01FF);
    EXPECT_TRUE(ppu.log.empty());
}

} // namespace
