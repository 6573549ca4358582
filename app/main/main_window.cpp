#include "main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>

#include <ormcs/ormcs.h>

#include "actuator_panel.h"
#include "core/status_messages.h"
#include "lang_text.h"
#include "notice_line.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "program_icon.h"
#include "settings/main_setting.h"
#include "tab_pages.h"

namespace rigwin {

using settings::LangId;

namespace {

QString Q(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

FieldBusFaults QueryFieldBusFaults(int comType) {
    FieldBusFaults f;
    if (comType == kComTypeEtherCat) {
        f.ecatEmergency = ormcsIsEMGECat() != 0;
        f.ecatAlarm = ormcsIsAlarmECat() != 0;
        if (f.ecatAlarm) {
            f.ecatAlarmSlave = ormcsGetAlarmSlaveNoECat();
            f.ecatAlarmNumber = ormcsGetAlarmNoECat();
        }
    } else if (comType == kComTypeMotionnet) {
        f.mnetEmergency = ormcsIsEMGMNet() != 0;
    }
    return f;
}

}  // namespace

MainWindow::MainWindow(core::ControlProgram& program, WindowOptions options)
    : program_(program),
      options_(std::move(options)),
      dialogs_(options_.dialogs != nullptr ? *options_.dialogs : fallbackDialogs_),
      actions_(options_.actions != nullptr ? *options_.actions : fallbackActions_),
      notices_(options_.notices != nullptr ? *options_.notices : fallbackNotices_),
      posts_(options_.statusRestMs,
             [](std::uint32_t msg) { return msg == core::WM_RIG_STEP_STATE; }) {
    if (!options_.clock)
        options_.clock = [] { return platform::NowMs(); };
    setObjectName(QStringLiteral("dlg102"));
    setWindowIcon(ProgramIcon());
    BuildForm();
    // Posts arrive from any thread and are kept in order; a queued call takes them on the UI
    // thread, so the sender never waits for the window, and every post is taken.
    posts_.SetWake([this] {
        QMetaObject::invokeMethod(
            this, [this] { TakePosts(); }, Qt::QueuedConnection);
    });
    postRest_.setSingleShot(true);
    connect(&postRest_, &QTimer::timeout, this, [this] {
        if (posts_.EndRest())
            TakePosts();
    });
    target_ = platform::RegisterTarget([this](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
        posts_.Push({m, w, l});
        return true;
    });
    // Notices come in bursts (a stop, its return, a refused request): one queued call takes
    // all that arrived until it runs.
    notices_.SetWake([this] {
        QMetaObject::invokeMethod(
            this, [this] { TakeNotices(); }, Qt::QueuedConnection);
    });
}

MainWindow::~MainWindow() {
    notices_.SetWake({});
    platform::UnregisterTarget(target_);
    posts_.SetWake({});
    Shutdown();
}

void MainWindow::BuildForm() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    mainLine_ = new QLabel(central);
    mainLine_->setObjectName(QStringLiteral("idc1009"));
    mainLine_->setAlignment(Qt::AlignCenter);
    QFont big = mainLine_->font();
    // The line is meant to read as bold: 1.2 times a regular weight would still draw as
    // regular with most fonts here, so the bold weight is asked for directly.
    big.setWeight(QFont::Bold);
    big.setPointSizeF(big.pointSizeF() * 2);
    mainLine_->setFont(big);
    mainLine_->setMinimumHeight(QFontMetrics(big).height() + 8);
    mainLine_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(mainLine_);

