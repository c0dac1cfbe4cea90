#pragma once
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QTimer>
#include <array>
#include <functional>
#include <string>

#include "machine/IMachineEvents.h"
#include "machine/MachineKind.h"
#include "qt/CFrameRateMeter.h"
#include "qt/IMainWindow.h"

class CDesktopInput;
class CEmulationCommands;
class CKeySource;
class CNesApp;
class CNesView;
class CQtDisplayDevice;
class CQtShell;
class CRecentFiles;
class CRecordingSession;
class CSdlAudioOutput;
class CSettings;
class QLabel;
class QMenu;

// The main window: the menus, the shortcuts, the status bar with its message pane, the
// machine, the running cartridge's board, the frame rate and the lock indicators, the view,
// dropped files and full screen. The recent files, the emulation
// commands, the recording and the input each have a class of their own; the window puts
// their items in its menus and shows what they report.
class CMainFrame : public QMainWindow, public IMainWindow, public IMachineEvents {
    Q_OBJECT
public:
    // Command identifiers.
    enum Command : int {
        ID_FILE_OPEN = 57601,
        ID_APP_EXIT = 57665,
        ID_EDIT_UNDO = 57643,
        ID_EDIT_CUT = 57635,
        ID_EDIT_COPY = 57634,
        ID_EDIT_PASTE = 57637,
        ID_VIEW_STATUS_BAR = 59393,
        ID_APP_ABOUT = 57664,
        ID_TOGGLE_FULLSCREEN = 32772,
        ID_EMULATION_PAUSE = 32801,
        ID_EMULATION_RESET = 32802,
        ID_EMULATION_SAVE_STATE = 32803,
        ID_EMULATION_LOAD_STATE = 32804,
        ID_EMULATION_FAST_FORWARD = 32805,
        ID_EMULATION_RECORD = 32806,
        ID_EMULATION_STOP_RECORDING = 32807,
        // Slots 1 to 9 follow in order.
        ID_EMULATION_SLOT_1 = 32811,
        // Emulation > Machine: classic, then accurate.
        ID_EMULATION_MACHINE_CLASSIC = 32820,
        ID_EMULATION_MACHINE_ACCURATE = 32821,
        ID_EMULATION_REWIND = 32822,
        ID_EMULATION_REWIND_ENABLED = 32823,
        // Emulation > Run-Ahead: off, then 1 and 2 frames.
        ID_EMULATION_RUN_AHEAD_OFF = 32830,
        // The recent files, the last opened first.
        ID_FILE_MRU_FILE1 = 57616,
        ID_VIEW_INTEGER_SCALING = 32900,
        ID_VIEW_PIXEL_ASPECT = 32901,
        ID_VIEW_INPUT_SETTINGS = 32902,
        ID_VIEW_FRAME_RATE = 32903,
    };

    // The settings give the window its rectangle, the display scaling, the key and controller
    // bindings and the recent files, and keep every change.
    CMainFrame(CNesApp& app, CQtShell& shell, CKeySource& keys, CSettings& settings);
    ~CMainFrame() override;

    // View > Sound switches the sound on and off (remembered); without an audio device
    // (null) the item is there but disabled. Muted, the sound starts off whatever the
    // settings say, and the setting is left as it was. An audio output not open yet is opened
    // when the sound is first switched on; where that fails the item is disabled.
    void AttachAudio(CSdlAudioOutput* audio, bool muted = false);

    // Shows the display's presented frames in the view and follows its presentation mode.
    void AttachDisplay(CQtDisplayDevice& display);

    CNesView* View() const { return m_pView; }
    CDesktopInput& Input() const { return *m_pInput; }
    CEmulationCommands& Emulation() const { return *m_pEmulation; }
    // The action that carries a command; null for an unknown identifier.
    QAction* CommandAction(int id) const;
    void OnCommand(int id);

    // Powers the machine on from a cartridge; when that worked, the file goes first in the
    // recent files and the game runs. False when the cartridge could not be used.
    bool OpenRom(const QString& file);
    // Keeps the window's rectangle outside full screen in the settings.
    void SaveWindowRect();

    // The display's mode: recorded at once, applied to the window by ApplyDisplayMode at the
    // next event pump, so a power-on that leaves and re-enters full screen does not flicker.
    void RequestFullScreen(bool fullScreen);

