// Each command end to end: registry with a loaded test addon, the dialog driven as a user
// would, then the settings files read back by a fresh registry.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/addon_registry.h"
#include "core/ini_settings_store.h"
#include "dialogs/settings_dialogs.h"
#include "platform/text.h"
#include "qt_test_app.h"
#include "settings/hardware_setting_files.h"
#include "temp_dir.h"

namespace dialogs {
namespace {

using testing::App;

// Key of the test game's setting record; the same name heads the support list that SetUp puts in
// the environment.
constexpr char16_t kKey[] = u"game.exe";

/// Runs `step` on the modal dialog as soon as the event loop of exec() turns.
void WhenModal(std::function<void(QWidget&)> step) {
    // A zero-delay single shot runs only once an event loop turns, here the one exec() starts
    // inside the Open call, so the dialog is already the active modal widget when the step runs.
    // ASSERT_NE only leaves the lambda, so a missing dialog is reported and the step is skipped.
    QTimer::singleShot(0, [step] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        step(*dlg);
    });
}

template <class W>
W* Find(QWidget& dlg, int id) {
    // Controls are found by object name, so id 1030 looks for "idc1030".
    W* w = dlg.findChild<W*>(QStringLiteral("idc%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// QTest sends real press and release events, so the button's handlers run before Click returns,
// including the nested exec() of any dialog the button opens.
void Click(QWidget& dlg, int id) {
    QTest::mouseClick(Find<QPushButton>(dlg, id), Qt::LeftButton);
}

/// A program's registry over a settings folder, with the test addon loaded.
struct Program {
    explicit Program(const std::filesystem::path& folder) : store(folder) {
        registry.SetStore(&store);
        EXPECT_EQ(registry.LoadAddons(DIALOG_ADDON_DIR), 1);
        EXPECT_TRUE(registry.LoadUserMotions());
        context.registry = &registry;
    }
    // Members are built in declaration order and destroyed in reverse, so the store outlives the
    // registry that points at it.
    core::IniSettingsStore store;
    core::AddonRegistry registry;
    DialogContext context;
};

class EntryPointsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        // The overwrite flag makes every test start from the same support list.
        setenv("RIG_DIALOGS_SUPPORT", "game.exe/Test Game", 1);
    }
    testing::TempDir dir_;
};

// The first Program lives only in the inner block and is destroyed before the reloaded one is
// built, so every value checked below has to come back from the files.
TEST_F(EntryPointsTest, MotionAndShiftShockChangesReachSettingIni) {
    tagSETTING_DATA before{};
    {
        Program program(dir_.path());
        ASSERT_TRUE(program.registry.FindSetting(kKey, before));
        WhenModal([](QWidget& dlg) {
            auto* edit = Find<QLineEdit>(dlg, 1030);
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClicks(edit, QStringLiteral("2.56"));
            QTest::keyClick(edit, Qt::Key_Return);
            // This inner step is queued while the motion dialog is up. It fires in the nested
            // exec() of the dialog that clicking 32782 opens, and it closes that dialog with OK
            // before the click returns.
            WhenModal([](QWidget& shift) {
                Find<QSlider>(shift, 1279)->setValue(25);
                Click(shift, 1);
            });
            Click(dlg, 32782);
            Click(dlg, 1);
        });
        EXPECT_TRUE(OpenMotionSetting(nullptr, program.context, kKey, u"Test Game"));
    }
    Program reloaded(dir_.path());
    tagSETTING_DATA after{};
    ASSERT_TRUE(reloaded.registry.FindSetting(kKey, after));
    // The 2.56 typed above is expected back as 2.6.
    EXPECT_DOUBLE_EQ(after.body.BODY_RATE_FR, 2.6);
    EXPECT_DOUBLE_EQ(after.shiftShock.SHIFTSHOCK_RATE[0], 2.5);
    // memcmp covers the whole game block, padding included, so saving motion settings must leave
    // every byte of the soft setting unchanged.
    EXPECT_EQ(std::memcmp(&after.game, &before.game, sizeof before.game), 0);
}

TEST_F(EntryPointsTest, CancelledMotionWritesNoFile) {
    Program program(dir_.path());
    WhenModal([](QWidget& dlg) {
        Find<QSlider>(dlg, 1005)->setValue(3);
        Click(dlg, 2);
    });
    EXPECT_FALSE(OpenMotionSetting(nullptr, program.context, kKey, u"Test Game"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Setting.ini"));
    // No step is queued for this call, so for a key outside the support list it must return false
    // without showing a dialog.
    EXPECT_FALSE(OpenMotionSetting(nullptr, program.context, u"other.exe", u"none"));
}

TEST_F(EntryPointsTest, SoftSettingReachesSettingIni) {
    {
        Program program(dir_.path());
        WhenModal([](QWidget& dlg) {
            auto* name = Find<QLineEdit>(dlg, 1011);
            name->clear();
            QTest::keyClicks(name, QStringLiteral("Mika"));
            Find<QLineEdit>(dlg, 1010)->setText(QStringLiteral("20777"));
            Click(dlg, 1);
        });
        EXPECT_TRUE(OpenSoftSetting(nullptr, program.context, kKey, u"Test Game"));
    }
    Program reloaded(dir_.path());
    tagSETTING_DATA after{};
    ASSERT_TRUE(reloaded.registry.FindSetting(kKey, after));
    EXPECT_EQ(std::u16string(after.game.GAME_USER), u"Mika");
    EXPECT_EQ(after.game.GAME_PORT, 20777);
    EXPECT_EQ(after.game.GAME_SAMPLING, 10);
}

TEST_F(EntryPointsTest, UserMotionListAndEntryReachUserMotionIni) {
    {
        Program program(dir_.path());
        WhenModal([](QWidget& dlg) {
            Click(dlg, 1024);
            Click(dlg, 1);
        });
        EXPECT_TRUE(OpenUserMotionList(nullptr, program.context));
        ASSERT_EQ(program.registry.UserMotionCount(), 1);

        VehicleInfo current{};
        platform::CopyToFixed(current.gameKey, kKey);
        platform::CopyToFixed(current.gameTitle, u"Test Game");
        platform::CopyToFixed(current.vehicleName, u"GT3 car");
        // The game set here is what the click on 1063 copies into the entry: the combo box must
        // then show its title, and the reload must give back its key and vehicle name.
        program.registry.SetCurrentGame(current);
        WhenModal([](QWidget& dlg) {
            Click(dlg, 1063);
            EXPECT_EQ(Find<QComboBox>(dlg, 1061)->currentText(), QStringLiteral("Test Game"));
            Find<QSlider>(dlg, 1007)->setValue(50);
            Click(dlg, 1);
        });
        EXPECT_TRUE(OpenUserMotionSetting(nullptr, program.context, 0));
    }
    Program reloaded(dir_.path());
    ASSERT_EQ(reloaded.registry.UserMotionCount(), 1);
    tagUSER_MOTION_DATA entry{};
    ASSERT_TRUE(reloaded.registry.GetUserMotion(0, entry));
    EXPECT_EQ(std::u16string(entry.TITLE), u"Motion0");
    EXPECT_EQ(std::u16string(entry.vehicle.gameKey), kKey);
    EXPECT_EQ(std::u16string(entry.vehicle.vehicleName), u"GT3 car");
    EXPECT_EQ(entry.body.BODY_AVG, 50);
    EXPECT_EQ(entry.chair.CHAIR_AVG, 10);
}

TEST_F(EntryPointsTest, CommunicationChangesReachSettingIniAndCancelWritesNone) {
    Program program(dir_.path());
    // Only this command needs settingsFolder; the record is read back below through
    // CIniFileComSetting from the same folder.
    program.context.settingsFolder = dir_.path();
    program.registry.SetComSetting(settings::DefaultComSetting());
    WhenModal([](QWidget& dlg) {
        Find<QLineEdit>(dlg, 1234)->setText(QStringLiteral("1"));
        Click(dlg, 2);
    });
    EXPECT_FALSE(OpenComSetting(nullptr, program.context));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Setting.ini"));

    WhenModal([](QWidget& dlg) {
        QTest::mouseClick(Find<QAbstractButton>(dlg, 1231), Qt::LeftButton);
        QTest::mouseClick(Find<QAbstractButton>(dlg, 1242), Qt::LeftButton);
        Find<QLineEdit>(dlg, 1247)->setText(QStringLiteral("192.168.0.10"));
        Find<QLineEdit>(dlg, 1234)->setText(QStringLiteral("4001"));
        Find<QComboBox>(dlg, 1037)->setCurrentIndex(3);
        Click(dlg, 1);
    });
    ASSERT_TRUE(OpenComSetting(nullptr, program.context));
    const ComSetting edited = program.registry.GetComSetting();
    EXPECT_EQ(edited.TYPE, 1);
    EXPECT_EQ(edited.TCP_IP, 0xC0A8000Au);

    // A fresh load of the file gives the very record the dialog left in the registry.
    settings::CIniFileComSetting file;
    ASSERT_EQ(file.BuildPath(dir_.path()), 1);
    ComSetting loaded{};
    ASSERT_EQ(file.Load(&loaded), 1);
    // A byte-for-byte match means the file and the registry agree in every field the dialog set.
    EXPECT_EQ(std::memcmp(&loaded, &edited, sizeof loaded), 0);
    EXPECT_EQ(loaded.PORT, 3);
    EXPECT_EQ(loaded.TCP_PORT, 4001);
    EXPECT_EQ(loaded.TCP_AUTO_SEARCH, 0);
}

}  // namespace
}  // namespace dialogs