    // The emergency stop is always in sight, above everything that can scroll or change tab.
    // The button spans two rows: its line takes the width beside it (two lines at most, also
    // in a narrow window), with Park and the test move below the line.
    auto* stopRow = new QGridLayout;
    stopButton_ = new QPushButton(central);
    stopButton_->setObjectName(QStringLiteral("rigEmergencyStop"));
    QFont stopFont = stopButton_->font();
    stopFont.setWeight(QFont::Bold);
    stopButton_->setFont(stopFont);
    stopButton_->setMinimumHeight(QFontMetrics(stopFont).height() * 3);
    stopButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The button does what it shows: a click meant to stop never releases a stop engaged
    // meanwhile (key, socket).
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        stopButtonResumes_ ? program_.emergencyStop().Release("window")
                           : program_.emergencyStop().Engage("window");
    });
    stopLine_ = new QLabel(central);
    stopLine_->setObjectName(QStringLiteral("rigEmergencyStopLine"));
    stopLine_->setWordWrap(true);
    // Two lines kept free, so the window does not jump when the text changes.
    stopLine_->setMinimumHeight(2 * stopLine_->fontMetrics().lineSpacing());
    stopRow->addWidget(stopButton_, 0, 0, 2, 1);
    stopRow->addWidget(stopLine_, 0, 1);
    // Beside the stop: park, and a test move of one axis (its number in the box), each a hold
    // that the stop ends and RESUME releases.
    auto* holdRow = new QHBoxLayout;
    auto* park = new QPushButton(QStringLiteral("Park"), central);
    park->setObjectName(QStringLiteral("rigPark"));
    connect(park, &QPushButton::clicked, this, [this] { program_.emergencyStop().Park("window"); });
    auto* testMove = new QPushButton(QStringLiteral("Test move"), central);
    testMove->setObjectName(QStringLiteral("rigTestMove"));
    testMoveAxis_ = new QSpinBox(central);
    testMoveAxis_->setObjectName(QStringLiteral("rigTestMoveAxis"));
    testMoveAxis_->setRange(1, core::kTestMoveAxes);
    testMoveAxis_->setPrefix(QStringLiteral("axis "));
    connect(testMove, &QPushButton::clicked, this,
            [this] { program_.RequestTestMove(testMoveAxis_->value(), "window"); });
    holdRow->addWidget(park);
    holdRow->addWidget(testMove);
    holdRow->addWidget(testMoveAxis_);
    holdRow->addStretch(1);
    stopRow->addLayout(holdRow, 1, 1);
    stopRow->setColumnStretch(1, 1);
    layout->addLayout(stopRow);

    // The latest notice of the program, under the stop and in sight on every tab.
    noticeLine_ = new NoticeLine(central);
    layout->addWidget(noticeLine_);

    // The live actuator view, also in sight on every tab while the rig runs.
    actuatorPanel_ = new ActuatorPanel(program_.operation().actuatorView(), central);
    layout->addWidget(actuatorPanel_);

    auto* group = new QGroupBox(central);
    group->setObjectName(QStringLiteral("idc1156"));
    auto* grid = new QGridLayout(group);
    auto* gameLabel = new QLabel(group);
    gameLabel->setObjectName(QStringLiteral("idc1157"));
    games_ = new QComboBox(group);
    games_->setObjectName(QStringLiteral("idc1014"));
    games_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    games_->setMinimumContentsLength(24);
    auto* gameMotion = new QPushButton(group);
    gameMotion->setObjectName(QStringLiteral("idc1013"));
    auto* softSet = new QPushButton(group);
    softSet->setObjectName(QStringLiteral("idc1015"));
    useUserMotion_ = new QCheckBox(group);
    useUserMotion_->setObjectName(QStringLiteral("idc1064"));
    auto* motionLabel = new QLabel(group);
    motionLabel->setObjectName(QStringLiteral("idc1158"));
    userMotions_ = new QComboBox(group);
    userMotions_->setObjectName(QStringLiteral("idc1020"));
    userMotions_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    userMotions_->setMinimumContentsLength(24);
    auto* userMotion = new QPushButton(group);
    userMotion->setObjectName(QStringLiteral("idc1019"));
    auto* edit = new QPushButton(group);
    edit->setObjectName(QStringLiteral("idc1021"));
    messageArea_ = new QLabel(group);
    messageArea_->setObjectName(QStringLiteral("idc1065"));
    grid->addWidget(gameLabel, 0, 0);
    grid->addWidget(games_, 0, 1);
    grid->addWidget(gameMotion, 0, 2);
    grid->addWidget(softSet, 0, 3);
    grid->addWidget(useUserMotion_, 1, 0, 1, 4);
    grid->addWidget(motionLabel, 2, 0);
    grid->addWidget(userMotions_, 2, 1);
    grid->addWidget(userMotion, 2, 2);
    grid->addWidget(edit, 2, 3);
    grid->addWidget(messageArea_, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);

    auto* pluginRow = new QHBoxLayout;
    auto* plugin = new QPushButton(central);
    plugin->setObjectName(QStringLiteral("idc1035"));
    pluginRow->addStretch(1);
    pluginRow->addWidget(plugin);
    layout->addLayout(pluginRow);

    tabs_ = new QTabWidget(central);
    tabs_->setObjectName(QStringLiteral("idc1027"));
    statusPage_ = new StatusPage(tabs_);
    supportPage_ = new SupportPage(tabs_);
    addonPage_ = new AddonPage(tabs_);
    settingPage_ = new SettingPage(tabs_, [this](unsigned message) { Post(message); });
    tabs_->addTab(statusPage_, QString());
    tabs_->addTab(supportPage_, QString());
    tabs_->addTab(addonPage_, QString());
    tabs_->addTab(settingPage_, QString());
    layout->addWidget(tabs_, 1);
    setCentralWidget(central);

    auto* about = menuBar()->addAction(QString::fromUtf8("バージョン情報(&A)..."));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, [this] { AboutBox(); });

    connect(gameMotion, &QPushButton::clicked, this, [this] { GameMotionSetting(); });
    connect(softSet, &QPushButton::clicked, this, [this] { SoftSetting(); });
    connect(useUserMotion_, &QCheckBox::clicked, this, [this] { UseUserMotionToggled(); });
    // Only a selection the user confirms restarts the run; the window's own selection after a
    // vehicle change does not.
    connect(userMotions_, &QComboBox::activated, this, [this] { program_.RestartSequence(); });
    connect(userMotion, &QPushButton::clicked, this, [this] { UserMotionSetting(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditUserMotions(); });
    connect(plugin, &QPushButton::clicked, this, [this] { Post(core::WM_RIG_PLUGIN_SETUP); });
    resize(560, 705);  // the status rows and the actuator view without scrolling
}

