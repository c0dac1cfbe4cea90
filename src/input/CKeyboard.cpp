#include "input/CKeyboard.h"

int32_t CKeyboard::Init()
{
    Release();
    if (m_pSource) {
        // Differs from the device's version, so the first poll copies the state.
        m_nVersion = m_pSource->Version() - 1;
        m_pSource->Acquire();
        m_bAcquired = true;
    }
    return 0;
}

uint8_t CKeyboard::Buttons(uint8_t port) const
{
    uint8_t buttons = 0;
    for (uint8_t key = NES_KEY_A; key <= NES_KEY_RIGHT; ++key) {
        buttons |= static_cast<uint8_t>((ReadJoypadBit(port, key) & 1) << (key - NES_KEY_A));
    }
    return buttons;
}

void CKeyboard::Release()
{
    if (m_bAcquired) {
        m_pSource->Unacquire();
        m_bAcquired = false;
    }
}

void CKeyboard::CopyState()
{
    m_pSource->GetState(m_keys);
    m_nVersion = m_pSource->Version();
}
