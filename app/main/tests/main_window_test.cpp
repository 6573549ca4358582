// The main window on the offscreen platform over the real core: start-up, tray, status rows,
// the main line, commands and shutdown.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include <QDialog>

#include <string>

#include "core/status_messages.h"
#include "installed_dialogs.h"
#include "settings/hardware_setting_files.h"
#include "window_fixture.h"

namespace rigtest {
namespace {

using namespace core;

// Registration happens during static initialisation, so the Qt environment is in place before any
// test below builds a window; gtest owns the object, and the constant exists only to make the call
// run.
const ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

TEST_F(WindowTest, StartsAsATrayIconWhenTheDesktopHasATrayAndShownWhenItHasNone) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=0\n");
    // With a tray the window starts hidden in it, and the icon's tip carries the title with the
    // version.
    Start(/*tray=*/true);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->startHidden());
    ASSERT_NE(window_->trayIcon(), nullptr);
    EXPECT_EQ(window_->trayIcon()->toolTip(), QStringLiteral("ORMIX Control v.1.2.3"));

    // A left click on the icon shows the window; a second one puts it back into the tray.
    emit window_->trayIcon()->activated(QSystemTrayIcon::Trigger);
    // The show is waited for with PumpUntil, not checked at once, and it is an ASSERT because the
    // second click below only means something once the window is up.
    ASSERT_TRUE(PumpUntil([&] { return window_->isVisible(); }));
    EXPECT_FALSE(window_->startHidden());
    // The same Trigger now hides the window, so the icon toggles between the two states.
    emit window_->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(PumpUntil([&] { return !window_->isVisible(); }));

    // Minimising hides the window again (it lives in the tray).
    emit window_->trayIcon()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(PumpUntil([&] { return window_->isVisible(); }));
    // With a tray, minimising hides the window instead of leaving an iconified one.
    window_->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(PumpUntil([&] { return !window_->isVisible(); }));
}

TEST_F(WindowTest, WithoutATrayTheWindowShowsAtOnceAndMinimisesNormally) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=0\n");
    Start(/*tray=*/false);
    EXPECT_EQ(window_->trayIcon(), nullptr);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->startHidden());
    // The short wait gives a hide, had there been one, time to happen before the visibility check.
    window_->setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    EXPECT_TRUE(window_->isVisible()) << "without a tray a hidden window could not be reached";
}

TEST_F(WindowTest, ShowRequestFromASecondStartRestoresTheWindow) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=0\n");
    Start(/*tray=*/true);
    ASSERT_FALSE(window_->isVisible());
    // kShow is the local command a second start sends; it must both show the window and clear
    // startHidden, or a later tray click would treat it as still hidden.
    window_->OnLocalCommand(rigwin::LocalCommand::kShow);
    EXPECT_TRUE(PumpUntil([&] { return window_->isVisible(); }));
    EXPECT_FALSE(window_->startHidden());
}

