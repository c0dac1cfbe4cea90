#pragma once
#include <cstdint>

class CKeySource;

// The keyboard: a 256-byte key state refreshed by Poll, and the ten logical keys of NesKey.
class CKeyboard {
public:
    ~CKeyboard() { Release(); }

    // The platform's key source; set once before the first Init.
    void SetPlatform(CKeySource* source) { m_pSource = source; }

    int32_t Init();
    void Poll();
    uint8_t IsKeyDown(uint8_t key) const;
    uint8_t ReadJoypadBit(uint8_t port, uint8_t key) const;
    void Release();

private:
    CKeySource* m_pDevice = nullptr;
    uint8_t m_keys[256] = {};
    CKeySource* m_pSource = nullptr;
    uint32_t m_nVersion = 0;
};
