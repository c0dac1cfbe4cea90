#pragma once
#include "cart/CBoard.h"

// Sunsoft FME-7 (mapper 69, also the 5A and 5B): a command written to $8000-$9FFF, then its
// parameter to $A000-$BFFF. Commands 0-7 pick the eight 1 KB pattern banks; 8 picks what
// $6000 shows (bit 6: PRG RAM instead of ROM, bit 7: the RAM enabled, else open bus), 9-B the
// 8 KB ROM banks at $8000-$C000 ($E000 holds the last); C the mirroring (vertical,
// horizontal, one screen low, high); D the interrupt control (bit 0: interrupts on, bit 7:
// the counter counts), which acknowledges; E and F the 16-bit counter's low and high byte.
// While it counts, the counter goes down once a CPU cycle, and going from 0 to $FFFF it
// interrupts when interrupts are on.
class CFme7Board final : public CBoardBase<CFme7Board> {
public:
    using CBoardBase::CBoardBase;

    void PowerOn() override;
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override;

    bool HasClock() const override { return true; }
    int64_t NextEventCycle() const override;
    void RunClockTo(int64_t cycle) override;
    int64_t ClockCycle() const override { return m_nClockCycle; }

protected:
    void SaveRegisters(CStateWriter& writer) const override;
    void LoadRegisters(CStateReader& reader) override;
    void UpdateBanks() override;

private:
    void Execute(uint8_t value);
    bool Counting() const { return (m_irqControl & COUNTER_ON) != 0; }
    bool IrqEnabled() const { return (m_irqControl & IRQ_ON) != 0; }

    static constexpr uint8_t IRQ_ON = 0x01;
    static constexpr uint8_t COUNTER_ON = 0x80;

    uint8_t m_command = 0;
    uint8_t m_chr[8] = {};
    // Command 8: $6000's bank and its RAM bits; commands 9-B.
    uint8_t m_low = 0;
    uint8_t m_prg[3] = {};
    uint8_t m_mirroring = 0;
    uint8_t m_irqControl = 0;
    // The counter as it stood at the start of cycle m_nClockCycle.
    uint16_t m_counter = 0;
    int64_t m_nClockCycle = 0;
};