// The stop button is always on the window, whatever tab is shown; it stops and resumes, and
// the local socket's words do the same.
TEST_F(WindowTest, EmergencyStopFromTheButtonAndTheLocalSocket) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=0\n");
    Start(/*tray=*/false);
    auto* button = Find<QPushButton>("rigEmergencyStop");
    ASSERT_NE(button, nullptr);
    // The stop button is checked on each tab of idc1027 in turn, so it must sit outside the tab
    // pages.
    for (int tab = 0; tab < Find<QTabWidget>("idc1027")->count(); ++tab) {
        Find<QTabWidget>("idc1027")->setCurrentIndex(tab);
        EXPECT_TRUE(button->isVisible()) << "tab " << tab;
    }
    EXPECT_EQ(button->text(), QStringLiteral("EMERGENCY STOP"));
    // The click engages the stop at once, so engaged() is read straight away, while the button's
    // new text is waited for.
    button->click();
    EXPECT_TRUE(program_->emergencyStop().engaged());
    EXPECT_TRUE(PumpUntil([&] { return button->text() == QStringLiteral("RESUME"); }));
    EXPECT_TRUE(Find<QLabel>("rigEmergencyStopLine")->text().startsWith("Stopped"));
    button->click();
    EXPECT_FALSE(program_->emergencyStop().engaged());
    EXPECT_TRUE(PumpUntil([&] { return button->text() == QStringLiteral("EMERGENCY STOP"); }));

    // The local socket's words reach the same stop as the button.
    window_->OnLocalCommand(rigwin::LocalCommand::kStop);
    EXPECT_TRUE(program_->emergencyStop().engaged());
    // A second kStop leaves the stop engaged instead of toggling it the way the button does.
    window_->OnLocalCommand(rigwin::LocalCommand::kStop);  // a second stop changes nothing
    EXPECT_TRUE(program_->emergencyStop().engaged());
    window_->OnLocalCommand(rigwin::LocalCommand::kResume);
    EXPECT_FALSE(program_->emergencyStop().engaged());
    // Park engages the stop with parking set, so the button turns to RESUME as after a plain stop.
    window_->OnLocalCommand(rigwin::LocalCommand::kPark);
    EXPECT_TRUE(program_->emergencyStop().parking());
    EXPECT_TRUE(PumpUntil([&] { return button->text() == QStringLiteral("RESUME"); }));
}

// Park and the test move sit beside the stop: the button asks the run for a test move of the
// axis in the box (the socket's "test-move N" does the same); park parks.
TEST_F(WindowTest, ParkAndTestMoveBesideTheStop) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=0\n");
    Start(/*tray=*/false);
    // The test move is asked of the run, so the test waits until the operation is running.
    ASSERT_TRUE(PumpUntil([&] { return program_->operation().IsRunning(); }));
    core::EmergencyStop& stop = program_->emergencyStop();
    auto* axis = Find<QSpinBox>("rigTestMoveAxis");
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->minimum(), 1);
    EXPECT_EQ(axis->maximum(), 8);
    axis->setValue(4);
    // Requests are counted against the value before, since only the increase is fixed: each click
    // or kTestMove adds one, and the axis kept is the last one asked.
    const std::uint32_t before = stop.testMoveRequests();
    Find<QPushButton>("rigTestMove")->click();
    EXPECT_EQ(stop.testMoveRequests(), before + 1);
    EXPECT_EQ(stop.testMoveAxis(), 4);
    window_->OnLocalCommand(rigwin::LocalCommand::kTestMove, 6);
    EXPECT_EQ(stop.testMoveRequests(), before + 2);
    EXPECT_EQ(stop.testMoveAxis(), 6);

    Find<QPushButton>("rigPark")->click();
    EXPECT_TRUE(stop.engaged());
    EXPECT_TRUE(stop.parking());
}

TEST_F(WindowTest, EmptyAddonFolderFailsStepZeroAndStartsNoRun) {
    // No addon is installed here, which is what makes step zero fail.
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    Start();
    EXPECT_TRUE(PumpUntil([&] { return RowState(kStepSettingRead) == "NG"; }));
    EXPECT_EQ(Find<QComboBox>("idc1014")->count(), 0);
    EXPECT_FALSE(program_->running());
    // The wait gives a connection attempt time to show up in engine_.run.opens before the check
    // that none did.
    QTest::qWait(100);
    EXPECT_TRUE(engine_.run.opens.empty()) << "no connection is attempted";
    // The process start row stays blank because the sequence never got past step zero.
    EXPECT_EQ(RowState(kStepProcessStart), "");
    EXPECT_TRUE(PumpUntil([&] { return Find<QLabel>("idc1065")->text().contains("addon"); }))
        << Find<QLabel>("idc1065")->text().toStdString();
}

