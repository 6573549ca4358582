/*
 * Drives CUserMotionSettingDlg through its child widgets, which are found by the object name "idc"
 * plus a number, and checks what reaches the caller's motion list. It covers row names in list
 * order, new rows with default names and values, and renames and deletions that are written back
 * only on accept. A refused accept, from an empty list or a too-long name, must keep the dialog
 * open and leave the list byte for byte as it was.
 */
#include "user_motion_setting_dlg.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"
#include "qt_test_app.h"

namespace dialogs {
namespace {

using testing::App;

// Builds a value-initialised entry with only three things set: a title, a speed that tells rows
// apart, and SHIFTSHOCK_VALID.
tagUSER_MOTION_DATA Entry(const char16_t* name, int speed) {
    tagUSER_MOTION_DATA e{};
    platform::CopyToFixed(e.TITLE, name);
    e.body.BODY_AMSD_SPEED = speed;
    e.shiftShock.SHIFTSHOCK_VALID = 1;
    return e;
}

bool SameList(const std::vector<tagUSER_MOTION_DATA>& a,
              const std::vector<tagUSER_MOTION_DATA>& b) {
    // Compares byte for byte, so unused title characters count too. Empty lists are equal without
    // calling memcmp, whose pointers must not be null even for zero bytes.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

class UserMotionListDlgTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    // Finds a button by the numeric id in its object name; findChild gives null when no such child
    // exists.
    static QPushButton* Button(QWidget& dlg, int id) {
        return dlg.findChild<QPushButton*>(QStringLiteral("idc%1").arg(id));
    }
};

TEST_F(UserMotionListDlgTest, RowsShowTheNamesInListOrder) {
    std::vector<tagUSER_MOTION_DATA> list{Entry(u"first", 1), Entry(u"second", 2)};
    CUserMotionSettingDlg dlg(nullptr, list);
    QTreeWidget* rows = dlg.findChild<QTreeWidget*>(QStringLiteral("idc1023"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(rows->topLevelItem(0)->text(0), QStringLiteral("first"));
    EXPECT_EQ(rows->headerItem()->text(0), QStringLiteral("Motion name"));
}

TEST_F(UserMotionListDlgTest, TwoRowsAddedToAnEmptyListAreMotion0AndMotion1) {
    std::vector<tagUSER_MOTION_DATA> list;
    CUserMotionSettingDlg dlg(nullptr, list);
    dlg.show();
    // The test expects each click on button 1024 to append one row named "Motion" plus its index,
    // and button 1 to accept the dialog.
    QTest::mouseClick(Button(dlg, 1024), Qt::LeftButton);
    QTest::mouseClick(Button(dlg, 1024), Qt::LeftButton);
    QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::u16string(list[0].TITLE), u"Motion0");
    EXPECT_EQ(std::u16string(list[1].TITLE), u"Motion1");
    // New rows must carry 125 as their speed and 10 as CHAIR_AVG.
    EXPECT_EQ(list[1].body.BODY_AMSD_SPEED, 125);
    EXPECT_EQ(list[1].chair.CHAIR_AVG, 10);
}

TEST_F(UserMotionListDlgTest, OkWithAllRowsDeletedStaysOpenAndChangesNothing) {
    std::vector<tagUSER_MOTION_DATA> list{Entry(u"a", 1), Entry(u"b", 2)};
    const auto before = list;
    CUserMotionSettingDlg dlg(nullptr, list);
    dlg.show();
    // Selecting every row and pressing 1025 must empty the tree, after which accepting has to be
    // refused.
    dlg.list()->selectAll();
    QTest::mouseClick(Button(dlg, 1025), Qt::LeftButton);
    EXPECT_EQ(dlg.list()->topLevelItemCount(), 0);
    QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(SameList(list, before));
}

TEST_F(UserMotionListDlgTest, RenameAndDeleteReachTheListOnOkOnly) {
    std::vector<tagUSER_MOTION_DATA> list{Entry(u"a", 1), Entry(u"b", 2), Entry(u"c", 3)};
    const auto before = list;
    {
        CUserMotionSettingDlg dlg(nullptr, list);
        // Edits go straight to the tree items; nothing is copied to `list` until the dialog is
        // accepted.
        dlg.list()->topLevelItem(0)->setText(0, QStringLiteral("renamed"));
        dlg.list()->topLevelItem(1)->setSelected(true);
        dlg.DeleteSelectedRows();
        QTest::mouseClick(Button(dlg, 2), Qt::LeftButton);
        EXPECT_TRUE(SameList(list, before)) << "Cancel changes nothing";
    }
    CUserMotionSettingDlg dlg(nullptr, list);
    dlg.list()->topLevelItem(0)->setText(0, QStringLiteral("renamed"));
    dlg.list()->topLevelItem(1)->setSelected(true);
    dlg.DeleteSelectedRows();
    dlg.accept();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::u16string(list[0].TITLE), u"renamed");
    EXPECT_EQ(list[0].body.BODY_AMSD_SPEED, 1);
    // Deleting row 1 moves the third entry to index 1, unchanged in every byte.
    EXPECT_EQ(std::memcmp(&list[1], &before[2], sizeof list[1]), 0);
}

TEST_F(UserMotionListDlgTest, TooLongNameKeepsTheDialogOpen) {
    std::vector<tagUSER_MOTION_DATA> list{Entry(u"a", 1)};
    const auto before = list;
    testing::MessageLog log;
    CUserMotionSettingDlg dlg(nullptr, list);
    dlg.SetMessageSink(log.Sink());
    dlg.show();
    // A 64-character name must be rejected with exactly one message through the sink, without
    // closing the dialog or writing back.
    dlg.list()->topLevelItem(0)->setText(0, QString(64, QLatin1Char('n')));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(log.texts.size(), 1u);
    EXPECT_TRUE(SameList(list, before));
}

}  // namespace
}  // namespace dialogs
