/*
 * Checks the shift-shock dialog's controls: rate sliders in tenths with labels that follow them,
 * and the enable box that greys out every gear. It also checks that OK writes all values or
 * nothing, and that Cancel writes nothing. The last test checks that the motion dialog shows the
 * shift-shock button only when its targets come from a soft record. Controls are found by their
 * "idc<id>" object names, and messages go to a MessageLog.
 */
#include "shift_shock_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

#include "motion_setting_dlg.h"
#include "qt_test_app.h"

namespace dialogs {
namespace {

using testing::App;
using testing::MessageLog;

// Every gear at rate 1.5 and timer 50, with the setting enabled.
ShiftShockSetting Stored() {
    ShiftShockSetting s;
    std::memset(&s, 0, sizeof s);
    s.SHIFTSHOCK_VALID = 1;
    for (int g = 0; g < kShiftShockGears; ++g) {
        s.SHIFTSHOCK_RATE[g] = 1.5;
        s.SHIFTSHOCK_TIMER[g] = 50;
    }
    return s;
}

template <class W>
W* Find(QWidget& dlg, int id) {
    W* w = dlg.findChild<W*>(QStringLiteral("idc%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

class ShiftShockDlgTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
};

TEST_F(ShiftShockDlgTest, StoredRateShowsPosition15AndLabel) {
    ShiftShockSetting s = Stored();
    CDlgShiftShock dlg(&s);
    // A rate of 1.5 sits at slider position 15 and its label reads "1.5".
    EXPECT_EQ(Find<QSlider>(dlg, 1279)->value(), 15);
    EXPECT_EQ(Find<QLabel>(dlg, 1280)->text(), QStringLiteral("1.5"));
    // Moving a slider updates its label at once: 42 shows "4.2".
    Find<QSlider>(dlg, 1281)->setValue(42);
    EXPECT_EQ(Find<QLabel>(dlg, 1282)->text(), QStringLiteral("4.2"));
}

TEST_F(ShiftShockDlgTest, UncheckingDisablesTheValuesButOkStillWritesThem) {
    ShiftShockSetting s = Stored();
    CDlgShiftShock dlg(&s);
    dlg.show();
    Find<QSlider>(dlg, 1289)->setValue(33);
    // On the box itself: the widget is as wide as the dialog, its text is not.
    auto* box = Find<QCheckBox>(dlg, 1291);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    for (int g = 0; g < kShiftShockGears; ++g) {
        EXPECT_FALSE(Find<QSlider>(dlg, kShiftRateSliders[g])->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(dlg, kShiftTimerEdits[g])->isEnabled());
    }
    // OK writes all gears even though the box is off: slider 1289 at 33 gives gear 5 a rate of
    // 3.3, and the timers stay at 50.
    QTest::mouseClick(Find<QPushButton>(dlg, 1), Qt::LeftButton);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(s.SHIFTSHOCK_VALID, 0);
    EXPECT_DOUBLE_EQ(s.SHIFTSHOCK_RATE[5], 3.3);
    EXPECT_EQ(s.SHIFTSHOCK_TIMER[5], 50);
}

TEST_F(ShiftShockDlgTest, BadTimerKeepsTheDialogOpenAndCancelWritesNothing) {
    ShiftShockSetting s = Stored();
    const ShiftShockSetting before = s;
    MessageLog log;
    CDlgShiftShock dlg(&s);
    dlg.SetMessageSink(log.Sink());
    dlg.show();
    // 10001 is one over the largest timer, so accept refuses with one message and writes nothing.
    Find<QLineEdit>(dlg, 1270)->setText(QStringLiteral("10001"));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    Find<QSlider>(dlg, 1279)->setValue(90);
    // After a refused OK, Cancel still discards the slider move.
    QTest::mouseClick(Find<QPushButton>(dlg, 2), Qt::LeftButton);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(ShiftShockDlgTest, MotionDialogButtonShownForASoftOnly) {
    tagSETTING_DATA record{};
    MotionTargets soft;
    soft.body = &record.body;
    soft.seat = &record.chair;
    soft.base = &record.bodyBase;
    soft.shiftShock = &record.shiftShock;
    // Targets with a shiftShock pointer and all seven flags (127) show button 32782; user-motion
    // targets, which have a vehicle instead, hide it.
    CMotionSettingDlg forSoft(nullptr, soft, 127, {}, QStringLiteral("m"));
    EXPECT_FALSE(Find<QPushButton>(forSoft, 32782)->isHidden());

    tagUSER_MOTION_DATA entry{};
    MotionTargets user;
    user.body = &entry.body;
    user.seat = &entry.chair;
    user.base = &entry.bodyBase;
    user.vehicle = &entry.vehicle;
    CMotionSettingDlg forUser(nullptr, user, kUserMotionSupportFlags, {}, QStringLiteral("u"));
    EXPECT_TRUE(Find<QPushButton>(forUser, 32782)->isHidden());
}

}  // namespace
}  // namespace dialogs
