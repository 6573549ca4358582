// The actuator-setting command end to end: the dialog driven as a user would, the record read
// back from Setting.ini by a fresh load, and the test moves reaching a board simulator process
// on loopback TCP through the real engine library.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "actuator_moves.h"
#include "actuator_page.h"
#include "actuator_setting_dlg.h"
#include "core/drive_hold.h"
#include "core/emergency_stop.h"
#include "core/ormcs_engine.h"
#include "dialogs/settings_dialogs.h"
#include "e2e_support.h"
#include "program_engine_double.h"
#include "qt_test_app.h"
#include "settings/hardware_setting_files.h"
#include "temp_dir.h"

namespace dialogs {
namespace {

using testing::App;

/// Runs `step` on the modal dialog as soon as the event loop of exec() turns.
void WhenModal(std::function<void(QWidget&)> step) {
    QTimer::singleShot(0, [step] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        step(*dlg);
    });
}

template <class W>
W* Find(QWidget& parent, int id) {
    W* w = parent.findChild<W*>(QStringLiteral("idc%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

void Type(QWidget& page, int editId, const char* text) {
    auto* edit = Find<QLineEdit>(page, editId);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, QString::fromLatin1(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

void ChooseLayout(QWidget& dlg, int type) {
    auto* combo = Find<QComboBox>(dlg, 1149);
    combo->setCurrentIndex(combo->findData(type));
}

QWidget& PageWidget(QWidget& dlg, int resourceId) {
    auto* page = dlg.findChild<QWidget*>(QStringLiteral("dlg%1").arg(resourceId));
    EXPECT_NE(page, nullptr) << resourceId;
    return *page;
}

ActuatorSetting LoadFile(const std::filesystem::path& folder) {
    settings::CIniFileActuatorSetting file;
    ActuatorSetting record{};
    EXPECT_EQ(file.BuildPath(folder), 1);
    EXPECT_EQ(file.Load(&record), 1);
    return record;
}

class ActuatorEntryTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    /// Starts the board simulator on a free TCP port, logging the frames it decodes into
    /// @p frames, and connects @p engine to it.
    void StartBoardAndConnect(const std::filesystem::path& frames, core::OrmcsEngine& engine,
                              std::unique_ptr<e2e::Child>& board) {
        const auto log = dir_.path() / "board_sim.log";
        board = std::make_unique<e2e::Child>(
            std::vector<std::string>{std::string(RIG_BIN_DIR) + "/board_sim", "--tcp", "--host",
                                     "127.0.0.1", "--port", "0", "--out", frames.string(),
                                     "--max-seconds", "120"},
            log);
        std::smatch m;
        std::string announce;
        ASSERT_TRUE(e2e::WaitFor(
            [&] {
                announce = e2e::ReadFile(log);
                return std::regex_search(announce, m, std::regex("tcp \\S+ (\\d+)"));
            },
            10))
            << announce;
        ComSetting com = settings::DefaultComSetting();
        com.TYPE = kComTypeTcp;
        com.TCP_AUTO_SEARCH = 0;
        com.TCP_IP = 0x7F000001;
        com.TCP_PORT = std::stoi(m[1]);
        ASSERT_EQ(engine.OpenControlMiconEX(&com), 1);
    }
    testing::TempDir dir_;
};

TEST_F(ActuatorEntryTest, ChangesReachSettingIniAndComeBackOnAFreshLoad) {
    rigtest::ProgramEngineDouble engine;
    DialogContext context;
    context.settingsFolder = dir_.path();
    context.engine = &engine;
    ActuatorSetting shown{};
    WhenModal([&](QWidget& dlg) {
        ChooseLayout(dlg, 4);
        QWidget& page = PageWidget(dlg, 148);
        QTest::mouseClick(Find<QPushButton>(page, 1265), Qt::LeftButton);  // ORMIX-P
        Type(page, 1258, "123.45");                                        // base F centre
        Find<QCheckBox>(page, 1164)->setChecked(true);                     // body FR reversed
        Find<QComboBox>(page, 1123)->setCurrentIndex(0);                   // seat R: no axis
        Find<QSlider>(page, 1152)->setValue(7);                            // Data1
        auto* actuatorPage = static_cast<CTabDlgASTBase*>(&page);
        shown = settings::DefaultActuatorSetting();
        SavePageForm(actuatorPage->page(), actuatorPage->ReadForm(), shown);
        QTest::mouseClick(Find<QPushButton>(dlg, 1), Qt::LeftButton);
    });
    ASSERT_TRUE(OpenActuatorSetting(nullptr, context));

    const ActuatorSetting after = LoadFile(dir_.path());
    EXPECT_EQ(std::memcmp(&after, &shown, sizeof after), 0) << "what the page showed is saved";
    EXPECT_EQ(after.OM, 4);
    EXPECT_EQ(after.slot[29].INF_CENTER, 12345);
    EXPECT_EQ(after.slot[29].INF_STROKE, 20000);
    EXPECT_EQ(after.slot[26].INF_STROKE, 5000);
    EXPECT_EQ(after.slot[23].INF_REVERSE, 1);
    EXPECT_EQ(after.slot[27].INF_AXISNO, 0);
    EXPECT_EQ(after.slot[30].INF_DATA1, 7);
    EXPECT_EQ(after.geometry[4].OMD_WBASE, 1040);
    // The 7-axis page was not the chosen one: its slots keep the factory values.
    const ActuatorSetting factory = settings::DefaultActuatorSetting();
    for (int k = 7; k <= 14; ++k)
        EXPECT_EQ(std::memcmp(&after.slot[k], &factory.slot[k], sizeof(ActuatorSlot)), 0) << k;
}

TEST_F(ActuatorEntryTest, CancelOrAnEngineRefusalLeavesTheFileAlone) {
    rigtest::ProgramEngineDouble engine;
    DialogContext context;
    context.settingsFolder = dir_.path();
    context.engine = &engine;
    WhenModal([](QWidget& dlg) {
        ChooseLayout(dlg, 1);
        QTest::mouseClick(Find<QPushButton>(dlg, 2), Qt::LeftButton);
    });
    EXPECT_FALSE(OpenActuatorSetting(nullptr, context));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Setting.ini"));

    engine.actuatorResult = -1;
    WhenModal([](QWidget& dlg) {
        ChooseLayout(dlg, 1);
        QTest::mouseClick(Find<QPushButton>(dlg, 1), Qt::LeftButton);
    });
    EXPECT_FALSE(OpenActuatorSetting(nullptr, context));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Setting.ini"));
}

// The board simulator's frames for one axis, as "position/vibration" pairs.
std::vector<std::string> FramesOf(const std::string& jsonl, int axis) {
    std::vector<std::string> out;
    const std::regex frame("\"axis\":" + std::to_string(axis) +
                           ",.*\"position\":(-?\\d+),\"vibration\":(\\d)");
    std::istringstream in(jsonl);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, frame))
            out.push_back(m[1].str() + "/" + m[2].str());
    return out;
}

bool Contains(const std::vector<std::string>& frames, const std::string& frame) {
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

TEST_F(ActuatorEntryTest, TestMovesReachTheBoardSimulatorAsFrames) {
    const auto frames = dir_.path() / "frames.jsonl";
    std::unique_ptr<e2e::Child> board;  // outlives the engine's link, as a board would
    core::OrmcsEngine engine;
    ASSERT_NO_FATAL_FAILURE(StartBoardAndConnect(frames, engine, board));
    ActuatorSetting record = settings::DefaultActuatorSetting();  // 7-axis
    ASSERT_NE(engine.SetActuatorSetting(&record), -1);

    EngineActuatorMoves moves(&engine);
    {
        CDlgActuatorSetting dlg(nullptr, &record, &moves);
        dlg.show();
        CTabDlgASTBase& page = *dlg.PageOf(2);
        // Seat L (axis 5), reversed, stroke 100.00: centre 12.34 goes out as 10000 - 1234.
        Find<QCheckBox>(page, 1167)->setChecked(true);
        Type(page, 1143, "12.34");
        ASSERT_TRUE(e2e::WaitFor(
            [&] { return Contains(FramesOf(e2e::ReadFile(frames), 5), "8766/0"); }, 20))
            << e2e::ReadFile(frames);

        // The effect test on body FL (axis 1) vibrates it; closing the dialog stops the worker.
        Find<QComboBox>(page, kEffectAxisComboId)->setCurrentIndex(1);
        QTest::mouseClick(Find<QPushButton>(page, 1155), Qt::LeftButton);
        ASSERT_TRUE(e2e::WaitFor(
            [&] {
                for (const std::string& f : FramesOf(e2e::ReadFile(frames), 1))
                    if (f.back() == '1')
                        return true;
                return false;
            },
            20));
        QTest::mouseClick(Find<QPushButton>(dlg, 2), Qt::LeftButton);
        EXPECT_FALSE(page.testActive());
    }
    // Destroying the pages centres every actuator of the engine's layout (body FL at 2500).
    ASSERT_TRUE(e2e::WaitFor(
        [&] {
            const auto axis1 = FramesOf(e2e::ReadFile(frames), 1);
            return !axis1.empty() && axis1.back() == "2500/0";
        },
        20))
        << e2e::ReadFile(frames);
    engine.CloseControlMiconEX();
}

// The dialog under the program's stop, frames read back from the board simulator: a stop ends
// the effect test and refuses position moves until it is released; the effect test's stop
// moves to the centres the dialog shows, not to the saved ones.
TEST_F(ActuatorEntryTest, AStopEndsTheEffectTestAndTheStopButtonMovesToTheShownCentre) {
    const auto frames = dir_.path() / "frames.jsonl";
    std::unique_ptr<e2e::Child> board;  // outlives the engine's link, as a board would
    core::OrmcsEngine engine;
    ASSERT_NO_FATAL_FAILURE(StartBoardAndConnect(frames, engine, board));
    ActuatorSetting record = settings::DefaultActuatorSetting();  // 7-axis, seat L saved at 1800
    ASSERT_NE(engine.SetActuatorSetting(&record), -1);

    core::EmergencyStop stop;
    core::DriveHold drive(stop, &stop);
    ASSERT_TRUE(drive.Take(core::DriveHolder::kSettingDialog));
    EngineActuatorMoves moves(&engine, &drive);
    CDlgActuatorSetting dlg(nullptr, &record, &moves);
    dlg.show();
    CTabDlgASTBase& page = *dlg.PageOf(2);
    auto axisFrames = [&](int axis) { return FramesOf(e2e::ReadFile(frames), axis); };
    auto settled = [&](int axis) {
        // The simulator writes what it took a little later: wait until the count stands.
        std::size_t n = axisFrames(axis).size();
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(100);
            const std::size_t now = axisFrames(axis).size();
            if (now == n)
                return now;
            n = now;
        }
        return n;
    };

    // The effect test vibrates body FL (axis 1); the stop ends it by itself.
    Find<QComboBox>(page, kEffectAxisComboId)->setCurrentIndex(1);
    QTest::mouseClick(Find<QPushButton>(page, 1155), Qt::LeftButton);
    ASSERT_TRUE(e2e::WaitFor(
        [&] {
            const auto f = axisFrames(1);
            return !f.empty() && f.back().back() == '1';
        },
        20));
    stop.Engage("remote client");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.testActive(); }, 5000))
        << "the effect test goes on under the stop";
    const std::size_t afterStop = settled(1);
    QTest::qWait(300);
    EXPECT_EQ(axisFrames(1).size(), afterStop) << "frames after the stop";

