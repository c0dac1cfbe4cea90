#include "headless/CHeadlessRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/BitmapWriter.h"
#include "headless/CFrameClock.h"
#include "headless/CHeadlessDisplay.h"
#include "headless/CHeadlessShell.h"
#include "machine/CInputScript.h"
#include "headless/CRunnerOutput.h"
#include "headless/CTestReport.h"
#include "headless/CTraceWriter.h"
#include "headless/CWavSink.h"
#include "machine/CNesApp.h"
#include "platform/CKeySource.h"
#include "state/RegularFile.h"

namespace {
// Writes surface, with its own palette, as a BMP file at path. Returns why it could not, or
// an empty string once every byte reached the file.
std::string WriteBitmapFile(CDisplayDevice& display, IShell& shell, CSurface& surface, const std::string& path)
{
    std::string reason;
    std::FILE* file = CreateRegularFile(path, reason);
    if (!file) {
        return reason;
    }
    if (!WriteSurfaceBitmap(display, shell, surface, &surface, file)) {
        reason = "the picture could not be read";
    } else if (std::fflush(file) != 0 || std::ferror(file)) {
        reason = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && reason.empty()) {
        reason = std::strerror(errno);
    }
    return reason;
}
}  // namespace

int CHeadlessRunner::Run(const std::vector<std::string>& args)
{
    std::string error;
    if (!m_options.Parse(args, error)) {
        std::fprintf(stderr, "%s\nTry 'velocanth-headless --help'.\n", error.c_str());
        return EXIT_UNUSABLE;
    }
    if (m_options.m_bHelp) {
        std::fputs(CRunnerOptions::Usage(), stdout);
        return EXIT_DONE;
    }
    return RunMachine();
}

