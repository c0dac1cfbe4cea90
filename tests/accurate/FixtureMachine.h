#pragma once
#include <gtest/gtest.h>

#include <string>

#include "accurate/CAccurateMachine.h"
#include "cart/CCartridge.h"
#include "input/CJoypad.h"

// A fixture cartridge powered on in the accurate machine.
class CFixtureMachine {
public:
    explicit CFixtureMachine(const std::string& name)
    {
        const std::string path = std::string(FIXTURE_DIR) + "/" + name + ".nes";
        std::string error;
        auto cartridge = CCartridge::LoadFile(path, error);
        EXPECT_TRUE(cartridge) << error;
        m_machine.PowerOn(std::move(cartridge), m_pad1, m_pad2);
    }

    CAccurateMachine& Machine() { return m_machine; }

private:
    CJoypad m_pad1;
    CJoypad m_pad2;
    CAccurateMachine m_machine;
};