TEST_F(WindowTest, RefusedSettingsFailStepZeroWithTheReasonAndTheProgramStaysUp) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    // An actuator result of -1 makes the settings step refuse, and the message area then names the
    // actuator as the reason.
    engine_.actuatorResult = -1;
    Start(/*tray=*/false);
    EXPECT_TRUE(PumpUntil([&] { return RowState(kStepSettingRead) == "NG"; }));
    EXPECT_FALSE(program_->running());
    EXPECT_TRUE(PumpUntil([&] { return Find<QLabel>("idc1065")->text().contains("actuator"); }))
        << Find<QLabel>("idc1065")->text().toStdString();
    // Still there for the user: the window answers commands.
    Post(WM_RIG_SHOW, rigwin::kShowRestore);
    // Visibility is read right after Post, as in the other tests that read a row right after Post,
    // so the message has been handled once Post returns.
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(WindowTest, TypeTwoWithoutTheDriverRunsTheSerialMachineAndKeepsTheFile) {
    InstallFakeAddon();
    const std::string text = "[COM_SETTING]\nTYPE=2\n";
    WriteSettings(text);
    // Without the EtherCAT driver, a TYPE=2 file runs over the serial link.
    engine_.ecatDriver = false;
    Start();
    // The run falls back; the registry keeps what the file asks for, so a save keeps it too.
    EXPECT_EQ(program_->registry().GetComSetting().TYPE, kComTypeEtherCat);
    // The registry keeps the stored type while RunComType reports what the run actually uses.
    EXPECT_EQ(program_->RunComType(), kComTypeSerial);
    // The serial machine opens the port after its first delay; the row names a serial link.
    EXPECT_TRUE(PumpUntil([&] { return RowState(kStepPortOpen) == "OK [SER]"; }))
        << RowState(kStepPortOpen).toStdString();
    program_->StopSequence();
    ASSERT_FALSE(engine_.run.opens.empty());
    EXPECT_EQ(engine_.run.opens.front().TYPE, kComTypeSerial);
    // The same offset of "TYPE=2" in the file as in the text written means the line was left where
    // it was.
    EXPECT_EQ(ReadText(settingsDir_ / "Setting.ini").find("TYPE=2"), text.find("TYPE=2"));
    // The NE check is needed because two npos results would also make the EQ above pass.
    EXPECT_NE(ReadText(settingsDir_ / "Setting.ini").find("TYPE=2"), std::string::npos);
}

TEST_F(WindowTest, StatusRowsFollowTheTabRules) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    // With both field bus drivers present no type falls back, so each case below gets its own
    // transport's text.
    engine_.ecatDriver = engine_.mnetDriver = true;  // every transport's texts, no fallback
    Start();
    // The run loop is stopped so that only the posted states reach the rows.
    program_->StopSequence();  // the run loop's own messages stay out of the way
    QTest::qWait(20);

    // The per-tick OKs of rows 8-10 stay standing; a failed data read clears the two after it.
    for (int tick = 0; tick < 3; ++tick) {
        Post(WM_RIG_STEP_STATE, kStepDataRead, kStateOk);
        Post(WM_RIG_STEP_STATE, kStepMotionSet, kStateOk);
        Post(WM_RIG_STEP_STATE, kStepDataSend, kStateOk);
        EXPECT_EQ(RowState(kStepDataRead), "OK");
        EXPECT_EQ(RowState(kStepMotionSet), "OK");
        EXPECT_EQ(RowState(kStepDataSend), "OK");
    }
    // A failed data read shows NG and blanks the two rows after it, which the OK ticks above never
    // do.
    Post(WM_RIG_STEP_STATE, kStepDataRead, kStateFailed);
    EXPECT_EQ(RowState(kStepDataRead), "NG");
    EXPECT_EQ(RowState(kStepMotionSet), "");
    EXPECT_EQ(RowState(kStepDataSend), "");

    // Each case first stores comType in the registry, because the port open row takes its
    // bracketed tag from the stored type.
    struct Case {
        int comType;
        int row;
        std::intptr_t state;
        const char* text;
    };
    // For example kStateFieldBusOpen + 3 shows "3 [ECAT]", the offset above kStateFieldBusOpen
    // followed by the tag, and VersionState('1', '0', '5') shows the three characters as "105".
    const Case cases[] = {
        {kComTypeTcp, kStepSearch, kStateFailed, "Search"},  // a failed search still searches
        {kComTypeTcp, kStepConnect, kStateFailed, "NG"},
        {kComTypeTcp, kStepPortOpen, kStateOk, "OK [TCP]"},
        {kComTypeSerial, kStepPortOpen, kStateFailed, "NG [SER]"},
        {kComTypeEtherCat, kStepPortOpen, kStateFieldBusOpen + 3, "3 [ECAT]"},
        {kComTypeMotionnet, kStepPortOpen, kStateFieldBusOpen + 0, "0 [MNET]"},
        {kComTypeTcp, kStepVersion, VersionState('1', '0', '5'), "105"},
    };
    for (const Case& c : cases) {
        ComSetting com = program_->registry().GetComSetting();
        com.TYPE = c.comType;
        program_->registry().SetComSetting(com);
        Post(WM_RIG_STEP_STATE, static_cast<std::uintptr_t>(c.row), c.state);
        EXPECT_EQ(RowState(c.row).toStdString(), c.text) << "row " << c.row;
    }

    // Rows are numbered from 1 and named from the language table.
    EXPECT_EQ(Cell("idc1017", 0, 0), "1");
    // Row index 10 carries the number "11", one more than the index, and a non-empty name.
    EXPECT_EQ(Cell("idc1017", 10, 0), "11");
    EXPECT_FALSE(Cell("idc1017", 10, 1).isEmpty());

    // A row beyond the table is ignored.
    const QString before = RowState(kStepVersion);
    // Row 11 is one past the last index, 10, of an 11-row table, so the post changes no row and
    // adds none.
    Post(WM_RIG_STEP_STATE, 11, kStateOk);
    EXPECT_EQ(RowState(kStepVersion), before);
    EXPECT_EQ(Find<QTableWidget>("idc1017")->rowCount(), 11);
}

