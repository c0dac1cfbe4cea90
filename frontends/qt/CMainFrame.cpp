#include "qt/CMainFrame.h"

#include <cstdlib>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUrl>
#include <string>

#include "archive/CArchiveReader.h"
#include "machine/CNesApp.h"
#include "machine/CTimeline.h"
#include "qt/CAboutBox.h"
#include "qt/CDesktopInput.h"
#include "qt/CEmulationCommands.h"
#include "qt/CNesView.h"
#include "qt/CQtAppIcon.h"
#include "qt/CQtDisplayDevice.h"
#include "qt/CQtKeyFilter.h"
#include "qt/CQtShell.h"
#include "qt/CRecentFiles.h"
#include "qt/CRecordingSession.h"
#include "qt/CSdlAudioOutput.h"
#include "qt/CSettings.h"
#include "qt/KeyNames.h"
#include "qt/QtText.h"

namespace {

constexpr int VIEW_WIDTH = 640;
constexpr int VIEW_HEIGHT = 480;
// How long a status message stays.
constexpr int STATUS_MESSAGE_MS = 5000;
// How often the frame rate is measured and shown.
constexpr int FRAME_RATE_PERIOD_MS = 500;

// The one local .nes file or archive a drag carries, or an empty string.
QString DroppedRom(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) {
        return QString();
    }
    const QString file = mime->urls().constFirst().toLocalFile();
    const bool rom = file.endsWith(QStringLiteral(".nes"), Qt::CaseInsensitive) ||
                     CArchiveReader::IsArchivePath(QFile::encodeName(file).toStdString());
    return rom ? file : QString();
}

// Upper-case hexadecimal digits, zero-padded.
QString Hex(unsigned value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

CMainFrame::CMainFrame(CNesApp& app, CQtShell& shell, CKeySource& keys, CSettings& settings)
    : m_app(app), m_shell(shell), m_settings(settings)
{
    setWindowTitle(ToQString(APP_CAPTION));
    setWindowIcon(CQtAppIcon::Create());
    setAcceptDrops(true);

    m_pView = new CNesView(this);
    setCentralWidget(m_pView);
    setFocusProxy(m_pView);
    const StatusSink status = [this](std::string_view text) { ShowStatus(ToQString(text)); };
    m_pInput = new CDesktopInput(app, keys, *this, shell, status, settings);
    m_pRecording = new CRecordingSession(app, *m_pInput, shell, status, this);
    m_pEmulation = new CEmulationCommands(app, shell, *m_pRecording, status, this);
    connect(m_pRecording, &CRecordingSession::RecordingChanged, this, &CMainFrame::UpdateEmulationItems);
    connect(m_pEmulation, &CEmulationCommands::ModeChanged, this, [this] {
        UpdateSound();
        UpdateEmulationItems();
    });
    connect(m_pInput->KeyFilter(), &CQtKeyFilter::LockKeysChanged, this, &CMainFrame::ShowLockKeys);
    connect(m_pInput->KeyFilter(), &CQtKeyFilter::FastForwardHeld, m_pEmulation, &CEmulationCommands::SetFastForward);
    connect(m_pInput->KeyFilter(), &CQtKeyFilter::RewindHeld, m_pEmulation, &CEmulationCommands::SetRewinding);
    connect(m_pInput, &CDesktopInput::RewindKeyChanged, this, &CMainFrame::UpdateRewindItem);
    m_app.Timeline().SetRewindEnabled(m_settings.RewindOn());
    m_app.Timeline().SetRunAhead(m_settings.RunAhead());
    CreateMenus();
    CreateStatusBar();
    m_frameRateTimer.setInterval(FRAME_RATE_PERIOD_MS);
    connect(&m_frameRateTimer, &QTimer::timeout, this, &CMainFrame::ShowFrameRate);
    SetFrameRateShown(m_settings.FrameRateShown());
    resize(VIEW_WIDTH, VIEW_HEIGHT + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

    RestoreWindowRect();
    m_pView->SetIntegerScaling(m_settings.IntegerScaling());
    m_pView->SetPixelAspect(m_settings.PixelAspect());
    if (!m_settings.IsWritable()) {
        ShowStatus(QStringLiteral("The settings come from a newer version of velocanth: changes are not saved"));
    }
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        m_pEmulation->HoldWhileOpen(*menu);
    }
    m_app.SetEvents(this);
}

CMainFrame::~CMainFrame()
{
    m_app.SetEvents(nullptr);
    // Before the input it latches goes.
    m_pRecording->Stop();
}

void CMainFrame::RestoreWindowRect()
{
    const std::optional<QRect> rect = m_settings.WindowRect();
    if (!rect) {
        return;
    }
    // Where no screen shows the rectangle any more, the window keeps its size only.
    if (QGuiApplication::screenAt(rect->center())) {
        setGeometry(*rect);
    } else {
        resize(rect->size());
    }
}

void CMainFrame::SaveWindowRect()
{
    // Sizing the window to the screen in full screen may have reached its normal geometry too.
    m_settings.SetWindowRect(m_bShownFullScreen ? m_rcBeforeFullScreen : normalGeometry());
}

QAction* CMainFrame::NewCommand(const QString& text, int id, const QString& prompt, std::function<void()> handler)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setStatusTip(prompt);
    if (handler) {
        connect(action, &QAction::triggered, this, std::move(handler));
    } else {
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return action;
}

QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, int id, const QString& prompt,
                                std::function<void()> handler)
{
    QAction* action = NewCommand(text, id, prompt, std::move(handler));
    if (menu) {
        menu->addAction(action);
    } else {
        addAction(action);
    }
    return action;
}

