// The monitor dialog: value texts as plain functions, and the window itself (offscreen) opened
// through the library's export and fed by real cueing steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cstring>

#include "monitor_fields.h"
#include "ormcs/ormcs.h"

namespace {

// Checks left padding, a sign, width growth past ten characters, each value kind and an unknown
// control.
TEST(MonitorFields, FormatsOfEveryKind) {
    EXPECT_EQ(monitor::FormatFixed(1.5), "   1.50000");
    EXPECT_EQ(monitor::FormatFixed(-12345.678901), "-12345.67890");
    // The largest doubles are written whole: 309 digits, sign, point and 5 decimals.
    const std::string huge = monitor::FormatFixed(-1.7976931348623157e308);
    // 316 is 309 integer digits, the minus sign, the point and five decimals.
    EXPECT_EQ(huge.size(), 316u);
    EXPECT_EQ(huge.substr(0, 4), "-179");
    EXPECT_EQ(huge.substr(huge.size() - 6), ".00000");
    // Zero-initialised, so every field not set below formats as zero.
    MonitorBlock b{};
    b.bodyAverage.localVelZ = -27.777777;
    b.bodyAverage.wheelRotRR = 3.0;
    b.effect.slideAmount = 0.15;
    b.status.gear = -1;
    b.status.position = 12;
    b.status.rpm = 7000.25;
    const char16_t name[] = u"Car \u00e9";
    // sizeof name includes the terminating char16_t, so the copied name is terminated.
    std::memcpy(b.status.name, name, sizeof name);
    EXPECT_EQ(monitor::FormatField(1029, b), u" -27.77778");
    EXPECT_EQ(monitor::FormatField(1030, b), u"   3.00000");
    EXPECT_EQ(monitor::FormatField(1027, b), u"   0.15000");
    EXPECT_EQ(monitor::FormatField(1024, b), u"-1");
    EXPECT_EQ(monitor::FormatField(1017, b), u"12");
    EXPECT_EQ(monitor::FormatField(1001, b), u"7000.25000");
    EXPECT_EQ(monitor::FormatField(1031, b), u"Car \u00e9");
    // A name without terminator is cut at its array.
    for (auto& c : b.status.name)
        c = u'x';
    // With no terminator anywhere, the text stops at the array's end and has exactly that many
    // characters.
    EXPECT_EQ(monitor::FormatField(1031, b).size(), static_cast<size_t>(kVehicleNameChars));
    EXPECT_EQ(monitor::FormatField(9999, b), u"");
    // 13 motion values, the slide amount and 18 status values.
    EXPECT_EQ(monitor::Fields().size(), 32u);
}

// Also checks visibility, so a closed window still waiting for deletion is not found.
QWidget* OpenDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "IDD_MANAGEMENT_DLG" && w->isVisible())
            return w;
    }
    return nullptr;
}

QString ValueText(QWidget* dlg, int id) {
    auto* label = dlg->findChild<QLabel*>(QString("idc%1").arg(id));
    // A lost label then fails the comparison instead of dereferencing null.
    return label != nullptr ? label->text() : QString("<missing>");
}

// Flushes deferred deletions both before and after the posted events, so windows deleted on close
// are gone and queued blocks are shown before the test checks.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ManagementDialog, StepsWhileOpenShowTheirValuesAndCloseReopens) {
    int argc = 1;
    char arg0[] = "monitor_test";
    char* argv[] = {arg0, nullptr};
    // The open export refuses without a widget application on the calling thread.
    QApplication app(argc, argv);

    // 0 is success; while a window is open, a second call returns -1.
    ASSERT_EQ(ormcsShowManagementDlg(0), 0);
    EXPECT_EQ(ormcsShowManagementDlg(0), -1) << "already open";
    QWidget* dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("通信データ確認"));
    EXPECT_EQ(ValueText(dlg, 1025), "1") << "placeholder until the first block";
    EXPECT_EQ(ValueText(dlg, 1027), "201");

    // Body window 1, seat window 1: the step drives once all rings, the fifty-sample one
    // included, are full, and only then posts its block.
    BodySetting body{};
    body.BODY_AVG = 1;
    ChairSetting chair{};
    chair.CHAIR_AVG = 1;
    BodyBaseSetting base{};
    ASSERT_EQ(ormcsSetStateControlMicon(&body, &chair, &base, nullptr), 0);
    MotionBlock m{};
    m.localVelX = 1.25;
    m.gZ = -0.5;
    m.wheelRotFL = 2.0;
    VehicleStatus s{};
    s.gear = 3;
    s.speed = 123.456;
    const char16_t name[] = u"Test car";
    std::memcpy(s.name, name, sizeof name);
    BoardInfo board{};
    for (int i = 0; i < 49; ++i) {
        // The fifty-sample ring is not yet full, so each of these steps fails and posts no block.
        ASSERT_EQ(ormcsSendControlMicon(&m, &s, &board, 0, nullptr), -1);
    }
    Settle();
    EXPECT_EQ(ValueText(dlg, 1025), "1") << "failed steps post nothing";
    // The fiftieth step fills every ring, drives and posts its block.
    ormcsSendControlMicon(&m, &s, &board, 0, nullptr);
    Settle();
    EXPECT_EQ(ValueText(dlg, 1025), "   1.25000");
    EXPECT_EQ(ValueText(dlg, 1005), "  -0.50000");
    EXPECT_EQ(ValueText(dlg, 1010), "   2.00000");
    EXPECT_EQ(ValueText(dlg, 1024), "3");
    EXPECT_EQ(ValueText(dlg, 1002), " 123.45600");
    EXPECT_EQ(ValueText(dlg, 1031), "Test car");
    // The slide amount stays zero for this input.
    EXPECT_EQ(ValueText(dlg, 1027), "   0.00000");

    // Enter is ignored; Escape closes like the close button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // accept() is empty and the close button is not a default button, so the window stays.
    QApplication::sendEvent(dlg, &enter);
    Settle();
    ASSERT_EQ(OpenDialog(), dlg);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dlg, &escape);
    Settle();
    EXPECT_EQ(OpenDialog(), nullptr);
    // Steps while closed post nothing (and leak nothing under the sanitizers).
    ormcsSendControlMicon(&m, &s, &board, 0, nullptr);

    ASSERT_EQ(ormcsShowManagementDlg(0), 0) << "a fresh window after closing";
    dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr);
    // The block is still queued when the window closes; the event that owns it is destroyed with
    // it.
    ormcsSendControlMicon(&m, &s, &board, 0, nullptr);  // queued, then the window goes
    auto* close = dlg->findChild<QPushButton*>("idc2");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QString::fromUtf8("閉じる"));
    close->click();
    Settle();
    EXPECT_EQ(OpenDialog(), nullptr);
    // Each close allows a fresh window.
    EXPECT_EQ(ormcsShowManagementDlg(0), 0);
    // Closes that window so the test leaves none behind.
    OpenDialog()->close();
    Settle();
}

TEST(ManagementDialog, WithoutApplicationTheDialogCannotOpen) {
    // No QApplication exists in this test, so opening fails.
    EXPECT_EQ(ormcsShowManagementDlg(0), -1);
}

}  // namespace