    // While stopped a centre moved in the dialog moves nothing.
    Type(page, 1138, "40.00");
    EXPECT_EQ(settled(1), afterStop);
    EXPECT_FALSE(Contains(axisFrames(1), "4000/0"));
    QTest::mouseClick(Find<QPushButton>(page, 1155), Qt::LeftButton);  // nor does a new test
    EXPECT_EQ(settled(1), afterStop);

    // Released: seat L (axis 5) to a new centre, a test on it, then its stop button.
    stop.Release("remote client");
    Type(page, 1143, "30.00");
    ASSERT_TRUE(e2e::WaitFor([&] { return Contains(axisFrames(5), "3000/0"); }, 20));
    Find<QComboBox>(page, kEffectAxisComboId)->setCurrentIndex(5);
    QTest::mouseClick(Find<QPushButton>(page, 1155), Qt::LeftButton);
    ASSERT_TRUE(e2e::WaitFor(
        [&] {
            const auto f = axisFrames(5);
            return !f.empty() && f.back().back() == '1';
        },
        20));
    QTest::mouseClick(Find<QPushButton>(page, 1156), Qt::LeftButton);
    settled(5);
    const auto seat = axisFrames(5);
    ASSERT_FALSE(seat.empty());
    EXPECT_EQ(seat.back(), "3000/0") << "the saved centre is 1800, the dialog shows 3000";
    EXPECT_FALSE(page.testActive());
    dlg.reject();
    drive.Give(core::DriveHolder::kSettingDialog);
    engine.CloseControlMiconEX();
}

}  // namespace
}  // namespace dialogs