void CMainFrame::CreateMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    AddCommand(fileMenu, QStringLiteral("&Open"), ID_FILE_OPEN, QStringLiteral("Open ROM File"));
    QAction* exitItem = AddCommand(fileMenu, QStringLiteral("E&xit"), ID_APP_EXIT,
                                   QStringLiteral("Quit the application; prompts to save documents"));
    m_pRecentFiles = new CRecentFiles(*fileMenu, *exitItem, ID_FILE_MRU_FILE1, m_settings, m_shell,
                                      [this](const QString& file) { OpenRom(file); });

    // The Edit commands have no handler: their items are disabled and their keys do nothing.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    QAction* undo = AddCommand(edit, QStringLiteral("&Undo\tCtrl+Z"), ID_EDIT_UNDO,
                               QStringLiteral("Undo the last action"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    edit->addSeparator();
    QAction* cut = AddCommand(edit, QStringLiteral("Cu&t\tCtrl+X"), ID_EDIT_CUT,
                              QStringLiteral("Cut the selection and put it on the Clipboard"));
    cut->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    QAction* copy = AddCommand(edit, QStringLiteral("&Copy\tCtrl+C"), ID_EDIT_COPY,
                               QStringLiteral("Copy the selection and put it on the Clipboard"));
    copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    QAction* paste = AddCommand(edit, QStringLiteral("&Paste\tCtrl+V"), ID_EDIT_PASTE,
                                QStringLiteral("Insert Clipboard contents"));
    paste->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    for (QAction* action : {undo, cut, copy, paste}) {
        action->setEnabled(false);
    }

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    m_pViewMenu = view;
    QAction* statusBarItem = AddCommand(view, QStringLiteral("&Status Bar"), ID_VIEW_STATUS_BAR,
                                        QStringLiteral("Show or hide the status bar"));
    statusBarItem->setCheckable(true);
    statusBarItem->setChecked(true);
    QAction* frameRate = AddCommand(view, QStringLiteral("Show &Frame Rate"), ID_VIEW_FRAME_RATE,
                                    QStringLiteral("Show the measured frames per second"), [this] {
                                        const bool shown = CommandAction(ID_VIEW_FRAME_RATE)->isChecked();
                                        m_settings.SetFrameRateShown(shown);
                                        SetFrameRateShown(shown);
                                    });
    frameRate->setCheckable(true);
    frameRate->setChecked(m_settings.FrameRateShown());
    AddScalingItems(view);
    view->addSeparator();
    AddCommand(view, QStringLiteral("&Input Settings..."), ID_VIEW_INPUT_SETTINGS,
               QStringLiteral("Choose the keys and controller buttons of both joypads"),
               [this] { m_pInput->ShowInputSettings(); });

    CreateEmulationMenu();

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddCommand(help, QStringLiteral("&About velocanth..."), ID_APP_ABOUT,
               QStringLiteral("Display program information, version number and copyright"));

    // Alt+Enter belongs to the frame, not to a menu, so it works in full screen too.
    QAction* toggle = AddCommand(nullptr, QString(), ID_TOGGLE_FULLSCREEN, QString());
    toggle->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
}

