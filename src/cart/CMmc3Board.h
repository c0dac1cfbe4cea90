#pragma once
#include "cart/CBoard.h"
#include "cart/IA12Watcher.h"

// MMC3 (mapper 4, the TxROM boards): eight bank registers behind $8000/$8001 with PRG and CHR
// inversion, mirroring at $A000 (ignored on four-screen boards), PRG-RAM enable and write
// protection at $A001, and the scanline counter: each rise of the picture unit's A12 after
// A12 was low for three falls of the CPU clock clocks it; it reloads from the latch when it
// is 0 or a reload was asked ($C001), else counts down, and interrupts when it is then 0 with
// interrupts enabled ($E001; $E000 disables and acknowledges). The earlier revision (NES 2.0
// submapper 4) interrupts at 0 only after a count down or an asked reload.
class CMmc3Board : public CBoardBase<CMmc3Board>, public IA12Watcher {
public:
    static constexpr uint8_t EARLIER_REVISION = 4;

    explicit CMmc3Board(const CBoardMemory& memory);

    void PowerOn() override;
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override;
    // How many more counted A12 rises raise the interrupt (1: the next one), or 0 when none can.
    int IrqClocksLeft() const;
    int64_t NextIrqDot(const IPpuFetchSchedule& ppu) const override;

    void OnA12Rise(int64_t dot) override;
    void OnA12Fall(int64_t dot) override { m_nA12FallDot = dot; }

protected:
    void SaveRegisters(CStateWriter& writer) const override;
    void LoadRegisters(CStateReader& reader) override;
    void UpdateBanks() override;
    // $6000-$7FFF as $A001 has it.
    virtual void MapRam();
    // The name tables as $A000 has them (four-screen boards: their own RAM).
    virtual void MapNameTables();
    // Pattern page `slot` from the register value that selects it.
    virtual void MapChrBank(int slot, uint8_t bank) { MapChr1(slot, bank); }
    // The register value behind pattern page `slot` (a 2 KB register's low bit from the page).
    uint8_t ChrBankOf(int slot) const;

    uint8_t m_bankSelect = 0;
    uint8_t m_ramProtect = 0;
    // The earlier revision's interrupt: at 0 only after a count down or an asked reload.
    bool m_bEarlierIrq = false;

private:
    void ClockCounter(int64_t dot);
    void MapPrg();
    void MapChr();

    uint8_t m_banks[8] = {};
    uint8_t m_mirroring = 0;
    uint8_t m_irqLatch = 0;
    uint8_t m_irqCounter = 0;
    bool m_bIrqReload = false;
    bool m_bIrqEnabled = false;
    int64_t m_nA12FallDot = 0;
};
