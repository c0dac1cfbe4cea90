#include "sound/CDmc.h"

#include <array>

#include "core/ICartridgePort.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

// Cycles per output bit for each rate.
constexpr std::array<int32_t, 16> PERIODS = {
    428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54,
};

constexpr uint8_t MAX_LEVEL = 127;
constexpr uint8_t MAX_RATE = 15;
constexpr uint16_t MAX_SAMPLE_LENGTH = 0xFF1;

} // namespace

void CDmc::Write(uint16_t reg, uint8_t value)
{
    switch (reg) {
    case 0:
        m_bIrqEnabled = (value & 0x80) != 0;
        m_bIrqFlag &= m_bIrqEnabled;
        m_bLoop = (value & 0x40) != 0;
        SetRate(value & MAX_RATE);
        break;
    case 1:
        m_nLevel = value & MAX_LEVEL;
        break;
    case 2:
        m_nStartAddress = static_cast<uint16_t>(0xC000 | (value << 6));
        break;
    default:
        m_nStartLength = static_cast<uint16_t>((value << 4) | 1);
        break;
    }
}

void CDmc::SetRate(uint8_t rate)
{
    m_nRate = rate;
    m_timer.SetPeriod(PERIODS[rate]);
}

void CDmc::SetEnabled(bool enabled)
{
    if (!enabled) {
        m_nBytesLeft = 0;
        m_bDmaRequest = false;
        return;
    }
    if (m_nBytesLeft == 0) {
        Restart();
        Fetch();
    }
}

void CDmc::Restart()
{
    m_nAddress = m_nStartAddress;
    m_nBytesLeft = m_nStartLength;
}

// Fills the empty buffer with the next sample byte, if any is left, or asks for it by DMA.
void CDmc::Fetch()
{
    if (m_bBufferFull || m_nBytesLeft == 0) {
        return;
    }
    if (m_bDmaMode) {
        m_bDmaRequest = true;
        return;
    }
    Fill(m_pCartridge != nullptr ? m_pCartridge->Read(m_nAddress) : 0);
}

void CDmc::CompleteDma(uint8_t value)
{
    m_bDmaRequest = false;
    if (!m_bBufferFull && m_nBytesLeft > 0) {
        Fill(value);
    }
}

void CDmc::Fill(uint8_t value)
{
    m_nBuffer = value;
    m_bBufferFull = true;
    m_nAddress = m_nAddress == 0xFFFF ? 0x8000 : static_cast<uint16_t>(m_nAddress + 1);
    if (--m_nBytesLeft > 0) {
        return;
    }
    if (m_bLoop) {
        Restart();
    } else {
        m_bIrqFlag = m_bIrqEnabled;
    }
}

int32_t CDmc::CyclesToRequest() const
{
    return m_nBytesLeft == 0 ? NO_REQUEST : CyclesToEmptyBuffer();
}

int32_t CDmc::CyclesToEmptyBuffer() const
{
    if (!m_bBufferFull) {
        return NO_REQUEST;
    }
    // The buffer empties at the last clock of the output cycle under way.
    return m_timer.Countdown() + (m_nBitsLeft - 1) * m_timer.Period();
}

void CDmc::ClockOutput(int32_t time)
{
    if (!m_bSilent) {
        if ((m_nShift & 1) != 0) {
            if (m_nLevel <= MAX_LEVEL - 2) {
                m_nLevel += 2;
            }
        } else if (m_nLevel >= 2) {
            m_nLevel -= 2;
        }
        m_output.Set(time, m_nLevel);
    }
    m_nShift >>= 1;
    if (--m_nBitsLeft > 0) {
        return;
    }
    m_nBitsLeft = 8;
    m_bSilent = !m_bBufferFull;
    if (m_bBufferFull) {
        m_nShift = m_nBuffer;
        m_bBufferFull = false;
        Fetch();
    }
}

void CDmc::Advance(int32_t time, int32_t cycles)
{
    if (IsIdle()) {
        // No byte to play: only the bit count of the silent output cycle moves on.
        const int32_t clocks = m_timer.Skip(cycles);
        m_nBitsLeft = static_cast<uint8_t>(8 - (8 - m_nBitsLeft + clocks) % 8);
        return;
    }
    m_timer.Run(time, cycles, [&](int32_t at) { ClockOutput(at); });
}

void CDmc::SaveState(CStateWriter& writer) const
{
    m_timer.SaveState(writer);
    m_output.SaveState(writer);
    writer.Write8(m_nRate);
    writer.WriteFlag(m_bLoop);
    writer.Write8(m_nLevel);
    writer.Write16(m_nStartAddress);
    writer.Write16(m_nStartLength);
    writer.Write16(m_nAddress);
    writer.Write16(m_nBytesLeft);
    writer.Write8(m_nBuffer);
    writer.WriteFlag(m_bBufferFull);
    writer.Write8(m_nShift);
    writer.Write8(m_nBitsLeft);
    writer.WriteFlag(m_bSilent);
}

void CDmc::SaveCpuState(CStateWriter& writer) const
{
    writer.WriteFlag(m_bIrqEnabled);
    writer.WriteFlag(m_bIrqFlag);
    writer.WriteFlag(m_bDmaRequest);
}

void CDmc::LoadCpuState(CStateReader& reader)
{
    m_bIrqEnabled = reader.ReadFlag();
    m_bIrqFlag = reader.ReadFlag();
    m_bDmaRequest = reader.ReadFlag();
    if (m_bIrqFlag && !m_bIrqEnabled) {
        reader.Reject("a sample interrupt that $4010 does not allow");
    }
    if (m_bDmaRequest && (m_bBufferFull || m_nBytesLeft == 0)) {
        reader.Reject("a sample byte asked for that the channel cannot take");
    }
}

void CDmc::LoadState(CStateReader& reader)
{
    m_timer.LoadState(reader, PERIODS.front());
    m_output.LoadState(reader, MAX_LEVEL);
    const uint8_t rate = reader.Read8();
    m_bLoop = reader.ReadFlag();
    m_nLevel = reader.Read8();
    m_nStartAddress = reader.Read16();
    m_nStartLength = reader.Read16();
    m_nAddress = reader.Read16();
    m_nBytesLeft = reader.Read16();
    m_nBuffer = reader.Read8();
    m_bBufferFull = reader.ReadFlag();
    m_nShift = reader.Read8();
    m_nBitsLeft = reader.Read8();
    m_bSilent = reader.ReadFlag();
    if (rate > MAX_RATE) {
        reader.Reject("a rate over 15");
    }
    // Masked: a refused state is still read to its end before it is dropped.
    SetRate(rate & MAX_RATE);
    if (m_nLevel > MAX_LEVEL) {
        reader.Reject("a level over 127");
    }
    // As $4012 and $4013 set them: $C000 + 64 n, and 16 n + 1 bytes.
    if (m_nStartAddress < 0xC000 || (m_nStartAddress & 0x3F) != 0 || (m_nStartLength & 0x0F) != 1 ||
        m_nStartLength > MAX_SAMPLE_LENGTH) {
        reader.Reject("a sample start or length that $4012 and $4013 cannot set");
    }
    // Samples are read from cartridge space only, and never more of one than $4013 can ask for.
    if (m_nAddress < 0x8000 || m_nBytesLeft > MAX_SAMPLE_LENGTH) {
        reader.Reject("a sample address or byte count out of range");
    }
    // Eight bits to a byte, the count reloading as it reaches 0.
    if (m_nBitsLeft < 1 || m_nBitsLeft > 8) {
        reader.Reject("a bit count out of range");
    }
}