RunnerExit CHeadlessRunner::RunMachine()
{
    CInputScript script;
    std::string error;
    if (!m_options.m_inputPath.empty() && !script.Load(m_options.m_inputPath, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return EXIT_UNUSABLE;
    }

    // A save file that is not a regular file is a wrong command line, not a save to skip.
    WriteTarget saveTarget;
    if (!m_options.m_saveRamPath.empty() && !CheckWriteTarget(m_options.m_saveRamPath, saveTarget, error)) {
        std::fprintf(stderr, "cannot use save %s: %s\n", m_options.m_saveRamPath.c_str(), error.c_str());
        return EXIT_UNUSABLE;
    }

    CHeadlessShell shell;
    CKeySource keys;
    CFrameClock clock(shell, keys);
    clock.SetInputScript(&script);
    clock.SetFrameLimit(m_options.m_nFrames);
    CHeadlessDisplay display(clock);
    CNesApp app;
    app.SetPlatform(&shell, &display, &keys);
    app.SetMachine(m_options.m_machine);
    app.SetSaveRamFile(m_options.m_saveRamPath);
    app.SetEvents(this);
    // Without --audio the machine has no sound unit at all, and spends nothing on sound.
    CWavSink wav;
    if (!m_options.m_audioPath.empty() && !app.SetAudioSink(&wav, error)) {
        std::fprintf(stderr, "cannot convert the sound: %s\n", error.c_str());
        return EXIT_UNUSABLE;
    }
    // The machine is ready, and a state checked, before any output file is made.
    if (!app.PowerOn(m_options.m_romPath) || !StartMachine(app)) {
        return m_bUnsupportedMapper ? EXIT_UNSUPPORTED_MAPPER : EXIT_UNUSABLE;
    }
    CRunnerOutput trace;
    CRunnerOutput dump;
    if (!trace.Open(m_options.m_tracePath) || !dump.Open(m_options.m_dumpPath) ||
        (!m_options.m_audioPath.empty() && !wav.Open(m_options.m_audioPath))) {
        return EXIT_UNUSABLE;
    }
    display.SetFrameDump(dump.File());
    CTraceWriter traceWriter(trace.File());
    app.SetObserver(trace.File() ? &traceWriter : nullptr);

    // The button state of the starting frame holds from the start.
    clock.Start(app.Frames());
    shell.SetPassHandler([&] { OnPass(app, clock, shell, script); });
    OnPass(app, clock, shell, script);
    if (m_options.m_nFrames > clock.Frames() && !m_bStateFailed) {
        app.Run();
    }

    RunnerExit status = ClassifyRunEnd(app.IsRunning(), clock.Frames(), m_options.m_nFrames);
    if (m_options.m_bTestResult && status != EXIT_UNDEFINED_OPCODE) {
        status = ReportTestResult();
    }
    if (status == EXIT_UNDEFINED_OPCODE) {
        std::fprintf(stderr, "stopped: undefined opcode $%02X at $%04X after %lld frames\n",
                     m_nStopOpcode, m_nStopPc, static_cast<long long>(clock.Frames()));
    }
    app.FlushSound();
    // The battery save's write has told its reason already.
    const bool saved = app.FlushSaveRam();
    const bool written = trace.Close() && dump.Close() && wav.Close() && saved && !m_bStateFailed;
    const bool screenshot = WriteScreenshot(app, display, shell);
    if (!(written && screenshot) && status == EXIT_DONE) {
        status = EXIT_UNUSABLE;
    }
    if (m_options.m_bStats) {
        clock.Statistics().Print(stderr, app.Instructions());
    }
    return status;
}

void CHeadlessRunner::OnStopped(uint8_t opcode, uint16_t pc)
{
    m_nStopOpcode = opcode;
    m_nStopPc = pc;
}

bool CHeadlessRunner::StartMachine(CNesApp& app) const
{
    if (m_options.m_startPc) {
        app.StartAt(*m_options.m_startPc);
    }
    std::string error;
    if (!m_options.m_loadStatePath.empty() && !app.LoadStateFile(m_options.m_loadStatePath, error)) {
        std::fprintf(stderr, "cannot load state %s: %s\n", m_options.m_loadStatePath.c_str(), error.c_str());
        return false;
    }
    // Frame numbers are absolute: a run from a state goes on from the state's frame.
    const int64_t first = app.Frames();
    if (m_options.m_nFrames < first) {
        std::fprintf(stderr, "--frames %lld ends before the state's frame %lld\n",
                     static_cast<long long>(m_options.m_nFrames), static_cast<long long>(first));
        return false;
    }
    if (m_options.m_saveStateFrame &&
        (*m_options.m_saveStateFrame < first || *m_options.m_saveStateFrame > m_options.m_nFrames)) {
        std::fprintf(stderr, "--save-state frame %lld is not among the frames run, %lld to %lld\n",
                     static_cast<long long>(*m_options.m_saveStateFrame), static_cast<long long>(first),
                     static_cast<long long>(m_options.m_nFrames));
        return false;
    }
    return true;
}

void CHeadlessRunner::OnPass(CNesApp& app, const CFrameClock& clock, IShell& shell, const CInputScript& script)
{
    if (m_options.m_saveStateFrame) {
        SaveStateIfDue(app, clock, shell);
    }
    // The rest happens once after each present.
    if (clock.Frames() == m_nLastPassFrame) {
        return;
    }
    m_nLastPassFrame = clock.Frames();
    if (script.ResetAt(m_nLastPassFrame)) {
        app.Reset();
    }
    if (m_options.m_bTestResult && m_report.Check(app, m_nLastPassFrame) != CTestReport::State::Running) {
        shell.PostQuit(0);
    }
}

RunnerExit CHeadlessRunner::ReportTestResult() const
{
    if (!m_report.Text().empty()) {
        std::printf("%s\n", m_report.Text().c_str());
    }
    std::printf("%s\n", m_report.Summary().c_str());
    switch (m_report.Result()) {
    case CTestReport::State::Passed:
        return EXIT_DONE;
    case CTestReport::State::Failed:
        return EXIT_TEST_FAILED;
    case CTestReport::State::Running:
        break;
    }
    return EXIT_NO_TEST_RESULT;
}

void CHeadlessRunner::SaveStateIfDue(CNesApp& app, const CFrameClock& clock, IShell& shell)
{
    if (m_bStateSaved || clock.Frames() != *m_options.m_saveStateFrame) {
        return;
    }
    m_bStateSaved = true;
    std::string error;
    if (!app.SaveStateFile(m_options.m_saveStatePath, error)) {
        std::fprintf(stderr, "cannot write state %s: %s\n", m_options.m_saveStatePath.c_str(), error.c_str());
        m_bStateFailed = true;
        shell.PostQuit(0);
    }
}

bool CHeadlessRunner::WriteScreenshot(CNesApp& app, CDisplayDevice& display, IShell& shell) const
{
    const std::string& path = m_options.m_screenshotPath;
    // The accurate machine's picture, or the classic machine's primary surface.
    CSurface* surface = app.Screen().Picture() ? app.Screen().Picture() : app.Screen().Primary();
    if (path.empty() || !surface) {
        return true;
    }
    const std::string reason = WriteBitmapFile(display, shell, *surface, path);
    if (!reason.empty()) {
        std::fprintf(stderr, "cannot write screenshot %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}
