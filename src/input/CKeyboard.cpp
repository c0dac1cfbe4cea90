#include "input/CKeyboard.h"

int32_t CKeyboard::Init()
{
    Release();
    m_pDevice = m_pSource;
    if (m_pDevice) {
        // Differs from the device's version, so the first poll copies the state.
        m_nVersion = m_pDevice->Version() - 1;
        m_pDevice->Acquire();
    }
    return 0;
}

uint8_t CKeyboard::ReadJoypadBit(uint8_t /*port*/, uint8_t key) const
{
    return IsKeyDown(key) ? 0x41 : 0x40;
}

void CKeyboard::Release()
{
    if (m_pDevice) {
        m_pDevice->Unacquire();
        m_pDevice = nullptr;
    }
}

void CKeyboard::CopyState()
{
    m_pDevice->GetState(m_keys);
    m_nVersion = m_pDevice->Version();
}