void CMainFrame::CreateStatusBar()
{
    m_pMessagePane = new QLabel(QStringLiteral("Ready"));
    statusBar()->addWidget(m_pMessagePane, 1);
    m_pFrameRateField = AddStatusField();
    m_pMachineField = AddStatusField();
    m_pBoardField = AddStatusField();
    m_pBoardField->hide();
    ShowMachine();
    const char* const texts[] = {"CAP", "NUM", "SCRL"};
    for (size_t i = 0; i < m_indicators.size(); ++i) {
        QLabel* label = AddStatusField();
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromLatin1(texts[i])) + 12);
        label->setProperty("indicator", QString::fromLatin1(texts[i]));
        m_indicators[i] = label;
    }
}

QLabel* CMainFrame::AddStatusField()
{
    auto* label = new QLabel;
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addPermanentWidget(label);
    return label;
}

void CMainFrame::ShowMachine()
{
    m_pMachineField->setText(m_app.Machine() == MachineKind::Accurate ? QStringLiteral("Accurate")
                                                                      : QStringLiteral("Classic"));
}

void CMainFrame::SetFrameRateShown(bool shown)
{
    m_pFrameRateField->clear();
    m_pFrameRateField->setVisible(shown);
    if (shown) {
        m_frameRate.Restart(CFrameRateMeter::Clock::now());
        m_frameRateTimer.start();
    } else {
        m_frameRateTimer.stop();
    }
    m_pView->SetCornerText(QString());
}

void CMainFrame::ShowFrameRate()
{
    const double rate = m_frameRate.Take(CFrameRateMeter::Clock::now());
    const QString text = m_app.IsRunning() ? QStringLiteral("%1 fps").arg(rate, 0, 'f', 1) : QString();
    m_pFrameRateField->setText(text);
    // In full screen the status bar is hidden: the rate goes over the picture.
    m_pView->SetCornerText(m_bShownFullScreen ? text : QString());
}

void CMainFrame::ShowLockKeys(bool caps, bool num, bool scroll)
{
    const bool states[] = {caps, num, scroll};
    for (size_t i = 0; i < m_indicators.size(); ++i) {
        m_indicators[i]->setText(states[i] ? m_indicators[i]->property("indicator").toString() : QString());
    }
}