void MainWindow::BuildTray() {
    if (!options_.trayAvailable)
        return;
    tray_ = new QSystemTrayIcon(ProgramIcon(), this);
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("menu131"));
    // The stop first: from the tray it only stops, resuming is the window's.
    trayStop_ = trayMenu_->addAction(QString());
    trayStop_->setObjectName(QStringLiteral("popupTaskStop"));
    connect(trayStop_, &QAction::triggered, this,
            [this] { program_.emergencyStop().Engage("tray"); });
    trayMenu_->addSeparator();
    // Built after the start-up, so the language texts are there.
    const settings::CIniFileLang& lang = program_.language();
    auto* open = trayMenu_->addAction(Text(lang, LangId::POPUP_TASK_OPEN));
    open->setObjectName(QStringLiteral("popupTaskOpen"));
    auto* reconnect = trayMenu_->addAction(Text(lang, LangId::POPUP_TASK_RECONNECT));
    reconnect->setObjectName(QStringLiteral("popupTaskReconnect"));
    trayMenu_->addSeparator();
    auto* close = trayMenu_->addAction(Text(lang, LangId::POPUP_TASK_CLOSE));
    close->setObjectName(QStringLiteral("popupTaskClose"));
    connect(open, &QAction::triggered, this,
            [this] { Post(core::WM_RIG_SHOW, static_cast<std::uintptr_t>(kShowRestore)); });
    connect(reconnect, &QAction::triggered, this, [this] { Post(core::WM_RIG_RECONNECT); });
    connect(close, &QAction::triggered, this, [this] { this->close(); });
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r != QSystemTrayIcon::Trigger)
            return;
        const bool showing = isVisible() && !isMinimized();
        Post(core::WM_RIG_SHOW, static_cast<std::uintptr_t>(TrayLeftClick(showing, startHidden_)));
    });
}