TEST_F(WindowTest, SupportRowsShowTheGamesMotionSet) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    Start();
    struct Case {
        std::uintptr_t bits;
        const char* rows[5];
    };
    // Bit n sets row n: 3 has bits 0 and 1, so rows 0 and 1 read OK and rows 2 to 4 NG, while 31
    // sets all five.
    const Case cases[] = {
        {63, {"OK", "OK", "OK", "OK", "OK"}},  // 0x20 has no row
        {31, {"OK", "OK", "OK", "OK", "OK"}},
        {3, {"OK", "OK", "NG", "NG", "NG"}},
        {0, {"NG", "NG", "NG", "NG", "NG"}},
    };
    for (const Case& c : cases) {
        Post(WM_RIG_SUPPORT_MOTION, c.bits, 0);
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(Cell("idc1026", r, 2).toStdString(), c.rows[r]) << c.bits << " row " << r;
    }
    // With a nonzero lParam rows without their bit are left blank.
    Post(WM_RIG_SUPPORT_MOTION, 1, 1);
    EXPECT_EQ(Cell("idc1026", 0, 2), "OK");
    EXPECT_EQ(Cell("idc1026", 1, 2), "");
}

TEST_F(WindowTest, RepeatedSearchGrowsARowOfDotsUpToElevenCharacters) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    Start();
    program_->StopSequence();
    // A connecting state first resets the line to "Connect".
    Post(WM_RIG_MAIN_STATE, kMainConnecting);
    EXPECT_EQ(MainLine(), "Connect");
    // Each kMainSearching adds a dot until there are five, which makes "Search....." eleven
    // characters, so the sixth to eighth posts leave it unchanged.
    const char* expected[] = {"Search",     "Search.",     "Search..",    "Search...",
                              "Search....", "Search.....", "Search.....", "Search....."};
    for (const char* text : expected) {
        Post(WM_RIG_MAIN_STATE, kMainSearching);
        EXPECT_EQ(MainLine().toStdString(), text);
    }
    // Another state ends the run of dots.
    Post(WM_RIG_MAIN_STATE, kMainStopped);
    Post(WM_RIG_MAIN_STATE, kMainSearching);
    EXPECT_EQ(MainLine(), "Search");
}

