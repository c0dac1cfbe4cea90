#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "machine/MachineKind.h"

class CStateReader;
class CStateWriter;

// The machine that runs the cartridge, as CNesApp drives it: the classic machine or the accurate
// one, chosen at power-on. CNesApp calls it once per loop pass or per feature, never per access.
class IConsole {
public:
    virtual ~IConsole() = default;

    virtual MachineKind Kind() const = 0;
    // One pass of the main loop (a scanline of the classic machine, a frame of the accurate one).
    // observed: the classic machine hands each instruction and NMI to the observer; the accurate
    // machine has no trace and ignores it. False when the CPU stopped the machine.
    virtual bool RunPass(bool observed) = 0;
    // The console's Reset button; false when the machine could not be powered on again.
    virtual bool Reset() = 0;
    // Reset powers the machine on again (its memory, counters and frame count start afresh),
    // rather than restarting its CPU and picture unit over the memory they left.
    virtual bool ResetPowersOn() const = 0;
    // Frames presented since the power-on; a loaded state brings its own count.
    virtual int64_t Frames() const = 0;

    // Where the CPU stopped: its opcode and address.
    virtual uint8_t Opcode() const = 0;
    virtual uint16_t PC() const = 0;
    // An automated entry point for test cartridges: the CPU goes on at pc with P and SP given.
    virtual void StartAt(uint16_t pc, uint8_t p, uint16_t sp) = 0;
    // Memory as the CPU reads it, and the name tables as the picture unit reads them, without
    // touching anything.
    virtual uint8_t Peek(uint16_t address) const = 0;
    virtual uint8_t PeekNameTable(uint16_t address) const = 0;

    // The picture of the last frame as rewind and run-ahead keep it, and such a picture shown
    // again, whether presenting is on or not.
    virtual std::span<const uint8_t> Picture() const = 0;
    virtual void ShowPicture(std::span<const uint8_t> picture) = 0;
    // Rewind and run-ahead need each frame's picture (Picture()) kept.
    virtual void KeepPictures(bool keep) = 0;
    // A state holds the picture of its frame, so rewind keeps no copy of it beside the state
    // and shows the loaded state's own.
    virtual bool StateHoldsPicture() const = 0;
    // Run-ahead's frames are running: their sound reaches no one.
    virtual void SetAhead(bool ahead) = 0;

    // The machine's sections of a state; withSound false leaves the sound unit's out (run-ahead).
    virtual void SaveState(CStateWriter& writer, bool withSound) const = 0;
    // Reads a state of this machine and, only when all of it can be trusted, takes it; else
    // false with the reason in error and the machine as it was.
    virtual bool LoadState(CStateReader& reader, bool withSound, std::string& error) = 0;
    // Writes the battery RAM's file now if the game changed the RAM since it was last written.
    // False when it could not be written: the RAM stays marked as changed, and the host has
    // been told why.
    virtual bool FlushSaveRam() = 0;
};
