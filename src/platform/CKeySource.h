#pragma once
#include <cstdint>
#include <cstring>

// The keyboard as the platform reports it: 256 key bytes indexed by the DirectInput key codes
// (bit 7 set: down). Backends set keys; the keyboard copies the state only when it changed,
// so polling before every instruction costs one comparison.
class CKeySource {
public:
    void SetKey(uint8_t code, bool down)
    {
        const uint8_t value = down ? 0x80 : 0x00;
        if (m_state[code] != value) {
            m_state[code] = value;
            ++m_nVersion;
        }
    }
    void ReleaseAllKeys()
    {
        std::memset(m_state, 0, sizeof m_state);
        ++m_nVersion;
    }
    void Acquire() { m_bAcquired = true; }
    void Unacquire() { m_bAcquired = false; }
    bool IsAcquired() const { return m_bAcquired; }

    uint32_t Version() const { return m_nVersion; }
    void GetState(uint8_t (&keys)[256]) const { std::memcpy(keys, m_state, sizeof keys); }

private:
    uint8_t m_state[256] = {};
    uint32_t m_nVersion = 0;
    bool m_bAcquired = false;
};