void MainWindow::ApplyTexts() {
    const settings::CIniFileLang& lang = program_.language();
    auto set = [this](const char* name, const QString& text) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(name));
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
    };
    set("idc1156", Text(lang, LangId::DLG_MAIN_IN_MOTION_SET));
    set("idc1157", Text(lang, LangId::DLG_MAIN_IN_SOFT_NAME));
    set("idc1013", Text(lang, LangId::DLG_MAIN_IN_MOTION_SET));
    set("idc1015", Text(lang, LangId::DLG_MAIN_IN_SOFT_SET));
    set("idc1064", Text(lang, LangId::DLG_MAIN_IN_VEHICLE_TYPE_MOTION));
    set("idc1158", Text(lang, LangId::DLG_MAIN_IN_MOTION_NAME));
    set("idc1019", Text(lang, LangId::DLG_MAIN_IN_MOTION_SET));
    set("idc1021", Text(lang, LangId::DLG_MAIN_IN_EDIT));
    set("idc1035", Text(lang, LangId::TAB_SETING_IN_PLUGIN_INST));
    userMotions_->setPlaceholderText(Text(lang, LangId::DLG_MAIN_IN_SELECT));
    tabs_->setTabText(0, Text(lang, LangId::DLG_MAIN_TAB_STATUS));
    tabs_->setTabText(1, Text(lang, LangId::DLG_MAIN_TAB_SUPPORT));
    tabs_->setTabText(2, Text(lang, LangId::DLG_MAIN_TAB_ADDON));
    tabs_->setTabText(3, Text(lang, LangId::DLG_MAIN_TAB_SETTING));
    statusPage_->SetHeaders(lang);
    const core::StatusTexts texts(lang, program_.RunComType());
    for (int r = 0; r < core::kStepCount; ++r)
        statusPage_->SetRowName(r, Q(texts.RowName(r)));
    supportPage_->SetTexts(lang);
    addonPage_->SetHeaders(lang);
    settingPage_->SetTexts(lang);
}

void MainWindow::RefillUserMotions() {
    userMotions_->clear();
    const core::AddonRegistry& registry = program_.registry();
    for (int i = 0; i < registry.UserMotionCount(); ++i) {
        tagUSER_MOTION_DATA entry{};
        if (registry.GetUserMotion(i, entry))
            userMotions_->addItem(Q(platform::FixedView(entry.TITLE)));
    }
    // No item selected: the list shows DLG_MAIN_IN_SELECT.
    userMotions_->setCurrentIndex(-1);
    messageArea_->clear();
}

void MainWindow::FillLists() {
    core::AddonRegistry& registry = program_.registry();
    games_->clear();
    std::vector<AddonRow> rows;
    // Games() is sorted by title, which keeps the list in text order.
    for (const auto& [key, title] : registry.Games()) {
        games_->addItem(Q(title), Q(key));
        core::AddonEntry entry;
        if (!registry.FindAddon(key, entry))
            continue;
        auto text = [](const char16_t* s) {
            return s != nullptr ? QString::fromUtf16(s) : QString();
        };
        rows.push_back({text(entry.GetDLLName ? entry.GetDLLName() : nullptr),
                        text(entry.GetDLLVersion ? entry.GetDLLVersion() : nullptr),
                        text(entry.GetDLLDescription ? entry.GetDLLDescription() : nullptr)});
    }
    games_->setCurrentIndex(games_->count() > 0 ? 0 : -1);
    addonPage_->SetRows(rows);
    RefillUserMotions();
    useUserMotion_->setChecked(registry.GetMainFlags().useUserMotion != 0);
}

