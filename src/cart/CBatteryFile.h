#pragma once
#include <cstdint>
#include <span>
#include <string>

struct CCpuBanks;

// A cartridge's battery RAM and the file that keeps it: a plain image of the RAM, loaded at
// power-on and written atomically when the cartridge leaves the machine, a few seconds of play
// after the game last wrote the RAM, and at the latest some seconds after the first change not
// yet written, so a killed program loses at most those seconds even of a game that writes the
// RAM every frame. A file of the wrong size is refused and never overwritten. A write that
// failed keeps the RAM marked as changed, so the next write that falls due tries again.
class CBatteryFile {
public:
    // Frames after the last write to the RAM before it is written out (about three seconds).
    static constexpr int WRITE_DELAY_FRAMES = 180;
    // Seconds of play after the first change not yet written by which it is written, however
    // often the game goes on writing.
    static constexpr int MAX_UNWRITTEN_SECONDS = 10;

    // The save's file name for a cartridge: its image's name with ".sav", made unique by the
    // cartridge's hash, so two images of the same name do not share a save.
    static std::string FileName(const std::string& imageName, uint64_t hash);

    // Binds ram to the file at path (empty: none) and loads the file when it exists; the
    // machine runs framesPerSecond frames a second of play. False, with the reason in error,
    // when it exists and cannot be used: then it is never written.
    bool Open(const std::string& path, std::span<uint8_t> ram, double framesPerSecond, std::string& error);
    bool Loaded() const { return m_bLoaded; }
    // Takes the bus's mark of a write to the RAM, clearing it.
    void Written(CCpuBanks& banks);
    // Once a frame of play: takes the mark and writes the file once the delay has passed since
    // the game's last write, or once the RAM has gone MAX_UNWRITTEN_SECONDS unwritten. False,
    // with the reason in error, when the write failed.
    bool OnFrame(CCpuBanks& banks, std::string& error);
    // Writes the file now if the RAM changed since it was last written.
    bool Flush(std::string& error);
    // Frames of play after the first change not yet written by which the file is written.
    int MaxUnwrittenFrames() const { return m_nMaxUnwrittenFrames; }

private:
    std::string m_path;
    std::span<uint8_t> m_ram;
    bool m_bLoaded = false;
    bool m_bDirty = false;
    int m_nQuietFrames = 0;
    // Frames since the RAM was last written out, or since the first change after that.
    int m_nUnwrittenFrames = 0;
    int m_nMaxUnwrittenFrames = 0;
};
