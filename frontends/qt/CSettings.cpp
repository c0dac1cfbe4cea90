#include "qt/CSettings.h"

#include <QDir>
#include <algorithm>
#include <limits>
#include <vector>

#include "input/CTurbo.h"
#include "input/NesKey.h"
#include "machine/CNesApp.h"
#include "machine/CTimeline.h"
#include "platform/KeyCodes.h"

namespace {

const QString VERSION_KEY = QStringLiteral("version");
const QString RECENT_FILES_KEY = QStringLiteral("recentFiles");
const QString WINDOW_RECT_KEY = QStringLiteral("window/rect");
// A controller button left unbound.
const QString NO_BUTTON = QStringLiteral("none");
// No screen is larger than this many pixels either way.
constexpr int MAX_COORDINATE = 32767;

QString PortKey(int port, const char* name)
{
    return QStringLiteral("input/port%1/%2").arg(port + 1).arg(QLatin1String(name));
}

// A whole number within the limits, written in decimal.
std::optional<int> ReadInt(const QString& text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// The port's eight keys from their codes; nullopt unless every code binds.
std::optional<CKeyMap> WithPortKeys(CKeyMap map, int port, const QStringList& codes)
{
    if (codes.size() != CKeyMap::BUTTON_COUNT) {
        return std::nullopt;
    }
    const uint8_t index = static_cast<uint8_t>(port);
    for (uint8_t button = NES_KEY_A; button <= NES_KEY_RIGHT; ++button) {
        map.Bind(index, button, CKeyMap::NO_KEY);
    }
    for (uint8_t button = NES_KEY_A; button <= NES_KEY_RIGHT; ++button) {
        const std::optional<int> code = ReadInt(codes[button - 1], 0, 255);
        if (!code || map.Bind(index, button, static_cast<uint8_t>(*code)) != CKeyMap::BindResult::Bound) {
            return std::nullopt;
        }
    }
    return map;
}

}  // namespace

CSettings::CSettings()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("velocanth"), QStringLiteral("velocanth"))
{
    CheckVersion();
}

CSettings::CSettings(const QString& file) : m_settings(file, QSettings::IniFormat)
{
    CheckVersion();
}

void CSettings::CheckVersion()
{
    // A version that cannot be read is taken as this one: the values are checked one by one.
    const std::optional<int> version = ReadInt(m_settings.value(VERSION_KEY).toString(), 0, std::numeric_limits<int>::max());
    m_bWritable = !version || *version <= FORMAT_VERSION;
}

CKeyMap CSettings::KeyMap() const
{
    CKeyMap map;
    for (int port = 0; port < CKeyMap::PORT_COUNT; ++port) {
        const std::optional<CKeyMap> read = WithPortKeys(map, port, m_settings.value(PortKey(port, "keys")).toStringList());
        if (read) {
            map = *read;
        }
    }
    return map;
}

void CSettings::SetKeyMap(const CKeyMap& map)
{
    QList<std::pair<QString, QVariant>> ports;
    for (uint8_t port = 0; port < CKeyMap::PORT_COUNT; ++port) {
        QStringList codes;
        for (uint8_t button = NES_KEY_A; button <= NES_KEY_RIGHT; ++button) {
            codes << QString::number(map.Code(port, button));
        }
        ports.append({PortKey(port, "keys"), codes});
    }
    Write(ports);
}

CGamepads::ButtonMap CSettings::PadButtons(int port) const
{
    CGamepads::ButtonMap map = CGamepads::DEFAULT_BUTTONS;
    ReadPadNames(PortKey(port, "pad"), map);
    return map;
}

void CSettings::SetPadButtons(int port, const CGamepads::ButtonMap& map)
{
    WritePadNames(PortKey(port, "pad"), map);
}

CGamepads::TurboMap CSettings::TurboPad(int port) const
{
    CGamepads::TurboMap map = CGamepads::NO_TURBO;
    ReadPadNames(PortKey(port, "turboPad"), map);
    return map;
}

void CSettings::SetTurboPad(int port, const CGamepads::TurboMap& map)
{
    WritePadNames(PortKey(port, "turboPad"), map);
}

bool CSettings::ReadPadNames(const QString& key, std::span<SDL_GameControllerButton> map) const
{
    const QStringList names = m_settings.value(key).toStringList();
    if (names.size() != static_cast<qsizetype>(map.size())) {
        return false;
    }
    std::vector<SDL_GameControllerButton> read;
    for (const QString& text : names) {
        const QString name = text.trimmed();
        read.push_back(SDL_GameControllerGetButtonFromString(name.toUtf8().constData()));
        if (read.back() == SDL_CONTROLLER_BUTTON_INVALID && name != NO_BUTTON) {
            return false;
        }
    }
    std::copy(read.begin(), read.end(), map.begin());
    return true;
}