void MainWindow::Start() {
    settingsOk_ = program_.Startup(target_);
    BuildTray();
    ApplyTexts();
    OnEmergencyStop(false);  // the stop controls, with the stop key's line known now
    if (settingsOk_)
        FillLists();
    tabs_->setCurrentIndex(0);
    const std::u16string title =
        WindowTitle(options_.version, program_.registry().GetMainFlags().debug != 0);
    setWindowTitle(Q(title));
    if (tray_ != nullptr) {
        tray_->setToolTip(Q(TrayTip(title)));
        tray_->show();
    } else {
        // Without a tray the window is the only way to reach the program.
        ShowWindowCommand(kShowRestore);
    }
}

void MainWindow::Post(std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
    platform::PostMessage(target_, msg, w, l);
}

void MainWindow::TakePosts() {
    for (const PostedMessage& p : posts_.Take(platform::NowMs()))
        inbox_.push_back(p);
    if (posts_.resting() && !postRest_.isActive())
        postRest_.start(static_cast<int>(posts_.restMs()));
    // A command may open a dialog whose event loop takes later posts meanwhile: those join the
    // end of the inbox, and the loop that is still running goes on with the oldest.
    while (!inbox_.empty()) {
        const PostedMessage p = inbox_.front();
        inbox_.pop_front();
        OnMessage(p.msg, p.wparam, p.lparam);
    }
}

void MainWindow::OnMessage(std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
    if (shutDown_)
        return;
    // The updater uses the link alone until it ends; the loop restarts after it by itself.
    if (actions_.HoldsControllerLink() && NeedsControllerLink(msg))
        return;
    switch (msg) {
        case core::WM_RIG_MAIN_STATE:
            OnMainState(static_cast<int>(w));
            break;
        case core::WM_RIG_EMERGENCY_STOP: {
            // Each change posts one message: every stop and release gets its own notice, also
            // when the stop changed again before this message arrived.
            const core::EmergencyStop& stop = program_.emergencyStop();
            notices_.Add(EmergencyStopNotice(w != 0, stop.testMove(), stop.parking()));
            OnEmergencyStop(w != 0);
            break;
        }
        case core::WM_RIG_STEP_STATE:
            // The row and the ticket of its reason text share wParam.
            OnStepState(core::StatusReasons::Row(w), l, program_.reasons().Reason(w));
            break;
        case core::WM_RIG_SUPPORT_MOTION:
            supportPage_->SetStates(SupportRowStates(w, l));
            break;
        case core::WM_RIG_COM_SETTING:
            ComSettingCommand();
            break;
        case core::WM_RIG_RECONNECT:
            program_.RestartSequence();
            break;
        case core::WM_RIG_ACTUATOR_SETTING:
            ActuatorSettingCommand();
            break;
        case core::WM_RIG_MANAGEMENT:
            ormcsShowManagementDlg(target_);
            break;
        case core::WM_RIG_FW_UPDATE:
            FirmwareUpdateCommand();
            break;
        case core::WM_RIG_SHOW:
            ShowWindowCommand(static_cast<int>(w));
            break;
        case core::WM_RIG_VEHICLE:
            OnVehicle();
            break;
        case core::WM_RIG_PLUGIN_SETUP:
            actions_.StartPluginInstaller(this);
            break;
        case core::WM_RIG_HOOK_KEY:
            OnHotKey(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(l));
            break;
        default:
            break;
    }
}