TEST_F(WindowTest, GameListIsSortedByTitleAndTheRunningGameIsSelected) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    Start();
    auto* games = Find<QComboBox>("idc1014");
    ASSERT_EQ(games->count(), 2);
    EXPECT_EQ(games->itemText(0), "Alpha Game");
    EXPECT_EQ(games->itemText(1), "Beta Game");
    // Alpha sorts before Beta, and the first item is selected at start.
    EXPECT_EQ(games->currentIndex(), 0);
    // Each item's data holds the game's key, not its title.
    EXPECT_EQ(games->itemData(1).toString(), "game_b.exe");

    // One addon row per supported game.
    EXPECT_EQ(Find<QTableWidget>("idc1016")->rowCount(), 2);
    EXPECT_EQ(Cell("idc1016", 0, 0), "fake");
    EXPECT_EQ(Cell("idc1016", 0, 1), "1.0.0.0");

    program_->StopSequence();
    VehicleInfo game{};
    const std::u16string key = u"game_b.exe", title = u"Beta Game";
    // The copies add no terminator; the value-initialised VehicleInfo leaves the rest of each
    // array zero, which ends the string.
    key.copy(game.gameKey, key.size());
    title.copy(game.gameTitle, title.size());
    program_->registry().SetCurrentGame(game);
    Post(WM_RIG_MAIN_STATE, kMainGameTitle);
    EXPECT_EQ(MainLine(), "Beta Game");
    // kMainGameTitle only writes the title to the main line, while kMainGameRunning also moves the
    // combo to the game with the matching key.
    EXPECT_EQ(games->currentIndex(), 0) << "state 5 only shows the title";
    Post(WM_RIG_MAIN_STATE, kMainGameRunning);
    EXPECT_EQ(games->currentIndex(), 1);

    // No user motion for this vehicle: the message area says the game's motion is used.
    Post(WM_RIG_VEHICLE, 0);
    EXPECT_EQ(Find<QLabel>("idc1065")->text(), "While using the default motion settings");
}

TEST_F(WindowTest, VehicleChangeSelectsTheMatchingUserMotion) {
    InstallFakeAddon();
    // USE_USERMOTION=1 is what makes the vehicle motion box start checked.
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n[MAIN_SETTING]\nUSE_USERMOTION=1\n");
    WriteText(settingsDir_ / "UserMotion.ini",
              "[0]\nTITLE=Wet\nID_PROCESS=game_b.exe\nID_IDENT=Other car\n"
              "[1]\nTITLE=Dry\nID_PROCESS=game_b.exe\nID_IDENT=Car X\n");
    Start();
    program_->StopSequence();
    auto* motions = Find<QComboBox>("idc1020");
    ASSERT_EQ(motions->count(), 2);
    EXPECT_EQ(motions->itemText(0), "Wet");
    // No motion is selected until a vehicle arrives.
    EXPECT_EQ(motions->currentIndex(), -1);
    EXPECT_TRUE(Find<QCheckBox>("idc1064")->isChecked());

    VehicleInfo game{};
    const std::u16string key = u"game_b.exe", vehicle = u"Car X";
    key.copy(game.gameKey, key.size());
    vehicle.copy(game.vehicleName, vehicle.size());
    program_->registry().SetCurrentGame(game);
    Post(WM_RIG_VEHICLE, 0);
    // Section [1] matches both the process and the vehicle name, so index 1, "Dry", is selected
    // and the message area is cleared.
    EXPECT_EQ(motions->currentIndex(), 1);
    EXPECT_EQ(Find<QLabel>("idc1065")->text(), "");
    EXPECT_FALSE(program_->running()) << "the window's own selection restarts nothing";

    // Another car without its own motion: the game's motion is used.
    const std::u16string other = u"Car Y";
    // The array is cleared before the new copy because a shorter name would otherwise keep the
    // tail of the old one.
    std::fill(std::begin(game.vehicleName), std::end(game.vehicleName), u'\0');
    other.copy(game.vehicleName, other.size());
    program_->registry().SetCurrentGame(game);
    Post(WM_RIG_VEHICLE, 0);
    EXPECT_EQ(Find<QLabel>("idc1065")->text(), "While using the default motion settings");
}

