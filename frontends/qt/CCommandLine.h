#pragma once
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

#include "machine/MachineKind.h"

// The desktop program's command line: velocanth [options] [ROM]. It is read before the
// application object exists, so --help, --version and a wrong option need no display;
// Qt's own options (-platform and the like) are accepted and left to QApplication.
class CCommandLine {
public:
    CCommandLine();

    // Reads the arguments, program name first. False when the program is to end at once
    // with ExitCode(): after the usage or the version, or after a wrong command line.
    bool Parse(const QStringList& arguments);
    int ExitCode() const { return m_nExitCode; }

    QString RomPath() const;
    // --mute: no sound this time.
    bool Mute() const;
    // --machine NAME: the machine this time; none when not given.
    std::optional<MachineKind> Machine() const;

private:
    void AddQtOptions();
    // A wrong command line: the error and where to find the usage on standard error, exit
    // status 2. Returns false.
    bool Refuse(const QString& error);

    QCommandLineParser m_parser;
    int m_nExitCode = 0;
};