void MainWindow::OnMainState(int state) {
    // Every start and end of a run posts a main state.
    actuatorPanel_->SetRunning(program_.running());
    VehicleInfo game{};
    program_.registry().GetCurrentGame(game);
    const std::u16string_view title = platform::FixedView(game.gameTitle);
    if (!status_.ApplyMain(state, title))
        return;
    const core::StatusTexts texts(program_.language(), program_.RunComType());
    mainLine_->setText(Q(texts.MainText(status_)));
    if (state == core::kMainGameRunning) {
        const int index = games_->findText(Q(title), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            games_->setCurrentIndex(index);
    }
}

QString MainWindow::StepText(int row, std::intptr_t state) const {
    const int comType = program_.RunComType();
    const core::StatusTexts texts(program_.language(), comType);
    const std::u16string text = texts.StateText(row, state);
    if (row == core::kStepConnect && state == core::kStateFailed)
        return Q(ConnectFailedText(comType, text, QueryFieldBusFaults(comType)));
    return Q(text);
}

void MainWindow::OnStepState(int row, std::intptr_t state, const std::string& reason) {
    // Only rows whose state changed are redrawn, so the per-tick OKs do not flicker.
    for (const core::RowChange& c : status_.ApplyStep(row, state, options_.clock(), reason)) {
        statusPage_->SetRowState(c.row, StepText(c.row, c.after), QString::fromStdString(c.reason));
    }
    // Without its settings the program does nothing else: say why where the user looks first.
    if (row == core::kStepSettingRead && state == core::kStateFailed && !reason.empty())
        messageArea_->setText(QString::fromStdString(reason));
}

void MainWindow::ShowWindowCommand(int command) {
    startHidden_ = false;
    switch (command) {
        case kShowHide:
            hide();
            break;
        case kShowMinimize:
            if (tray_ != nullptr)
                hide();
            else
                showMinimized();
            break;
        default:
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
            break;
    }
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Minimised with a tray icon: the window leaves the task bar and lives in the tray.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && tray_ != nullptr)
        Post(core::WM_RIG_SHOW, static_cast<std::uintptr_t>(kShowHide));
}

void MainWindow::OnHotKey(std::uint32_t key, std::uint32_t flags) {
    switch (hotKeys_.OnKey(key, flags, options_.clock())) {
        case core::HotKeyCommand::kManagement:
            ormcsShowManagementDlg(target_);
            break;
        case core::HotKeyCommand::kReconnect:
            program_.RestartSequence();
            break;
        case core::HotKeyCommand::kTogglePause:
            if (program_.SetPaused(!program_.paused()))
                actions_.PauseChanged(program_.paused());
            break;
        case core::HotKeyCommand::kNone:
            break;
    }
}

void MainWindow::OnVehicle() {
    const int index = VehicleMotionIndex(program_.registry(), useUserMotion_->isChecked());
    if (index >= 0 && index < userMotions_->count()) {
        userMotions_->setCurrentIndex(index);
        messageArea_->clear();
    } else {
        messageArea_->setText(Text(program_.language(), LangId::DLG_MAIN_IN_USE_DEF_MOTION));
    }
}

void MainWindow::OnEmergencyStop(bool engaged) {
    // The state is read from the stop itself: a message may be late behind a newer change.
    const core::EmergencyStop& stop = program_.emergencyStop();
    engaged = stop.engaged();
    const core::StopControls shown =
        core::StopControlsOf({engaged, stop.parking(), stop.testMove(), stop.testMoveAxis(),
                              program_.stopKeyState(), program_.stopKey()});
    stopButtonResumes_ = shown.resumes;
    stopButton_->setText(QString::fromStdString(shown.button));
    stopButton_->setStyleSheet(shown.resumes ? QStringLiteral("background:#2e7d32;color:white")
                                             : QStringLiteral("background:#c62828;color:white"));
    stopLine_->setText(QString::fromStdString(shown.line));
    if (trayStop_ != nullptr) {
        trayStop_->setEnabled(!shown.resumes);
        trayStop_->setText(QString::fromStdString(shown.tray));
    }
}

void MainWindow::TakeNotices() {
    noticeLine_->Add(notices_.Take());
}

void MainWindow::OnLocalCommand(LocalCommand command, int argument) {
    switch (command) {
        case LocalCommand::kTestMove:
            program_.RequestTestMove(argument, "local socket");
            break;
        case LocalCommand::kStop:
            program_.emergencyStop().Engage("local socket");
            break;
        case LocalCommand::kResume:
            program_.emergencyStop().Release("local socket");
            break;
        case LocalCommand::kPark:
            program_.emergencyStop().Park("local socket");
            break;
        case LocalCommand::kShow:
            Post(core::WM_RIG_SHOW, static_cast<std::uintptr_t>(kShowRestore));
            break;
        case LocalCommand::kManagement:
            Post(core::WM_RIG_MANAGEMENT);
            break;
        case LocalCommand::kNone:
            break;
    }
}

