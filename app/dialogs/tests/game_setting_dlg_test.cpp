/*
 * Drives CGameSettingDlg as a user would. It checks which edits the use flags enable, what OK
 * writes into the target GameSetting, what OK refuses, and the car-naming note. Each test builds
 * the dialog through Open, which checks management passwords against a master-password file
 * written in SetUp and sends every message to log_, so refusals can be counted and read. Records
 * are compared with memcmp against a copy taken before, so any byte written when it should not be
 * fails the test.
 */
#include "game_setting_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/text.h"
#include "qt_test_app.h"
#include "settings/management_password.h"
#include "temp_dir.h"

namespace dialogs {
namespace {

using testing::App;
using testing::MessageLog;

GameSetting Stored() {
    GameSetting g;
    // Filling with a nonzero byte first gives padding and unset fields a value other than zero, so
    // memcmp notices any byte the dialog clears or rewrites.
    std::memset(&g, 0x3C, sizeof g);
    platform::CopyToFixed(g.GAME_USER, u"driver");
    g.GAME_PORT = 20777;
    g.GAME_USE_PORT_S = 1;
    g.GAME_PORT_S = 20778;
    g.GAME_DATA_BUFF_SIZE = 4096;
    g.GAME_SAMPLING = 5;
    platform::CopyToFixed(g.GAME_PW, u"");
    g.GAME_D_TIME = 300;
    return g;
}

class GameSettingDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        // A real master-password file with one hashed password, checked as the program does.
        masterFile_ = dir_.path() / "MasterPassword.ini";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any dialog checks a password.
        std::ofstream(masterFile_)
            << "[MASTER_PASSWORD]\nHASH_1=" << settings::HashMasterPassword("Pit-Lane-7") << "\n";
    }

    std::unique_ptr<CGameSettingDlg> Open(GameSetting& target, const GameSetting* defaults,
                                          int flags) {
        // The path is copied into the check, so the lambda does not depend on the fixture's
        // member.
        const auto file = masterFile_;
        auto dlg = std::make_unique<CGameSettingDlg>(
            nullptr, target, defaults, flags,
            [file](std::u16string_view pw) { return settings::CheckManagementPassword(pw, file); },
            QStringLiteral("soft"));
        dlg->SetMessageSink(log_.Sink());
        return dlg;
    }

