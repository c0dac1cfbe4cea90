#pragma once
#include <cstdint>

#include "input/CKeyMap.h"
#include "input/NesKey.h"
#include "platform/CKeySource.h"
#include "platform/KeyCodes.h"

// The keyboard: a 256-byte key state refreshed by Poll, and the ten logical keys of NesKey.
// The eight buttons have a key of their own on each joypad port (the key map); quit is
// Escape and screenshot F1 on every port.
class CKeyboard {
public:
    ~CKeyboard() { Release(); }

    // The platform's key source, taken by the next Init; an acquired earlier one is released.
    void SetPlatform(CKeySource* source)
    {
        Release();
        m_pSource = source;
    }

    // Takes the platform's key source as the device, releasing the one of an earlier power-on
    // first, and acquires it. Returns 0.
    int32_t Init();
    // Copies the key state from the device. The copy is skipped while the device reports no
    // change, so polling before every instruction costs one comparison.
    void Poll()
    {
        if (m_bAcquired && m_pSource->Version() != m_nVersion) {
            CopyState();
        }
    }
    // 0x80 when the logical key is down; 0 when it is up or the number names no key. The
    // buttons are asked on the first port's keys.
    uint8_t IsKeyDown(uint8_t key) const { return IsCodeDown(CodeOf(key)); }
    // The key code that stands for a logical key by default, 0 for a number that names no key.
    static constexpr uint8_t KeyCode(uint8_t key)
    {
        if (IsButton(key)) {
            return CKeyMap::DefaultCode(key);
        }
        return key == NES_KEY_QUIT ? key_code::ESCAPE : key == NES_KEY_SCREENSHOT ? key_code::F1 : CKeyMap::NO_KEY;
    }
    // The joypad's answer for a logical key on a port: 0x41 down, 0x40 up.
    uint8_t ReadJoypadBit(uint8_t port, uint8_t key) const
    {
        const uint8_t code = IsButton(key) && port < CKeyMap::PORT_COUNT ? m_keyMap.Code(port, key) : CodeOf(key);
        return IsCodeDown(code) ? 0x41 : 0x40;
    }
    // The eight buttons a port's keys hold, bit n for logical key n + 1.
    uint8_t Buttons(uint8_t port) const;
    void Release();

    const CKeyMap& KeyMap() const { return m_keyMap; }
    void SetKeyMap(const CKeyMap& map) { m_keyMap = map; }

private:
    static constexpr bool IsButton(uint8_t key) { return static_cast<uint8_t>(key - NES_KEY_A) < CKeyMap::BUTTON_COUNT; }
    uint8_t CodeOf(uint8_t key) const { return IsButton(key) ? m_keyMap.Code(0, key) : KeyCode(key); }
    uint8_t IsCodeDown(uint8_t code) const { return code == CKeyMap::NO_KEY ? 0 : m_keys[code] & 0x80; }
    void CopyState();

    CKeySource* m_pSource = nullptr;
    // Init acquired the source and Release has not let it go since.
    bool m_bAcquired = false;
    uint8_t m_keys[256] = {};
    uint32_t m_nVersion = 0;
    CKeyMap m_keyMap;
};
