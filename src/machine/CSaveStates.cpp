#include "machine/CSaveStates.h"

#include "accurate/CAccurateMachine.h"
#include "machine/IConsole.h"
#include "state/CAtomicFile.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/FileBytes.h"
#include "state/StateFormat.h"

namespace {
constexpr const char* NO_GAME = "no game is running";

// The machine that made a state: the accurate machine marks its states.
MachineKind StateMaker(const CStateReader& reader)
{
    return reader.HasSection(CAccurateMachine::STATE_TAG) ? MachineKind::Accurate : MachineKind::Classic;
}
}  // namespace

void CSaveStates::Attach(IConsole* console, uint64_t cartridgeHash)
{
    m_pConsole = console;
    m_nCartridgeHash = cartridgeHash;
}

std::vector<uint8_t> CSaveStates::Save(bool withSound) const
{
    CStateWriter writer(m_nCartridgeHash);
    if (m_pConsole) {
        m_pConsole->SaveState(writer, withSound);
    }
    return writer.Finish();
}

bool CSaveStates::Load(std::span<const uint8_t> bytes, bool withSound, std::string& error)
{
    // Without a cartridge there is no pattern memory to decode and nothing the state could
    // belong to.
    if (!m_pConsole) {
        error = NO_GAME;
        return false;
    }
    CStateReader reader;
    if (!reader.Open(bytes, m_nCartridgeHash, error)) {
        return false;
    }
    if (const MachineKind maker = StateMaker(reader); maker != m_pConsole->Kind()) {
        error = "made by the " + std::string(MachineName(maker)) + " machine";
        return false;
    }
    return m_pConsole->LoadState(reader, withSound, error);
}

bool CSaveStates::SaveFile(const std::string& path, std::string& error) const
{
    if (!m_pConsole) {
        error = NO_GAME;
        return false;
    }
    CAtomicFile file;
    return file.Write(path, Save(true), error);
}

bool CSaveStates::LoadFile(const std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    return ReadFileBytes(path, state_format::MAX_FILE_SIZE, bytes, error) && Load(bytes, true, error);
}