    // A passing message in the status bar; while paused, it says so too.
    void ShowStatus(const QString& text);

    // IMainWindow
    QWidget& Widget() override { return *this; }
    QRect WindowRect() override;
    void SetWindowRect(const QRect& rect) override;
    void ApplyDisplayMode() override;
    void AfterEvents() override;

    // IMachineEvents
    void OnStopped(uint8_t opcode, uint16_t pc) override;
    void OnUnsupportedMapper() override;
    void OnScreenshotSaved(const char* file) override;
    void OnCartridgeNotice(const std::string& text) override;
    void OnSaveRamNotWritten(const std::string& error) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();
    void CreateStatusBar();
    // A command's action; it triggers handler, or OnCommand with its identifier.
    QAction* NewCommand(const QString& text, int id, const QString& prompt, std::function<void()> handler = {});
    QAction* AddCommand(QMenu* menu, const QString& text, int id, const QString& prompt,
                        std::function<void()> handler = {});
    // A permanent field of the status bar, left of the lock indicators.
    QLabel* AddStatusField();
    void ShowLockKeys(bool caps, bool num, bool scroll);
    // The machine a cartridge runs, or will run, on.
    void ShowMachine();
    // View > Show Frame Rate: the measured rate in the status bar, and over the picture in
    // full screen; remembered.
    void SetFrameRateShown(bool shown);
    void ShowFrameRate();
    void ToggleStatusBar();
    void ShowStatusBar(bool shown);
    void ShowAboutBox();
    // Sound plays while View > Sound is checked and the game is not fast-forwarding.
    void UpdateSound();
    // Opens the audio output for the first sound wanted; false, the item disabled, without one.
    bool OpenAudio();
    void RestoreWindowRect();
    void OpenChosenRom();
    // An archive's image (the first, or the one chosen from several); a message says why when
    // none can be opened, and the running game goes on.
    bool OpenArchive(const std::string& path);

    void AddScalingItems(QMenu* view);
    void SetIntegerScaling(bool on);
    void SetPixelAspect(bool on);

    void CreateEmulationMenu();
    QMenu* CreateSlotMenu(QMenu* parent);
    QMenu* CreateMachineMenu(QMenu* parent);
    QMenu* CreateRunAheadMenu(QMenu* parent);
    // Emulation > Rewind and Rewind Enabled; the key that rewinds is named in the item.
    void AddRewindItems(QMenu* emulation);
    void UpdateRewindItem();
    // Emulation > Machine: remembered, and a cartridge that runs is powered on again in it.
    void ChooseMachine(MachineKind kind);
    // The Emulation menu's check marks and items, and the message pane's idle text: Paused,
    // Fast-forward, Recording or Ready.
    void UpdateEmulationItems();

    CNesApp& m_app;
    CQtShell& m_shell;
    CSettings& m_settings;
    CNesView* m_pView = nullptr;
    CDesktopInput* m_pInput = nullptr;
    CRecordingSession* m_pRecording = nullptr;
    CEmulationCommands* m_pEmulation = nullptr;
    CRecentFiles* m_pRecentFiles = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QLabel* m_pFrameRateField = nullptr;
    QLabel* m_pMachineField = nullptr;
    // The running cartridge's board and region, and how its battery RAM was found; hidden
    // while none runs.
    QLabel* m_pBoardField = nullptr;
    // What the machine told of the cartridge being powered on.
    QString m_strCartridgeNotice;
    CFrameRateMeter m_frameRate;
    QTimer m_frameRateTimer;
    // The message that stays until another comes (the machine's stop).
    QString m_strLastingMessage;
    std::array<QLabel*, 3> m_indicators{};
    // The mode the display asked for, and the one the window was last given.
    bool m_bFullScreen = false;
    bool m_bShownFullScreen = false;
    bool m_bStatusBarShown = true;
    QMenu* m_pViewMenu = nullptr;
    QAction* m_pSoundItem = nullptr;
    CSdlAudioOutput* m_pAudio = nullptr;
    QMargins m_frameMargins;
    // The window's geometry when it last went full screen.
    QRect m_rcBeforeFullScreen;
};
