#include "qt/CCommandLine.h"

#include <QCommandLineOption>
#include <cstdio>

namespace {

// The options that QApplication takes for itself, with whether each takes a value.
struct QtOption {
    const char* name;
    bool hasValue;
};
constexpr QtOption QT_OPTIONS[] = {
    {"platform", true},       {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},         {"display", true},            {"geometry", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},       {"qwindowtitle", true},
    {"style", true},          {"stylesheet", true},         {"session", true},
    {"reverse", false},       {"widgetcount", false},       {"nograb", false},
    {"dograb", false},        {"sync", false},
};

void Print(std::FILE* file, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), file);
}

}  // namespace

CCommandLine::CCommandLine()
{
    m_parser.setApplicationDescription(
        QStringLiteral("A small NES emulator: plays iNES and NES 2.0 cartridge images (mapper 0;\n"
                       "the accurate machine also plays the common bank-switching boards:\n"
                       "mappers 1-4, 7, 9-11, 28, 30, 34, 66, 69, 71, 76, 79, 88, 95, 118, 119, 154,\n"
                       "185, 206, 218 and 232; MMC6 as mapper 4 with NES 2.0 submapper 1)."));
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Print this usage and exit.")));
    m_parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                          QStringLiteral("Print the name and version and exit.")));
    m_parser.addOption(QCommandLineOption(QStringLiteral("mute"), QStringLiteral("Run without sound.")));
    m_parser.addOption(QCommandLineOption(
        QStringLiteral("machine"),
        QStringLiteral("The machine to run this time: classic, or accurate (the console as its "
                       "hardware documentation describes it). Default: Emulation > Machine."),
        QStringLiteral("name")));
    m_parser.addPositionalArgument(QStringLiteral("ROM"),
                                   QStringLiteral("The cartridge image to power on (optional)."),
                                   QStringLiteral("[ROM]"));
    AddQtOptions();
}

void CCommandLine::AddQtOptions()
{
    for (const QtOption& qtOption : QT_OPTIONS) {
        QCommandLineOption option(QString::fromLatin1(qtOption.name));
        if (qtOption.hasValue) {
            option.setValueName(QStringLiteral("value"));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
}

bool CCommandLine::Parse(const QStringList& arguments)
{
    if (!m_parser.parse(arguments)) {
        return Refuse(m_parser.errorText());
    }
    if (m_parser.isSet(QStringLiteral("help"))) {
        // The parser names the program after the running executable, when it can know it
        // at all: the usage line says velocanth whatever the file is called.
        const QString help = m_parser.helpText();
        Print(stdout, QStringLiteral("Usage: velocanth [options] [ROM]") + help.mid(help.indexOf(u'\n')));
        return false;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        Print(stdout, QStringLiteral("velocanth %1\n").arg(QStringLiteral(VELOCANTH_VERSION)));
        return false;
    }
    if (m_parser.isSet(QStringLiteral("machine")) && !Machine()) {
        return Refuse(QStringLiteral("unknown machine, not classic or accurate: %1")
                          .arg(m_parser.value(QStringLiteral("machine"))));
    }
    if (m_parser.positionalArguments().size() > 1) {
        return Refuse(QStringLiteral("more than one ROM given"));
    }
    return true;
}

bool CCommandLine::Refuse(const QString& error)
{
    Print(stderr, QStringLiteral("velocanth: %1\nTry 'velocanth --help'.\n").arg(error));
    m_nExitCode = 2;
    return false;
}

bool CCommandLine::Mute() const
{
    return m_parser.isSet(QStringLiteral("mute"));
}

std::optional<MachineKind> CCommandLine::Machine() const
{
    if (!m_parser.isSet(QStringLiteral("machine"))) {
        return std::nullopt;
    }
    return ParseMachineKind(m_parser.value(QStringLiteral("machine")).toStdString());
}

QString CCommandLine::RomPath() const
{
    const QStringList positional = m_parser.positionalArguments();
    return positional.isEmpty() ? QString() : positional.constFirst();
}