    template <class W>
    static W* Find(QWidget& dlg, int id) {
        W* w = dlg.findChild<W*>(QStringLiteral("idc%1").arg(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }

    static void SetText(QWidget& dlg, int id, const QString& text) {
        auto* edit = Find<QLineEdit>(dlg, id);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    testing::TempDir dir_;
    std::filesystem::path masterFile_;
    MessageLog log_;
};

// Use flags 9 enable only the user-name and sampling edits; the memcmp below expects exactly
// GAME_USER and GAME_SAMPLING to change.
TEST_F(GameSettingDlgTest, UseFlags9EnablesUserNameAndSamplingOnly) {
    GameSetting target = Stored();
    GameSetting expected = target;
    auto dlg = Open(target, nullptr, 9);
    for (int id : {1011, 1038})
        EXPECT_TRUE(Find<QLineEdit>(*dlg, id)->isEnabled()) << id;
    for (int id : {1010, 1012, 1039, 1040, 1013})
        EXPECT_FALSE(Find<QLineEdit>(*dlg, id)->isEnabled()) << id;
    EXPECT_TRUE(Find<QCheckBox>(*dlg, 1266)->isHidden());
    EXPECT_TRUE(Find<QPushButton>(*dlg, 1033)->isHidden()) << "no defaults, no reset";
    SetText(*dlg, 1011, QStringLiteral("new name"));
    SetText(*dlg, 1038, QStringLiteral("25"));
    QTest::mouseClick(Find<QPushButton>(*dlg, 1), Qt::LeftButton);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    platform::CopyToFixed(expected.GAME_USER, u"new name");
    expected.GAME_SAMPLING = 25;
    EXPECT_EQ(std::memcmp(&target, &expected, sizeof target), 0);
}

// Per-car user motions match the car's name in the samples: the dialog says whether this game
// gives one, from the addon's answer, instead of leaving the user to find out on the track.
TEST_F(GameSettingDlgTest, SaysWhetherPerCarMotionsCanWorkForThisGame) {
    struct Case {
        int addonAnswer;
        const char* says;  ///< nullptr: no note
    };
    // Answers 0, 1 and 2 each have their own note; -1 and the unknown 7 must leave the note
    // hidden.
    const Case cases[] = {
        {1, "telemetry names the car, so a user motion made for a car applies"},
        {0, "does not name the car, so user motions made for a car never apply"},
        {2, "only with some versions or plug-ins"},
        {-1, nullptr},  // the addon does not say
        {7, nullptr},   // an answer this program does not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addonAnswer);
        GameSetting target = Stored();
        auto dlg = Open(target, nullptr, 31);
        dlg->SetCarNaming(CarNamingFromAddon(c.addonAnswer));
        // isVisible is false for a widget that was never shown, so the dialog is shown before the
        // note's visibility is checked.
        dlg->show();
        auto* note = dlg->findChild<QLabel*>(QStringLiteral("carNamingNote"));
        ASSERT_NE(note, nullptr);
        if (c.says == nullptr) {
            EXPECT_FALSE(note->isVisible());
            continue;
        }
        EXPECT_TRUE(note->isVisible());
        // Only a substring is required, so the note may carry more text around it.
        EXPECT_NE(note->text().indexOf(QString::fromUtf8(c.says)), -1)
            << note->text().toStdString();
    }
}

TEST_F(GameSettingDlgTest, OutOfRangeShowsTheRangeAndWritesNothing) {
    GameSetting target = Stored();
    const GameSetting before = target;
    auto dlg = Open(target, nullptr, 31);
    // The dialog is shown so that isVisible afterwards proves the refused OK kept it open.
    dlg->show();
    SetText(*dlg, 1010, QStringLiteral("70000"));
    QTest::mouseClick(Find<QPushButton>(*dlg, 1), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(log_.texts.size(), 1u);
    // The one message must name the upper end of the port range.
    EXPECT_TRUE(log_.texts[0].contains(QStringLiteral("65535")));
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
}

TEST_F(GameSettingDlgTest, MasterPasswordPassesAndUpperCaseFails) {
    GameSetting target = Stored();
    const GameSetting before = target;
    auto dlg = Open(target, nullptr, 31);
    dlg->show();
    // The check is case sensitive, so the uppercase form of the stored password is refused.
    // accept() is called directly and still runs the same validation as the OK button.
    SetText(*dlg, 1040, QStringLiteral("PIT-LANE-7"));
    dlg->accept();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(log_.texts.size(), 1u);
    EXPECT_EQ(log_.texts[0], QStringLiteral("Management password is invalid!"));
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    SetText(*dlg, 1040, QStringLiteral("Pit-Lane-7"));
    // After the right password, the driving time of 60 is saved with it.
    SetText(*dlg, 1039, QStringLiteral("60"));
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(std::u16string(target.GAME_PW), u"Pit-Lane-7");
    EXPECT_EQ(target.GAME_D_TIME, 60u);
}

TEST_F(GameSettingDlgTest, ResetLoadsDefaultsAndClearsThePassword) {
    GameSetting target = Stored();
    platform::CopyToFixed(target.GAME_PW, u"Pit-Lane-7");
    GameSetting defaults = Stored();
    defaults.GAME_PORT = 5606;
    defaults.GAME_SAMPLING = 0;
    platform::CopyToFixed(defaults.GAME_PW, u"Pit-Lane-7");
    auto dlg = Open(target, &defaults, 31);
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1040)->text(), QStringLiteral("Pit-Lane-7"));
    QTest::mouseClick(Find<QPushButton>(*dlg, 1033), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1010)->text(), QStringLiteral("5606"));
    // The defaults hold sampling 0, yet the edit shows 10.
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1038)->text(), QStringLiteral("10"));
    // Reset empties the password edit even though the defaults record holds one.
    EXPECT_TRUE(Find<QLineEdit>(*dlg, 1040)->text().isEmpty());
    EXPECT_EQ(defaults.GAME_SAMPLING, 0) << "the defaults record is not changed";
}

TEST_F(GameSettingDlgTest, CancelWritesNothingEvenForStoredSamplingZero) {
    GameSetting target = Stored();
    target.GAME_SAMPLING = 0;
    const GameSetting before = target;
    auto dlg = Open(target, nullptr, 31);
    // A stored sampling of 0 is shown as 10; Cancel must still leave the 0 in the record.
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1038)->text(), QStringLiteral("10"));
    SetText(*dlg, 1011, QStringLiteral("changed"));
    QTest::mouseClick(Find<QPushButton>(*dlg, 2), Qt::LeftButton);
    EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0);
    auto again = Open(target, nullptr, 1);
    again->accept();
    EXPECT_EQ(target.GAME_SAMPLING, 10) << "OK saves the 10 it showed, whatever the flags";
}

}  // namespace
}  // namespace dialogs