void CSettings::WritePadNames(const QString& key, std::span<const SDL_GameControllerButton> map)
{
    QStringList names;
    for (SDL_GameControllerButton button : map) {
        const char* name = SDL_GameControllerGetStringForButton(button);
        names << (name ? QString::fromLatin1(name) : NO_BUTTON);
    }
    Write(key, names);
}

CSettings::TurboKeys CSettings::TurboKeyCodes(int port) const
{
    const QStringList codes = m_settings.value(PortKey(port, "turboKeys")).toStringList();
    TurboKeys keys{};
    if (codes.size() != static_cast<qsizetype>(keys.size())) {
        return TurboKeys{};
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        bool ok = false;
        const int code = codes[static_cast<qsizetype>(i)].trimmed().toInt(&ok);
        if (!ok || code < 0 || code > 255 || CKeyMap::IsReserved(static_cast<uint8_t>(code))) {
            return TurboKeys{};
        }
        keys[i] = static_cast<uint8_t>(code);
    }
    return keys;
}

void CSettings::SetTurboKeyCodes(int port, const TurboKeys& keys)
{
    QStringList codes;
    for (uint8_t code : keys) {
        codes << QString::number(code);
    }
    Write(PortKey(port, "turboKeys"), codes);
}

int CSettings::TurboRate() const
{
    return ReadNumber(TURBO_RATE_KEY, CTurbo::MIN_RATE, CTurbo::MAX_RATE, CTurbo::DEFAULT_RATE);
}

QStringList CSettings::RecentFiles() const
{
    QStringList files;
    for (const QString& file : m_settings.value(RECENT_FILES_KEY).toStringList()) {
        if (QDir::isAbsolutePath(file) && !files.contains(file) && files.size() < MAX_RECENT_FILES) {
            files << file;
        }
    }
    return files;
}

void CSettings::SetRecentFiles(const QStringList& files)
{
    Write(RECENT_FILES_KEY, files.mid(0, MAX_RECENT_FILES));
}

std::optional<QRect> CSettings::WindowRect() const
{
    const QStringList parts = m_settings.value(WINDOW_RECT_KEY).toStringList();
    if (parts.size() != 4) {
        return std::nullopt;
    }
    const std::optional<int> x = ReadInt(parts[0], -MAX_COORDINATE, MAX_COORDINATE);
    const std::optional<int> y = ReadInt(parts[1], -MAX_COORDINATE, MAX_COORDINATE);
    const std::optional<int> width = ReadInt(parts[2], 1, MAX_COORDINATE);
    const std::optional<int> height = ReadInt(parts[3], 1, MAX_COORDINATE);
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    return QRect(*x, *y, *width, *height);
}

void CSettings::SetWindowRect(const QRect& rect)
{
    Write(WINDOW_RECT_KEY, QStringList{QString::number(rect.x()), QString::number(rect.y()),
                                       QString::number(rect.width()), QString::number(rect.height())});
}

bool CSettings::ReadFlag(const char* key, bool fallback) const
{
    const QString text = m_settings.value(QLatin1String(key)).toString();
    if (text == QLatin1String("true") || text == QLatin1String("false")) {
        return text == QLatin1String("true");
    }
    return fallback;
}

void CSettings::Write(const QList<std::pair<QString, QVariant>>& values)
{
    if (!m_bWritable) {
        return;
    }
    m_settings.setValue(VERSION_KEY, FORMAT_VERSION);
    for (const auto& [key, value] : values) {
        m_settings.setValue(key, value);
    }
    m_settings.sync();
}

MachineKind CSettings::Machine() const
{
    const std::optional<MachineKind> kind =
        ParseMachineKind(m_settings.value(MACHINE_KEY).toString().toStdString());
    return kind.value_or(MachineKind::Classic);
}

uint8_t CSettings::RewindKey() const
{
    const int code = ReadNumber(REWIND_KEY_KEY, 0, 255, key_code::BACKSPACE);
    // Escape and F1 keep their meaning.
    return CKeyMap::IsReserved(static_cast<uint8_t>(code)) ? key_code::BACKSPACE : static_cast<uint8_t>(code);
}

int CSettings::RunAhead() const
{
    return ReadNumber(RUN_AHEAD_KEY, 0, CTimeline::MAX_RUN_AHEAD, 0);
}

int CSettings::ReadNumber(const char* key, int min, int max, int fallback) const
{
    bool ok = false;
    const int value = m_settings.value(QLatin1String(key)).toString().toInt(&ok);
    return ok && value >= min && value <= max ? value : fallback;
}