QAction* CMainFrame::CommandAction(int id) const
{
    for (QAction* action : findChildren<QAction*>()) {
        if (action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

void CMainFrame::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_OPEN:
        OpenChosenRom();
        break;
    case ID_APP_EXIT:
        close();
        break;
    case ID_APP_ABOUT:
        ShowAboutBox();
        break;
    case ID_TOGGLE_FULLSCREEN:
        m_app.OnToggleFullScreen();
        break;
    case ID_VIEW_STATUS_BAR:
        ToggleStatusBar();
        break;
    case ID_EDIT_UNDO:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
        // No handler: their items are disabled and their keys do nothing.
        break;
    default:
        // The commands added since connect their actions directly.
        if (QAction* action = CommandAction(id)) {
            action->trigger();
        }
        break;
    }
}

void CMainFrame::ToggleStatusBar()
{
    m_bStatusBarShown = !m_bStatusBarShown;
    ShowStatusBar(m_bStatusBarShown && !m_bShownFullScreen);
    CommandAction(ID_VIEW_STATUS_BAR)->setChecked(m_bStatusBarShown);
}

void CMainFrame::ShowAboutBox()
{
    CAboutBox box(this);
    box.exec();
}

void CMainFrame::ShowStatus(const QString& text)
{
    // The message hides the message pane, which would have said so.
    const bool paused = m_pEmulation && m_pEmulation->IsPaused();
    statusBar()->showMessage(paused ? QStringLiteral("Paused. ") + text : text, STATUS_MESSAGE_MS);
}

void CMainFrame::ShowStatusBar(bool shown)
{
    statusBar()->setVisible(shown);
    // A message that came while the bar was hidden left the message pane showing under it:
    // shown again, the message hides the pane.
    const QString message = statusBar()->currentMessage();
    if (shown && !message.isEmpty()) {
        statusBar()->clearMessage();
        statusBar()->showMessage(message, message == m_strLastingMessage ? 0 : STATUS_MESSAGE_MS);
    }
}

void CMainFrame::OnStopped(uint8_t opcode, uint16_t pc)
{
    // It stays until the next message: in full screen the status bar shows only once the
    // window is back.
    m_strLastingMessage = QStringLiteral("Stopped: undefined opcode $%1 at $%2").arg(Hex(opcode, 2), Hex(pc, 4));
    statusBar()->showMessage(m_strLastingMessage);
}

void CMainFrame::OnUnsupportedMapper()
{
    // The message box has been shown; the program ends there, as it always has.
    std::exit(CNesApp::EXIT_UNSUPPORTED_MAPPER);
}

void CMainFrame::OnScreenshotSaved(const char* file)
{
    ShowStatus(QStringLiteral("Screenshot saved in ") + QDir::current().absoluteFilePath(QFile::decodeName(file)));
}

void CMainFrame::OnCartridgeNotice(const std::string& text)
{
    m_strCartridgeNotice = ToQString(text);
}

void CMainFrame::OnSaveRamNotWritten(const std::string& error)
{
    ShowStatus(QString::fromStdString(error) + QStringLiteral(" (the save is kept, and written at the next try)"));
}

void CMainFrame::AttachAudio(CSdlAudioOutput* audio, bool muted)
{
    m_pAudio = audio;
    m_pViewMenu->addSeparator();
    m_pSoundItem = m_pViewMenu->addAction(QStringLiteral("S&ound"));
    m_pSoundItem->setStatusTip(QStringLiteral("Play the game's sound"));
    m_pSoundItem->setCheckable(true);
    m_pSoundItem->setEnabled(audio != nullptr);
    m_pSoundItem->setChecked(audio != nullptr && m_settings.SoundOn() && !muted);
    connect(m_pSoundItem, &QAction::toggled, this, [this](bool on) {
        m_settings.SetSoundOn(on);
        UpdateSound();
    });
    UpdateSound();
}

void CMainFrame::UpdateSound()
{
    if (!m_pAudio) {
        return;
    }
    // Fast-forward is silent: its sound would come far faster than the device plays it. Rewind
    // is silent too.
    const bool wanted = m_pSoundItem->isChecked() && !m_shell.IsFastForward() && !m_pEmulation->IsRewinding();
    if (wanted && !m_pAudio->IsOpen() && !OpenAudio()) {
        return;
    }
    m_pAudio->SetMuted(!wanted);
}

bool CMainFrame::OpenAudio()
{
    if (m_pAudio->OpenOrTell()) {
        return true;
    }
    // The setting stays as the user left it: the next start may find a device.
    const QSignalBlocker blocker(m_pSoundItem);
    m_pSoundItem->setChecked(false);
    m_pSoundItem->setEnabled(false);
    m_pAudio = nullptr;
    return false;
}

void CMainFrame::AttachDisplay(CQtDisplayDevice& display)
{
    display.SetPresentedHandler([this](const CSurface& primary, bool shown) {
        m_frameRate.CountFrame();
        m_pInput->EndFrame();
        m_pRecording->OnFrame();
        if (shown) {
            m_pView->ShowFrame(primary);
        }
    });
    display.SetModeHandler([this](bool fullScreen) { RequestFullScreen(fullScreen); });
}

void CMainFrame::AfterEvents()
{
    m_pInput->PollGamepads();
}

void CMainFrame::RequestFullScreen(bool fullScreen)
{
    m_bFullScreen = fullScreen;
}

void CMainFrame::ApplyDisplayMode()
{
    // The mode given last, not the window's state: without a window manager to confirm it, Qt
    // soon reads a full-screen window as a normal one of the screen's size.
    if (m_bFullScreen == m_bShownFullScreen) {
        return;
    }
    m_bShownFullScreen = m_bFullScreen;
    menuBar()->setVisible(!m_bFullScreen);
    ShowStatusBar(!m_bFullScreen && m_bStatusBarShown);
    m_pView->SetCornerText(m_bFullScreen ? m_pFrameRateField->text() : QString());
    m_pView->SetKeepAspect(m_bFullScreen);
    if (m_bFullScreen) {
        m_rcBeforeFullScreen = normalGeometry();
        showFullScreen();
        // Without a window manager to honour the full-screen state the window is sized to
        // the screen itself.
        setGeometry(screen()->geometry());
    } else {
        showNormal();
    }
    m_pView->setFocus();
}

QRect CMainFrame::WindowRect()
{
    if (m_bShownFullScreen) {
        return m_rcBeforeFullScreen.marginsAdded(m_frameMargins);
    }
    // The decorations are measured while the window has them, for SetWindowRect.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    m_frameMargins = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    return outer;
}

void CMainFrame::SetWindowRect(const QRect& rect)
{
    ApplyDisplayMode();
    setGeometry(rect.marginsRemoved(m_frameMargins));
    show();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    event->accept();
    m_shell.DestroyMainWindow();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedRom(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QString file = DroppedRom(event->mimeData());
    if (file.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    OpenRom(file);
}

bool CMainFrame::OpenRom(const QString& file)
{
    // A recording belongs to one cartridge: opening one ends it.
    m_pRecording->Stop();
    const std::string path = QFile::encodeName(file).toStdString();
    m_strCartridgeNotice.clear();
    if (!(CArchiveReader::IsArchivePath(path) ? OpenArchive(path) : m_app.PowerOn(path))) {
        return false;
    }
    m_pBoardField->setText(m_strCartridgeNotice);
    m_pBoardField->setVisible(!m_strCartridgeNotice.isEmpty());
    ShowMachine();
    m_pRecentFiles->Add(file);
    m_pEmulation->OnPoweredOn();
    return true;
}

void CMainFrame::OpenChosenRom()
{
    // Even a cancelled chooser ends a recording, as opening does.
    m_pRecording->Stop();
    std::string path;
    if (m_shell.ChooseRomFile(path)) {
        OpenRom(QFile::decodeName(path.c_str()));
    }
}

bool CMainFrame::OpenArchive(const std::string& path)
{
    CArchiveReader reader;
    std::string error;
    std::vector<uint8_t> image;
    size_t index = 0;
    if (!reader.Open(path, error)) {
        m_shell.ShowMessage("Cannot open " + path + ": " + error);
        return false;
    }
    // The first image, or the one the player chooses when there are several.
    if (reader.Images().size() > 1 && !m_shell.ChooseArchiveImage(reader.Images(), index)) {
        return false;
    }
    if (!reader.Read(index, image, error)) {
        m_shell.ShowMessage("Cannot open " + path + ": " + error);
        return false;
    }
    return m_app.PowerOnImage(image, path, reader.Images()[index]);
}

void CMainFrame::AddScalingItems(QMenu* view)
{
    view->addSeparator();
    QAction* integer = AddCommand(view, QStringLiteral("&Integer Scaling"), ID_VIEW_INTEGER_SCALING,
                                  QStringLiteral("Scale the picture by whole numbers only"),
                                  [this] { SetIntegerScaling(CommandAction(ID_VIEW_INTEGER_SCALING)->isChecked()); });
    integer->setCheckable(true);
    integer->setChecked(m_settings.IntegerScaling());
    QAction* aspect = AddCommand(view, QStringLiteral("&8:7 Pixel Aspect"), ID_VIEW_PIXEL_ASPECT,
                                 QStringLiteral("Show pixels 8/7 as wide as high, as a television did"),
                                 [this] { SetPixelAspect(CommandAction(ID_VIEW_PIXEL_ASPECT)->isChecked()); });
    aspect->setCheckable(true);
    aspect->setChecked(m_settings.PixelAspect());
}

void CMainFrame::SetIntegerScaling(bool on)
{
    m_settings.SetIntegerScaling(on);
    m_pView->SetIntegerScaling(on);
}

void CMainFrame::SetPixelAspect(bool on)
{
    m_settings.SetPixelAspect(on);
    m_pView->SetPixelAspect(on);
}

void CMainFrame::CreateEmulationMenu()
{
    QMenu* emulation = menuBar()->addMenu(QStringLiteral("E&mulation"));
    QAction* pause = AddCommand(emulation, QStringLiteral("&Pause\tPause"), ID_EMULATION_PAUSE,
                                QStringLiteral("Hold the game still, or let it run on"),
                                [this] { m_pEmulation->TogglePause(); });
    pause->setCheckable(true);
    pause->setShortcut(QKeySequence(Qt::Key_Pause));
    AddCommand(emulation, QStringLiteral("&Reset"), ID_EMULATION_RESET,
               QStringLiteral("Press the console's Reset button"), [this] { m_pEmulation->Reset(); });
    emulation->addMenu(CreateMachineMenu(emulation));
    emulation->addSeparator();
    QAction* save = AddCommand(emulation, QStringLiteral("&Save State\tF5"), ID_EMULATION_SAVE_STATE,
                               QStringLiteral("Save the game's state in the current slot"),
                               [this] { m_pEmulation->SaveState(); });
    save->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* load = AddCommand(emulation, QStringLiteral("&Load State\tF7"), ID_EMULATION_LOAD_STATE,
                               QStringLiteral("Load the game's state from the current slot"),
                               [this] { m_pEmulation->LoadState(); });
    load->setShortcut(QKeySequence(Qt::Key_F7));
    // The menu bar is hidden in full screen, and so would be the shortcuts of its menus.
    addActions({pause, save, load});
    emulation->addMenu(CreateSlotMenu(emulation));
    emulation->addSeparator();
    // Tab is held rather than pressed: the key filter reports it, so it is no shortcut.
    AddCommand(emulation, QStringLiteral("&Fast-Forward\tTab"), ID_EMULATION_FAST_FORWARD,
               QStringLiteral("Run the game as fast as it goes; hold Tab for as long as wanted"),
               [this] { m_pEmulation->SetFastForward(!m_pEmulation->IsFastForward()); })
        ->setCheckable(true);
    AddRewindItems(emulation);
    emulation->addMenu(CreateRunAheadMenu(emulation));
    emulation->addSeparator();
    AddCommand(emulation, QStringLiteral("Record &Input..."), ID_EMULATION_RECORD,
               QStringLiteral("Record the joypad as an input script for velocanth-headless"),
               [this] { m_pRecording->Start(); });
    AddCommand(emulation, QStringLiteral("S&top Recording"), ID_EMULATION_STOP_RECORDING,
               QStringLiteral("Stop recording and write the input script"), [this] { m_pRecording->Stop(); })
        ->setEnabled(false);
}

QMenu* CMainFrame::CreateSlotMenu(QMenu* parent)
{
    auto* slotMenu = new QMenu(QStringLiteral("S&lot"), parent);
    auto* group = new QActionGroup(slotMenu);
    for (int slot = 1; slot <= CEmulationCommands::STATE_SLOTS; ++slot) {
        QAction* item = AddCommand(slotMenu, QStringLiteral("Slot &%1").arg(slot), ID_EMULATION_SLOT_1 + slot - 1,
                                   QStringLiteral("Save and load states in slot %1").arg(slot),
                                   [this, slot] { m_pEmulation->SelectStateSlot(slot); });
        item->setCheckable(true);
        item->setChecked(slot == m_pEmulation->StateSlot());
        group->addAction(item);
    }
    return slotMenu;
}

QMenu* CMainFrame::CreateMachineMenu(QMenu* parent)
{
    struct Item {
        MachineKind kind;
        const char* text;
        int id;
        const char* prompt;
    };
    static constexpr Item ITEMS[] = {
        {MachineKind::Classic, "&Classic", ID_EMULATION_MACHINE_CLASSIC, "Run games on the classic machine"},
        {MachineKind::Accurate, "&Accurate", ID_EMULATION_MACHINE_ACCURATE,
         "Run games on the console as its hardware documentation describes it"},
    };
    auto* machineMenu = new QMenu(QStringLiteral("&Machine"), parent);
    auto* group = new QActionGroup(machineMenu);
    for (const Item& item : ITEMS) {
        QAction* action = AddCommand(machineMenu, QString::fromLatin1(item.text), item.id,
                                     QString::fromLatin1(item.prompt), [this, kind = item.kind] { ChooseMachine(kind); });
        action->setCheckable(true);
        action->setChecked(m_app.Machine() == item.kind);
        group->addAction(action);
    }
    return machineMenu;
}

void CMainFrame::AddRewindItems(QMenu* emulation)
{
    // The rewind key is held rather than pressed: the key filter reports it, so it is no shortcut.
    AddCommand(emulation, QString(), ID_EMULATION_REWIND,
               QStringLiteral("Play the game backwards; hold the rewind key for as long as wanted"),
               [this] { m_pEmulation->SetRewinding(!m_pEmulation->IsRewinding()); })
        ->setCheckable(true);
    QAction* enabled = AddCommand(emulation, QStringLiteral("Rewind &Enabled"), ID_EMULATION_REWIND_ENABLED,
                                  QStringLiteral("Keep the last minute of play, so that it can be rewound"),
                                  [this] {
                                      const bool on = CommandAction(ID_EMULATION_REWIND_ENABLED)->isChecked();
                                      m_settings.SetRewindOn(on);
                                      if (!on) {
                                          m_pEmulation->SetRewinding(false);
                                      }
                                      m_app.Timeline().SetRewindEnabled(on);
                                      UpdateEmulationItems();
                                  });
    enabled->setCheckable(true);
    enabled->setChecked(m_app.Timeline().IsRewindEnabled());
    UpdateRewindItem();
}

void CMainFrame::UpdateRewindItem()
{
    const uint8_t key = m_settings.RewindKey();
    QString text = QStringLiteral("Re&wind");
    if (key != 0) {
        text += QLatin1Char('\t') + KeyName(key);
    }
    CommandAction(ID_EMULATION_REWIND)->setText(text);
}

QMenu* CMainFrame::CreateRunAheadMenu(QMenu* parent)
{
    static constexpr const char* TEXTS[] = {"&Off", "&1 Frame", "&2 Frames"};
    static constexpr const char* PROMPTS[] = {"Show the game's own frames",
                                              "Show the picture one frame ahead, for less input lag",
                                              "Show the picture two frames ahead, for less input lag"};
    static_assert(std::size(TEXTS) == CTimeline::MAX_RUN_AHEAD + 1 && std::size(PROMPTS) == std::size(TEXTS));
    auto* menu = new QMenu(QStringLiteral("Run-&Ahead"), parent);
    auto* group = new QActionGroup(menu);
    for (int frames = 0; frames <= CTimeline::MAX_RUN_AHEAD; ++frames) {
        QAction* action = AddCommand(menu, QString::fromLatin1(TEXTS[frames]), ID_EMULATION_RUN_AHEAD_OFF + frames,
                                     QString::fromLatin1(PROMPTS[frames]), [this, frames] {
                                         m_settings.SetRunAhead(frames);
                                         m_app.Timeline().SetRunAhead(frames);
                                     });
        action->setCheckable(true);
        action->setChecked(m_app.Timeline().RunAhead() == frames);
        group->addAction(action);
    }
    return menu;
}

void CMainFrame::ChooseMachine(MachineKind kind)
{
    m_settings.SetMachine(kind);
    const bool change = m_app.Machine() != kind;
    m_app.SetMachine(kind);
    ShowMachine();
    const std::string name(MachineName(kind));
    if (!change || !m_app.HasCartridge()) {
        ShowStatus(ToQString("Machine: " + name));
        return;
    }
    if (OpenRom(QFile::decodeName(m_app.RomPath().c_str()))) {
        ShowStatus(ToQString("Machine: " + name + "; the cartridge was powered on again"));
    }
}

void CMainFrame::UpdateEmulationItems()
{
    const bool recording = m_pRecording->IsRecording();
    CommandAction(ID_EMULATION_PAUSE)->setChecked(m_pEmulation->IsPaused());
    CommandAction(ID_EMULATION_FAST_FORWARD)->setChecked(m_pEmulation->IsFastForward());
    CommandAction(ID_EMULATION_REWIND)->setChecked(m_pEmulation->IsRewinding());
    CommandAction(ID_EMULATION_RECORD)->setEnabled(!recording);
    CommandAction(ID_EMULATION_STOP_RECORDING)->setEnabled(recording);
    QString text = QStringLiteral("Ready");
    if (m_pEmulation->IsPaused()) {
        text = QStringLiteral("Paused");
    } else if (m_pEmulation->IsRewinding()) {
        text = QStringLiteral("Rewinding");
    } else if (m_pEmulation->IsFastForward()) {
        text = QStringLiteral("Fast-forward");
    } else if (recording) {
        text = QStringLiteral("Recording");
    }
    m_pMessagePane->setText(text);
}
