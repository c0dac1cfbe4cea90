#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "headless/CRunnerOptions.h"
#include "headless/CTestReport.h"
#include "headless/RunnerExit.h"
#include "machine/IMachineEvents.h"

class CNesApp;
class CFrameClock;
class IShell;
class CDisplayDevice;
class CInputScript;

// velocanth-headless: powers the machine on from the ROM named on the command line, exactly
// as File > Open does, and runs the main loop on the headless backend for a number of frames.
// Run returns the process exit status (RunnerExit).
class CHeadlessRunner : private IMachineEvents {
public:
    int Run(const std::vector<std::string>& args);

private:
    // Where the CPU stopped, told while the machine still exists (the accurate one is gone
    // once the loop has ended).
    void OnStopped(uint8_t opcode, uint16_t pc) override;
    void OnUnsupportedMapper() override { m_bUnsupportedMapper = true; }
    void OnScreenshotSaved(const char*) override {}

    RunnerExit RunMachine();
    // After the power-on: the entry point or the loaded state, and the frames checked against
    // it; false, with the reason on standard error, when the run cannot start.
    bool StartMachine(CNesApp& app) const;
    // After every loop pass: the state to save, and once after each present, the input
    // script's Reset button and the test cartridge's report.
    void OnPass(CNesApp& app, const CFrameClock& clock, IShell& shell, const CInputScript& script);
    // --test-result: prints the cartridge's text and result, and gives the exit status.
    RunnerExit ReportTestResult() const;
    // --save-state: writes the state once its frame has been presented, with its NMI; a
    // failure ends the run.
    void SaveStateIfDue(CNesApp& app, const CFrameClock& clock, IShell& shell);
    // The screenshot at the end of the run; false when it could not be written.
    bool WriteScreenshot(CNesApp& app, CDisplayDevice& display, IShell& shell) const;

    CRunnerOptions m_options;
    bool m_bStateSaved = false;
    bool m_bStateFailed = false;
    bool m_bUnsupportedMapper = false;
    int64_t m_nLastPassFrame = -1;
    uint8_t m_nStopOpcode = 0;
    uint16_t m_nStopPc = 0;
    CTestReport m_report;
};