bool MainWindow::ConfirmHardwareDialog() {
    const settings::CIniFileLang& lang = program_.language();
    QMessageBox box(QMessageBox::Warning, Text(lang, LangId::DLG_COMMON_MSG_WARNING),
                    Text(lang, LangId::DLG_COMMON_MSG_WARNING_SET), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("warningBox"));
    QPushButton* ok = box.addButton(Text(lang, LangId::DLG_COMMON_MSG_OK), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("warningOk"));
    box.addButton(Text(lang, LangId::DLG_COMMON_MSG_CANCEL), QMessageBox::RejectRole)
        ->setObjectName(QStringLiteral("warningCancel"));
    box.exec();
    return box.clickedButton() == ok;
}

void MainWindow::GameMotionSetting() {
    const int index = games_->currentIndex();
    if (index < 0)
        return;
    const std::u16string key = games_->itemData(index).toString().toStdU16String();
    // The run keeps its link but moves nothing while the dialog may test moves.
    program_.RunSettingDialog(core::HeldRun::kSuspendMotion,
                              [&] { dialogs_.GameMotion(this, key, games_->itemText(index)); });
}

void MainWindow::SoftSetting() {
    const int index = games_->currentIndex();
    if (index < 0)
        return;
    const std::u16string key = games_->itemData(index).toString().toStdU16String();
    // The run restarts whatever was answered: the game's settings may have changed.
    program_.RunSettingDialog(core::HeldRun::kStopRun,
                              [&] { dialogs_.SoftSetting(this, key, games_->itemText(index)); });
}

void MainWindow::UseUserMotionToggled() {
    program_.StopSequence();
    core::MainFlags flags = program_.registry().GetMainFlags();
    flags.useUserMotion = useUserMotion_->isChecked() ? 1 : 0;
    program_.registry().SetMainFlags(flags);
    program_.RestartSequence();
}

void MainWindow::UserMotionSetting() {
    const int index = userMotions_->currentIndex();
    if (index < 0)
        return;
    program_.RunSettingDialog(core::HeldRun::kSuspendMotion,
                              [&] { dialogs_.UserMotion(this, index); });
}

void MainWindow::EditUserMotions() {
    program_.RunSettingDialog(core::HeldRun::kSuspendMotion, [this] {
        if (dialogs_.UserMotionList(this))
            RefillUserMotions();
    });
}

void MainWindow::ComSettingCommand() {
    // The run restarts whatever was answered, also after Cancel.
    program_.RunSettingDialog(core::HeldRun::kStopRun, [this] {
        if (ConfirmHardwareDialog())
            dialogs_.Communication(this);
    });
}

void MainWindow::ActuatorSettingCommand() {
    program_.RunSettingDialog(core::HeldRun::kSuspendMotion, [this] {
        if (ConfirmHardwareDialog())
            dialogs_.Actuator(this);
    });
}

void MainWindow::FirmwareUpdateCommand() {
    // The updater may outlive a closed window: the core starts no run after shutdown.
    actions_.FirmwareUpdate(this, program_, [this] {
        program_.EndHold(core::DriveHolder::kFirmwareUpdater, core::HeldRun::kStopRun);
    });
}

void MainWindow::AboutBox() {
    QMessageBox box(QMessageBox::Information, Q(AboutCaption()), Q(AboutText(options_.version)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setIconPixmap(ProgramIcon().pixmap(48, 48));
    box.exec();
}

void MainWindow::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    // The check box is written back only when the settings were read: a file that failed to
    // load is left as it is.
    if (settingsOk_) {
        settings::CIniFileMainSetting file;
        if (file.BuildPath(options_.settingsDir) == 1)
            file.SaveUseUserMotion(useUserMotion_->isChecked() ? 1 : 0);
    }
    if (tray_ != nullptr)
        tray_->hide();
    program_.Shutdown();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    Shutdown();
    e->accept();
    if (onClosed_)
        onClosed_();
}

}  // namespace rigwin