TEST_F(WindowTest, TitleTabsAndTextsComeFromTheLanguageTable) {
    InstallFakeAddon();
    fs::create_directories(programDir_ / "Language");
    // A partial file with a bad line: given keys replace the defaults, the rest stay English.
    WriteText(programDir_ / "Language" / "Language.ini",
              "[LANGUAGE]\nDLG_MAIN_TAB_STATUS=Zustand\nthis line is not an entry\n"
              "TAB_SETING_IN_RECONNECT=Neu verbinden\n");
    // DEBUG=1 is what adds the debug mark to the window title.
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n[MAIN_SETTING]\nDEBUG=1\n");
    Start();
    EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("ORMIX Control v.1.2.3【DEBUG】"));
    auto* tabs = Find<QTabWidget>("idc1027");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), "Zustand");
    EXPECT_EQ(tabs->tabText(1), "Support Motion");
    EXPECT_EQ(window_->findChild<QPushButton*>("idc1034")->text(), "Neu verbinden");
    EXPECT_EQ(Find<QComboBox>("idc1020")->currentIndex(), -1);
    EXPECT_FALSE(Find<QComboBox>("idc1020")->placeholderText().isEmpty());
    // Each of these object names must exist on the window.
    for (const char* id :
         {"idc1009", "idc1013", "idc1014", "idc1015", "idc1019", "idc1020", "idc1021", "idc1035",
          "idc1064", "idc1065", "idc1156", "idc1157", "idc1158", "idc1016", "idc1017", "idc1026",
          "idc1033", "idc1036", "idc1037"}) {
        EXPECT_NE(window_->findChild<QWidget*>(id), nullptr) << id;
    }
}

TEST_F(WindowTest, HotKeysPauseAndReconnectWithTheQuietTime) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    Start();
    ASSERT_TRUE(program_->running());
    // The first press pauses and stops the run, and the main line then shows "Stop".
    Post(WM_RIG_HOOK_KEY, 160, 32);  // Alt + left Shift
    EXPECT_TRUE(program_->paused());
    EXPECT_FALSE(program_->running());
    EXPECT_TRUE(PumpUntil([&] { return MainLine() == "Stop"; }));

    // Within the quiet time a second press is ignored.
    now_ += 1000;
    // At 1000 after the first press the second press still falls in the quiet time and is ignored.
    Post(WM_RIG_HOOK_KEY, 161, 32);
    EXPECT_TRUE(program_->paused());
    // While paused a reconnect only says "stopped".
    now_ += 1500;
    // At 2500 the reconnect key is acted on, but while paused it starts nothing.
    Post(WM_RIG_HOOK_KEY, 123, 32);
    EXPECT_FALSE(program_->running());
    now_ += 2500;
    // At 5000 the press resumes: the pause ends and the run is going again.
    Post(WM_RIG_HOOK_KEY, 161, 32);
    EXPECT_FALSE(program_->paused());
    EXPECT_TRUE(program_->running());
}

TEST_F(WindowTest, HardwareDialogsAskFirstAndTheStandInChangesNothing) {
    InstallFakeAddon();
    const std::string text = "[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\nTCP_PORT=4567\n";
    WriteSettings(text);
    Start();
    const std::string before = ReadText(settingsDir_ / "Setting.ini");

    // Cancel on the warning: no dialog, but the run restarts all the same.
    QString warning;
    // The handler takes the warning box the window opens for the next modal and presses its Cancel
    // button.
    AnswerNextModal([&](QWidget* box) {
        warning = static_cast<QMessageBox*>(box)->text();
        box->findChild<QPushButton*>("warningCancel")->click();
    });
    Post(WM_RIG_COM_SETTING, 0);
    EXPECT_FALSE(warning.isEmpty());
    // Even after Cancel the run is restarted, so it is running again.
    EXPECT_TRUE(program_->running());

    // OK on the warning: the stand-in dialog says it is not there yet.
    QString standIn;
    AnswerNextModal([&](QWidget* box) {
        box->findChild<QPushButton*>("warningOk")->click();
        // The second handler is set up inside the first because the next dialog only opens after
        // OK is pressed on the warning.
        AnswerNextModal([&](QWidget* next) {
            standIn = static_cast<QMessageBox*>(next)->text();
            static_cast<QMessageBox*>(next)->accept();
        });
    });
    Post(WM_RIG_ACTUATOR_SETTING, 0);
    EXPECT_EQ(standIn, "not available yet");
    // Motion is enabled again after the dialog, and the file is unchanged byte for byte.
    EXPECT_TRUE(program_->operation().MotionEnabled());
    EXPECT_EQ(ReadText(settingsDir_ / "Setting.ini"), before);
}

