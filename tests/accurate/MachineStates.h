#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "accurate/CAccurateMachine.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

// A machine's state saved, and loaded into a machine on the same cartridge.
inline constexpr uint64_t CARTRIDGE = 0x77;

inline std::vector<uint8_t> Save(CAccurateMachine& machine)
{
    CStateWriter writer(CARTRIDGE);
    machine.SaveState(writer);
    return writer.Finish();
}

inline void Load(CAccurateMachine& machine, const std::vector<uint8_t>& bytes)
{
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, CARTRIDGE, error)) << error;
    auto staged = std::make_unique<CAccurateMachine::CStaged>();
    ASSERT_TRUE(machine.ReadState(reader, *staged)) << reader.Error();
    machine.ApplyState(*staged);
}
