#pragma once
#include <climits>
#include <cstdint>

#include "sound/CChannelOutput.h"
#include "sound/CTimer.h"

class ICartridgePort;
class CStateReader;
class CStateWriter;

// The sample channel ($4010-$4013): a 7-bit level that the bits of sample bytes, read from
// cartridge space, move up or down by 2, or that $4011 loads directly. A new object is a channel
// at power-on that reads its bytes itself, taking no CPU cycles. With DMA on, it asks for each
// byte instead (DmaRequested) and its owner's CPU bus brings it (CompleteDma); the end of a
// sample then also raises its IRQ flag when $4010 bit 7 allows.
class CDmc {
public:
    void Attach(CStepBuffer* buffer, int64_t unitWeight) { m_output.Attach(buffer, unitWeight); }
    void SetCartridge(ICartridgePort* cartridge) { m_pCartridge = cartridge; }
    // The owner's wiring, kept through Reset and states.
    void SetDmaMode(bool dma) { m_bDmaMode = dma; }

    // reg is the register's offset from $4010, 0-3.
    void Write(uint16_t reg, uint8_t value);
    // $4015 bit 4: starts the sample unless one is playing; clear, stops it after the byte in
    // hand.
    void SetEnabled(bool enabled);

    void Advance(int32_t time, int32_t cycles);
    void Refresh(int32_t time) { m_output.Set(time, m_nLevel); }

    // DMA mode: a byte is wanted from DmaAddress(); CompleteDma hands it over.
    bool DmaRequested() const { return m_bDmaRequest; }
    uint16_t DmaAddress() const { return m_nAddress; }
    void CompleteDma(uint8_t value);
    // Cycles from now until the byte in the buffer moves to the output unit and the next is
    // asked for; NO_REQUEST when no byte will be asked for without a register write.
    static constexpr int32_t NO_REQUEST = INT32_MAX;
    int32_t CyclesToRequest() const;
    // Cycles from now until the byte in the buffer moves to the output unit, whether or not
    // another is then asked for; NO_REQUEST when the buffer is empty.
    int32_t CyclesToEmptyBuffer() const;
    bool IrqFlag() const { return m_bIrqFlag; }
    void ClearIrq() { m_bIrqFlag = false; }
    // The Reset button keeps only bit 0 of the level.
    void KeepLowLevelBit() { m_nLevel &= 1; }

    // What the channel sends to the mixer now, 0-127.
    int32_t Output() const { return m_output.Level(); }
    bool IsPlaying() const { return m_nBytesLeft > 0; }

    // The cartridge is the unit's wiring, not state.
    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);
    // What only a CPU sees: the IRQ enable and flag and a pending DMA request.
    void SaveCpuState(CStateWriter& writer) const;
    void LoadCpuState(CStateReader& reader);

private:
    bool IsIdle() const { return m_bSilent && !m_bBufferFull && m_nBytesLeft == 0; }
    void Restart();
    void Fetch();
    void Fill(uint8_t value);
    void ClockOutput(int32_t time);
    void SetRate(uint8_t rate);

    CTimer m_timer{428};
    CChannelOutput m_output;
    ICartridgePort* m_pCartridge = nullptr;
    // $4010 bits 0-3, which choose the timer's period.
    uint8_t m_nRate = 0;
    bool m_bLoop = false;
    uint8_t m_nLevel = 0;
    uint16_t m_nStartAddress = 0xC000;
    uint16_t m_nStartLength = 1;
    uint16_t m_nAddress = 0xC000;
    uint16_t m_nBytesLeft = 0;
    uint8_t m_nBuffer = 0;
    bool m_bBufferFull = false;
    uint8_t m_nShift = 0;
    uint8_t m_nBitsLeft = 8;
    bool m_bSilent = true;
    bool m_bDmaMode = false;
    bool m_bDmaRequest = false;
    bool m_bIrqEnabled = false;
    bool m_bIrqFlag = false;
};