TEST_F(WindowTest, MotionSettingOpensTheInstalledDialogWithMotionSuspended) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    dialogs::DialogContext context;
    context.settingsFolder = settingsDir_;
    rigwin::InstalledDialogs installed(context);
    // dialogs_ points at this object before Start, so the window uses it; the assignment below
    // changes the object in place, so the pointer stays valid.
    dialogs_ = &installed;
    Start();
    // The context's registry and texts are the program's, known once it exists.
    installed = rigwin::InstalledDialogs(dialogs::DialogContext{
        &program_->language(), &program_->registry(), settingsDir_, {}, &engine_});
    const std::string before = ReadText(settingsDir_ / "Setting.ini");

    QString title;
    bool motionDuringDialog = true;
    AnswerNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // Read while the dialog is open, MotionEnabled shows motion suspended during the dialog,
        // and the reject then restores it.
        motionDuringDialog = program_->operation().MotionEnabled();
        static_cast<QDialog*>(dialog)->reject();
    });
    window_->findChild<QPushButton*>("idc1013")->click();
    // The title names the game selected in the list.
    EXPECT_TRUE(title.contains("Alpha Game")) << title.toStdString();
    EXPECT_FALSE(motionDuringDialog);
    EXPECT_TRUE(program_->operation().MotionEnabled());
    EXPECT_EQ(ReadText(settingsDir_ / "Setting.ini"), before) << "Cancel saves nothing";
}

TEST_F(WindowTest, CommunicationSettingRunsStoppedAndSavesOnOk) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\nTCP_PORT=4567\n");
    dialogs::DialogContext context;
    rigwin::InstalledDialogs installed(context);
    dialogs_ = &installed;
    Start();
    installed = rigwin::InstalledDialogs(dialogs::DialogContext{
        &program_->language(), &program_->registry(), settingsDir_, {}, &engine_});

    QString title;
    bool runningDuringDialog = true;
    AnswerNextModal([&](QWidget* box) {
        // OK on the warning leads to the communication dialog itself.
        box->findChild<QPushButton*>("warningOk")->click();
        AnswerNextModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            // The run is stopped while the dialog is open, and the port field shows the stored
            // 4567.
            runningDuringDialog = program_->running();
            auto* port = dialog->findChild<QLineEdit*>("idc1234");
            ASSERT_NE(port, nullptr);
            EXPECT_EQ(port->text(), "4567");
            port->setText("4568");
            // idc1 is the dialog's OK, which saves the record and restarts the run.
            dialog->findChild<QPushButton*>("idc1")->click();
        });
    });
    Post(WM_RIG_COM_SETTING, 0);
    EXPECT_EQ(title, "ORMIX Control Com Setting");
    EXPECT_FALSE(runningDuringDialog);
    EXPECT_TRUE(program_->running()) << "restarted with the new record";
    EXPECT_EQ(program_->registry().GetComSetting().TCP_PORT, 4568);
    EXPECT_NE(ReadText(settingsDir_ / "Setting.ini").find("TCP_PORT=4568"), std::string::npos);
}

