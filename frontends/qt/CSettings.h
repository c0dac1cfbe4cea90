#pragma once
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "input/CKeyMap.h"
#include "machine/MachineKind.h"
#include "qt/CGamepads.h"

// The settings the desktop program keeps between runs, in an INI file (the user's, or a given
// one). Every getter checks what it reads and answers the default for a value that is
// missing, damaged or out of range, so no settings file can stop the program. A file written
// by a newer version is read the same way but never written, so its newer settings survive.
class CSettings {
public:
    // The layout of the file; a newer program may change it, and raises this number.
    static constexpr int FORMAT_VERSION = 1;
    static constexpr int MAX_RECENT_FILES = 8;

    // The user's settings file.
    CSettings();
    // The settings file at a path.
    explicit CSettings(const QString& file);

    // False when the file comes from a newer version: setters then change nothing.
    bool IsWritable() const { return m_bWritable; }

    // Each port's keys; a port whose keys cannot all be read keeps its defaults.
    CKeyMap KeyMap() const;
    void SetKeyMap(const CKeyMap& map);
    // A port's controller buttons; defaults when they cannot all be read.
    CGamepads::ButtonMap PadButtons(int port) const;
    void SetPadButtons(int port, const CGamepads::ButtonMap& map);

    // A port's turbo keys (turbo A, turbo B; 0 for none) and controller buttons; none by default.
    using TurboKeys = std::array<uint8_t, CGamepads::TURBO_COUNT>;
    TurboKeys TurboKeyCodes(int port) const;
    void SetTurboKeyCodes(int port, const TurboKeys& keys);
    CGamepads::TurboMap TurboPad(int port) const;
    void SetTurboPad(int port, const CGamepads::TurboMap& map);
    // Turbo presses a second, CTurbo::MIN_RATE to CTurbo::MAX_RATE; CTurbo::DEFAULT_RATE by default.
    int TurboRate() const;
    void SetTurboRate(int rate) { Write(TURBO_RATE_KEY, rate); }

    // The recent cartridges, the last opened first: absolute paths, at most MAX_RECENT_FILES.
    QStringList RecentFiles() const;
    void SetRecentFiles(const QStringList& files);

    // The window's rectangle (without its frame) outside full screen; none when not kept.
    std::optional<QRect> WindowRect() const;
    void SetWindowRect(const QRect& rect);

    // Display scaling; both off by default.
    bool IntegerScaling() const { return ReadFlag(INTEGER_SCALING_KEY, false); }
    void SetIntegerScaling(bool on) { Write(INTEGER_SCALING_KEY, on); }
    bool PixelAspect() const { return ReadFlag(PIXEL_ASPECT_KEY, false); }
    void SetPixelAspect(bool on) { Write(PIXEL_ASPECT_KEY, on); }
    // View > Show Frame Rate; off by default.
    bool FrameRateShown() const { return ReadFlag(FRAME_RATE_KEY, false); }
    void SetFrameRateShown(bool shown) { Write(FRAME_RATE_KEY, shown); }

    // Emulation > Machine; classic by default.
    MachineKind Machine() const;
    void SetMachine(MachineKind kind) { Write(MACHINE_KEY, QString::fromLatin1(MachineName(kind).data())); }

    // Emulation > Rewind Enabled; on by default.
    bool RewindOn() const { return ReadFlag(REWIND_KEY, true); }
    void SetRewindOn(bool on) { Write(REWIND_KEY, on); }
    // The key held to rewind (a key code; 0 for none); Backspace by default.
    uint8_t RewindKey() const;
    void SetRewindKey(uint8_t code) { Write(REWIND_KEY_KEY, code); }
    // Emulation > Run-Ahead: 0 (off) to CTimeline::MAX_RUN_AHEAD frames; off by default.
    int RunAhead() const;
    void SetRunAhead(int frames) { Write(RUN_AHEAD_KEY, frames); }

    // View > Sound; on by default.
    bool SoundOn() const { return ReadFlag(SOUND_KEY, true); }
    void SetSoundOn(bool on) { Write(SOUND_KEY, on); }

private:
    static constexpr const char* INTEGER_SCALING_KEY = "display/integerScaling";
    static constexpr const char* PIXEL_ASPECT_KEY = "display/pixelAspect";
    static constexpr const char* FRAME_RATE_KEY = "display/frameRate";
    static constexpr const char* SOUND_KEY = "sound/enabled";
    static constexpr const char* MACHINE_KEY = "emulation/machine";
    static constexpr const char* REWIND_KEY = "emulation/rewind";
    static constexpr const char* REWIND_KEY_KEY = "input/rewindKey";
    static constexpr const char* RUN_AHEAD_KEY = "emulation/runAhead";
    static constexpr const char* TURBO_RATE_KEY = "input/turboRate";

    // Controller buttons by SDL's names ("none" for none) into map; false, with map unchanged,
    // unless there are exactly as many as map holds and each is known.
    bool ReadPadNames(const QString& key, std::span<SDL_GameControllerButton> map) const;
    void WritePadNames(const QString& key, std::span<const SDL_GameControllerButton> map);
    // A whole number from min to max; the fallback for anything else.
    int ReadNumber(const char* key, int min, int max, int fallback) const;

    void CheckVersion();
    // A flag stored as true or false; the fallback for anything else.
    bool ReadFlag(const char* key, bool fallback) const;
    // Stores values and writes the file at once, unless the file is a newer version's.
    void Write(const QList<std::pair<QString, QVariant>>& values);
    void Write(const QString& key, const QVariant& value) { Write({{key, value}}); }

    QSettings m_settings;
    bool m_bWritable = true;
};
