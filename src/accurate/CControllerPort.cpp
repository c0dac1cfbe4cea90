#include "accurate/CControllerPort.h"

#include "input/CJoypad.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

void CControllerPort::PowerOn()
{
    m_nShift = 0;
    m_bStrobe = false;
}

uint8_t CControllerPort::CurrentButtons() const
{
    return m_pJoypad ? m_pJoypad->Buttons() : 0;
}

void CControllerPort::WriteStrobe(uint8_t value)
{
    const bool strobe = (value & 1) != 0;
    if (m_bStrobe || strobe) {
        m_nShift = CurrentButtons();
    }
    m_bStrobe = strobe;
}

uint8_t CControllerPort::ReadBit()
{
    if (m_bStrobe) {
        return CurrentButtons() & 1;
    }
    const uint8_t bit = m_nShift & 1;
    // A standard controller shifts in 1s behind its eight buttons.
    m_nShift = static_cast<uint8_t>(0x80 | (m_nShift >> 1));
    return bit;
}

void CControllerPort::SaveState(CStateWriter& writer) const
{
    writer.Write8(m_nShift);
    writer.WriteFlag(m_bStrobe);
}

void CControllerPort::LoadState(CStateReader& reader)
{
    m_nShift = reader.Read8();
    m_bStrobe = reader.ReadFlag();
}