// A field bus whose driver did not load: the run goes over the serial port, but OK in the
// communication dialog saves the TYPE the user chose, not the fallback.
TEST_F(WindowTest, CommunicationOkWithoutTheFieldBusDriverKeepsTheStoredType) {
    InstallFakeAddon();
    for (const int type : {kComTypeEtherCat, kComTypeMotionnet}) {
        SCOPED_TRACE(type);
        WriteSettings("[COM_SETTING]\nTYPE=" + std::to_string(type) + "\nTCP_PORT=4567\n");
        dialogs::DialogContext context;
        rigwin::InstalledDialogs installed(context);
        dialogs_ = &installed;
        Start();
        installed = rigwin::InstalledDialogs(dialogs::DialogContext{
            &program_->language(), &program_->registry(), settingsDir_, {}, &engine_});
        // Both field bus types fall back to the serial run here.
        EXPECT_EQ(program_->RunComType(), kComTypeSerial);

        bool accepted = false;
        AnswerNextModal([&](QWidget* box) {
            box->findChild<QPushButton*>("warningOk")->click();
            AnswerNextModal([&](QWidget* dialog) {
                dialog->findChild<QPushButton*>("idc1")->click();
                // Once OK has closed the dialog, the dialog is no longer visible.
                accepted = !dialog->isVisible();
            });
        });
        Post(WM_RIG_COM_SETTING, 0);
        // The longer timeout covers the dialog closing and the run restarting before the check.
        EXPECT_TRUE(PumpUntil([&] { return accepted; }, 5000));
        EXPECT_EQ(program_->registry().GetComSetting().TYPE, type);
        const std::string saved = ReadText(settingsDir_ / "Setting.ini");
        EXPECT_NE(saved.find("TYPE=" + std::to_string(type)), std::string::npos) << saved;
        // Loading the file back through the settings file class checks the parsed TYPE, not only
        // the text.
        settings::CIniFileComSetting file;
        ASSERT_EQ(file.BuildPath(settingsDir_), 1);
        ComSetting loaded{};
        ASSERT_EQ(file.Load(&loaded), 1);
        EXPECT_EQ(loaded.TYPE, type);
        // Each pass shuts the program down and drops the window before the program, and clears
        // dialogs_, because installed goes out of scope at the end of the iteration.
        program_->Shutdown();
        window_.reset();
        program_.reset();
        dialogs_ = nullptr;
    }
}

TEST_F(WindowTest, TrayCloseItemShutsDownAndWritesTheVehicleMotionSwitch) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    Start();
    ASSERT_TRUE(program_->running());
    auto* box = Find<QCheckBox>("idc1064");
    EXPECT_FALSE(box->isChecked());
    // The click stops the run, takes the switch into the registry and restarts.
    box->click();  // stop, take the switch, restart
    EXPECT_EQ(program_->registry().GetMainFlags().useUserMotion, 1);
    EXPECT_TRUE(program_->running());

    QAction* close = window_->trayMenu()->findChild<QAction*>("popupTaskClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Exit");
    // The Exit item closes the program: the run stops, the hook is ended once, and the switch is
    // written to the file.
    close->trigger();
    EXPECT_TRUE(closed_);
    EXPECT_FALSE(program_->running());
    EXPECT_EQ(engine_.hookEnds.load(), 1);
    EXPECT_NE(ReadText(settingsDir_ / "Setting.ini").find("USE_USERMOTION=1"), std::string::npos);
}

TEST_F(WindowTest, AboutBoxNamesTheProgramAndVersion) {
    InstallFakeAddon();
    WriteSettings("[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\n");
    Start(false);
    QString caption, text;
    AnswerNextModal([&](QWidget* box) {
        caption = box->windowTitle();
        text = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    });
    // The about action opens a message box, which the handler reads and accepts.
    window_->findChild<QAction*>("aboutAction")->trigger();
    EXPECT_EQ(caption, QString::fromUtf8("ORMIX Control バージョン情報"));
    EXPECT_EQ(text, QString::fromUtf8("ORMIX Control バージョン:1.2.3"));
}

}  // namespace
}  // namespace rigtest
