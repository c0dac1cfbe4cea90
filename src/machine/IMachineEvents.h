#pragma once
#include <cstdint>
#include <string>

// What the machine tells its frontend as it runs, beside the display and the sound.
class IMachineEvents {
public:
    // The CPU met an undefined opcode at pc and the machine stopped.
    virtual void OnStopped(uint8_t opcode, uint16_t pc) = 0;
    // The cartridge's mapper is not mapper 0: after "Unsupported Mapper" the classic machine has
    // no cartridge left, and the program is to end with CNesApp::EXIT_UNSUPPORTED_MAPPER.
    virtual void OnUnsupportedMapper() = 0;
    // F1 wrote the screenshot into file, in the working folder.
    virtual void OnScreenshotSaved(const char* file) = 0;
    // A line about the cartridge just powered on (its board, a loaded save, other timing).
    virtual void OnCartridgeNotice(const std::string& /*text*/) {}
    // The battery RAM's file could not be written (error says why); the RAM is kept and the
    // write tried again when the next one falls due and when the cartridge leaves.
    virtual void OnSaveRamNotWritten(const std::string& /*error*/) {}

protected:
    ~IMachineEvents() = default;
};
