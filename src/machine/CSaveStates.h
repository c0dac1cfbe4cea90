#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class IConsole;

// Save states of the console that runs: a state names the cartridge (by its hash) and the machine
// that made it, and holds the console's own sections. Files are written atomically.
class CSaveStates {
public:
    // The console that runs and its cartridge's identity; a null console while none runs.
    void Attach(IConsole* console, uint64_t cartridgeHash);
    IConsole* Console() const { return m_pConsole; }

    // withSound false leaves the classic machine's sound unit out of the state, and a load of
    // such a state leaves the sound unit as it is (run-ahead's frames do not touch it).
    std::vector<uint8_t> Save(bool withSound) const;
    // Takes the console to a state of the same cartridge and machine. All of the state is read
    // and checked before any of it is applied: for a state that cannot be trusted, false, with
    // the reason in error, and the console exactly as it was.
    bool Load(std::span<const uint8_t> bytes, bool withSound, std::string& error);
    bool SaveFile(const std::string& path, std::string& error) const;
    bool LoadFile(const std::string& path, std::string& error);

private:
    IConsole* m_pConsole = nullptr;
    uint64_t m_nCartridgeHash = 0;
};
