/*
 * Drives the motion-setting dialog through its widgets on the offscreen platform and checks both
 * what the controls show and which bytes of the stored record change. Each test fills a record
 * with SoftRecord, opens the dialog on pointers into it, acts on controls found by their "idc<id>"
 * object names, then closes with OK, Cancel or accept(). Where OK must write, the expected bytes
 * come from running LoadMotionForm and ApplyMotionForm on a copy with the same edits. The dialog
 * must match those functions exactly, and a memcmp of the whole record catches any other write.
 * Messages go to a MessageLog instead of a modal box.
 */
#include "motion_setting_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

#include "linked_edit.h"
#include "platform/text.h"
#include "qt_test_app.h"

namespace dialogs {
namespace {

using testing::App;
using testing::MessageLog;

/// A soft's record with every byte set, so any byte OK should not touch shows up.
tagSETTING_DATA SoftRecord() {
    tagSETTING_DATA r;
    // The fill leaves non-zero bytes in every field outside the motion groups; those groups are
    // then reset and given plausible values, while shiftShock keeps the fill apart from its flag.
    std::memset(&r, 0x5A, sizeof r);
    platform::CopyToFixed(r.game.GAME_USER, u"driver");
    r.body = BodySetting{};
    r.body.BODY_MODE = 1;
    r.body.BODY_AMSD_SPEED = 100;
    r.body.BODY_AMSD_ACCEL = 1000;
    r.body.BODY_AMSD_SLOWDOWN = 1000;
    r.body.BODY_AVG = 5;
    r.body.BODY_RATE_FR = 2.5;
    r.body.BODY_RATE_FL = 1.2;
    r.body.BODY_RATE_UD = 0.3;
    // A non-zero padding value, so the whole-record comparison fails if the dialog's write path
    // changes it where ApplyMotionForm does not.
    r.body.pad20 = 77;
    r.chair = ChairSetting{};
    r.chair.CHAIR_MODE = 1;
    r.chair.CHAIR_AMSD_SPEED = 200;
    r.chair.CHAIR_AMSD_ACCEL = 900;
    r.chair.CHAIR_AMSD_SLOWDOWN = 900;
    r.chair.CHAIR_AMSD2_SPEED = 100;
    r.chair.CHAIR_AMSD2_ACCEL = 800;
    r.chair.CHAIR_AMSD2_SLOWDOWN = 800;
    r.chair.CHAIR_AVG = 10;
    r.chair.CHAIR_RATE_FB = 6.5;
    r.chair.CHAIR_RATE_RL = 3.5;
    r.chair.CHAIR_RATE_R_R = 6.5;
    r.chair.CHAIR_RATE_R_F = 1.0;
    // About 30 degrees in radians; the dialog shows it as "30.0" with slider 1015 at 300, as
    // SlideStartShowsDegrees checks.
    r.chair.CHAIR_SLIDE_S = 0.5236;
    r.bodyBase = BodyBaseSetting{};
    r.bodyBase.BODYBASE_MODE = 1;
    r.bodyBase.BODYBASE_F_AMSD_SPEED = 50;
    r.bodyBase.BODYBASE_F_AMSD_ACCEL = 500;
    r.bodyBase.BODYBASE_F_AMSD_SLOWDOWN = 500;
    r.bodyBase.BODYBASE_R_AMSD_SPEED = 60;
    r.bodyBase.BODYBASE_R_AMSD_ACCEL = 600;
    r.bodyBase.BODYBASE_R_AMSD_SLOWDOWN = 600;
    r.bodyBase.BODYBASE_OVER_F = 1.0;
    r.bodyBase.BODYBASE_OVER_R = 1.0;
    r.bodyBase.BODYBASE_REAR_MODOSHI = 10;
    r.bodyBase.BODYBASE_REAR_ZERO = 100;
    r.bodyBase.BODYBASE_FRONT_MODOSHI = 10;
    r.bodyBase.BODYBASE_FRONT_ZERO = 100;
    r.bodyBase.BODYBASE_MULTI_4 = 1.0;
    r.bodyBase.BODYBASE_MULTI_5 = 1.0;
    r.bodyBase.BODYBASE_MULTI_7 = 1.0;
    r.bodyBase.BODYBASE_MULTI_8 = 1.0;
    r.bodyBase.BODYBASE_MULTI_9 = 1.0;
    r.shiftShock.SHIFTSHOCK_VALID = 1;
    return r;
}

// Sum 127, all seven support bits set; tests that drop bits pass a narrower mask.
constexpr int kAllSoftFlags = 1 | 2 | 4 | 8 | 16 | 32 | 64;

class MotionSettingDlgTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }

    // The targets point into the caller's record, so the record must outlive the dialog. The
    // default pointers go to defaults_, which a test may edit before calling this to change what
    // Reset loads.
    std::unique_ptr<CMotionSettingDlg> OpenForSoft(tagSETTING_DATA& record, int flags) {
        MotionTargets t;
        t.body = &record.body;
        t.seat = &record.chair;
        t.base = &record.bodyBase;
        t.shiftShock = &record.shiftShock;
        t.defaultBody = &defaults_.body;
        t.defaultSeat = &defaults_.chair;
        t.defaultBase = &defaults_.bodyBase;
        auto dlg = std::make_unique<CMotionSettingDlg>(nullptr, t, flags, std::vector<SoftItem>{},
                                                       QStringLiteral("motion"));
        // Errors land in log_ rather than in a modal box, which would block the test.
        dlg->SetMessageSink(log_.Sink());
        return dlg;
    }

    template <class W>
    static W* Find(QWidget& dlg, int id) {
        // EXPECT_NE records a missing control without stopping the test, so callers then receive
        // null.
        W* w = dlg.findChild<W*>(QStringLiteral("idc%1").arg(id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }

    static void Type(QWidget& dlg, int editId, const char* text) {
        auto* edit = Find<QLineEdit>(dlg, editId);
        // The edit must turn writable on click before typing; Enter commits the text, after which
        // the test expects it read-only again.
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_FALSE(edit->isReadOnly());
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    tagSETTING_DATA defaults_ = SoftRecord();
    MessageLog log_;
};

// One typing case: the text typed into an edit, the slider position it must produce and the text
// the edit shows afterwards.
struct TypedCase {
    int editId;
    int sliderId;
    const char* typed;
    int position;
    const char* shown;
};

class MotionSettingTypingTest : public MotionSettingDlgTest,
                                public ::testing::WithParamInterface<TypedCase> {};

TEST_P(MotionSettingTypingTest, EnterMovesSliderAndShowsRoundedValue) {
    tagSETTING_DATA record = SoftRecord();
    auto dlg = OpenForSoft(record, kAllSoftFlags);
    dlg->show();
    const TypedCase& c = GetParam();
    Type(*dlg, c.editId, c.typed);
    EXPECT_EQ(Find<QSlider>(*dlg, c.sliderId)->value(), c.position);
    auto* edit = Find<QLineEdit>(*dlg, c.editId);
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(dlg->isVisible()) << "Enter must not close the dialog";
}

// Slider 1008 works in tenths: "2.56" rounds to 26 and shows "2.6", "2.54" gives 25, and "75"
// clamps to 500, shown "50.0". Edit 1027 shows whole numbers and lifts "0" to position 1. "12.34"
// on 1038 gives 123. Non-numeric "x" on 1070 falls to position 1, shown "0.01".
INSTANTIATE_TEST_SUITE_P(Edits, MotionSettingTypingTest,
                         ::testing::Values(TypedCase{1030, 1008, "2.56", 26, "2.6"},
                                           TypedCase{1030, 1008, "2.54", 25, "2.5"},
                                           TypedCase{1030, 1008, "75", 500, "50.0"},
                                           TypedCase{1027, 1005, "0", 1, "1"},
                                           TypedCase{1038, 1015, "12.34", 123, "12.3"},
                                           TypedCase{1070, 1069, "x", 1, "0.01"}));

TEST_F(MotionSettingDlgTest, SlideStartShowsDegrees) {
    tagSETTING_DATA record = SoftRecord();
    auto dlg = OpenForSoft(record, kAllSoftFlags);
    // 0.5236 radians times about 57.2958 degrees per radian is 30.0 degrees, held in tenths as
    // 300.
    EXPECT_EQ(Find<QSlider>(*dlg, 1015)->value(), 300);
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1038)->text(), QStringLiteral("30.0"));
}

TEST_F(MotionSettingDlgTest, OkWritesExactlyTheMotionGroups) {
    tagSETTING_DATA record = SoftRecord();
    tagSETTING_DATA expected = record;
    auto dlg = OpenForSoft(record, kAllSoftFlags);
    Find<QSlider>(*dlg, 1005)->setValue(42);
    // Box 1248 is the form's seatEffect flag, as the expected-record setup below mirrors.
    Find<QCheckBox>(*dlg, 1248)->setChecked(true);
    QTest::mouseClick(Find<QPushButton>(*dlg, 1), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);

    MotionForm form;
    // The expected record is built from an untouched copy through the same form functions, with
    // only the two edits made on the dialog.
    LoadMotionForm(form, &expected.body, &expected.chair, &expected.bodyBase, kAllSoftFlags);
    form.positions[0] = 42;
    form.seatEffect = true;
    ApplyMotionForm(form, expected.body, expected.chair, expected.bodyBase);
    EXPECT_EQ(record.body.BODY_AMSD_SPEED, 42);
    // The slide start is written back from its shown degree value, so 0.5236 becomes 30.0 /
    // 57.2958 rather than keeping the stored radians.
    EXPECT_DOUBLE_EQ(record.chair.CHAIR_SLIDE_S, 30.0 / 57.2958);
    // Any byte outside the motion groups, such as the game name, the shift-shock fill or pad20,
    // must stay as it was.
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

TEST_F(MotionSettingDlgTest, CancelWritesNothing) {
    tagSETTING_DATA record = SoftRecord();
    const tagSETTING_DATA before = record;
    auto dlg = OpenForSoft(record, kAllSoftFlags);
    Find<QSlider>(*dlg, 1005)->setValue(42);
    Find<QComboBox>(*dlg, 1002)->setCurrentIndex(0);
    // The dialog keeps its own copy of the shift-shock setting; changing it here checks that
    // Cancel does not copy it back.
    dlg->shiftShockCopy().SHIFTSHOCK_VALID = 0;
    QTest::mouseClick(Find<QPushButton>(*dlg, 2), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(MotionSettingDlgTest, EscapeDoesNotClose) {
    tagSETTING_DATA record = SoftRecord();
    auto dlg = OpenForSoft(record, kAllSoftFlags);
    dlg->show();
    // On a plain QDialog, Escape rejects and Return triggers the default button; neither may close
    // this one.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(MotionSettingDlgTest, MissingSeatRateFlagsDisableSlidersAndStoreZero) {
    tagSETTING_DATA record = SoftRecord();
    // Bits 4 and 8 are left out. Sliders 1012 and 1018 must be disabled at 0 with edits showing
    // "0.0". OK then stores 0.0 over the 6.5 and 3.5 the record held.
    auto dlg = OpenForSoft(record, 1 | 2 | 16 | 32 | 64);
    for (int id : {1012, 1018}) {
        EXPECT_FALSE(Find<QSlider>(*dlg, id)->isEnabled());
        EXPECT_EQ(Find<QSlider>(*dlg, id)->value(), 0);
    }
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1035)->text(), QStringLiteral("0.0"));
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1041)->text(), QStringLiteral("0.0"));
    dlg->accept();
    EXPECT_EQ(record.chair.CHAIR_RATE_FB, 0.0);
    EXPECT_EQ(record.chair.CHAIR_RATE_RL, 0.0);
}

TEST_F(MotionSettingDlgTest, ModeCombosOfferWhatTheSoftSupports) {
    tagSETTING_DATA record = SoftRecord();
    // With only bit 2, the body mode combo offers its first entry plus one mode with item data 2,
    // and combo 1003 offers its first entry alone.
    auto dlg = OpenForSoft(record, 2);
    auto* body = Find<QComboBox>(*dlg, 1002);
    ASSERT_EQ(body->count(), 2);
    EXPECT_EQ(body->itemData(1).toInt(), 2);
    // The stored gravity mode is not supported: "not operated" is shown and saved.
    EXPECT_EQ(body->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>(*dlg, 1003)->count(), 1);
    dlg->accept();
    // OK writes mode 0 over the stored 1, since that mode was not offered.
    EXPECT_EQ(record.body.BODY_MODE, 0);
}

TEST_F(MotionSettingDlgTest, ResetLoadsTheSoftsFactoryValues) {
    tagSETTING_DATA record = SoftRecord();
    // Changed before the dialog opens, which holds pointers to these defaults.
    defaults_.body.BODY_AMSD_SPEED = 222;
    defaults_.chair.CHAIR_SLIDE_S = 0.0;
    auto dlg = OpenForSoft(record, kAllSoftFlags);
    auto* reset = Find<QPushButton>(*dlg, 1033);
    EXPECT_FALSE(reset->isHidden());
    // Reset fills only the controls from the defaults: 222 on slider 1005 and edit 1027, and 0.0
    // radians shown as "0.0" degrees.
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(Find<QSlider>(*dlg, 1005)->value(), 222);
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1027)->text(), QStringLiteral("222"));
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1038)->text(), QStringLiteral("0.0"));
    EXPECT_EQ(record.body.BODY_AMSD_SPEED, 100) << "reset writes nothing before OK";
}

class UserMotionDlgTest : public MotionSettingDlgTest {
  protected:
    // User-motion targets carry vehicle and currentVehicle instead of shiftShock and defaults;
    // current may be null. The soft list is given unsorted.
    std::unique_ptr<CMotionSettingDlg> OpenForUserMotion(tagUSER_MOTION_DATA& entry,
                                                         const VehicleInfo* current) {
        MotionTargets t;
        t.body = &entry.body;
        t.seat = &entry.chair;
        t.base = &entry.bodyBase;
        t.vehicle = &entry.vehicle;
        t.currentVehicle = current;
        std::vector<SoftItem> softs{{u"zeta.exe", u"Zeta Racing"}, {u"alpha.exe", u"alpha kart"}};
        auto dlg = std::make_unique<CMotionSettingDlg>(nullptr, t, kUserMotionSupportFlags, softs,
                                                       QStringLiteral("user motion"));
        dlg->SetMessageSink(log_.Sink());
        return dlg;
    }

    // Same motion values as SoftRecord, the first listed soft's key with its title in a different
    // case, and SHIFTSHOCK_VALID 9 so any shift-shock write would show.
    tagUSER_MOTION_DATA Entry() {
        tagUSER_MOTION_DATA e{};
        const tagSETTING_DATA r = SoftRecord();
        e.body = r.body;
        e.chair = r.chair;
        e.bodyBase = r.bodyBase;
        platform::CopyToFixed(e.TITLE, u"mine");
        platform::CopyToFixed(e.vehicle.gameKey, u"zeta.exe");
        platform::CopyToFixed(e.vehicle.gameTitle, u"ZETA RACING");
        platform::CopyToFixed(e.vehicle.vehicleName, u"old car");
        e.shiftShock.SHIFTSHOCK_VALID = 9;
        return e;
    }
};

TEST_F(UserMotionDlgTest, ResetHiddenAndSoftSelectedFromTheEntry) {
    tagUSER_MOTION_DATA e = Entry();
    auto dlg = OpenForUserMotion(e, nullptr);
    EXPECT_TRUE(Find<QPushButton>(*dlg, 1033)->isHidden());
    auto* soft = Find<QComboBox>(*dlg, 1061);
    ASSERT_EQ(soft->count(), 2);
    EXPECT_EQ(soft->itemText(0), QStringLiteral("alpha kart"));  // sorted
    // The combo shows the list's title, not the stored upper-case one.
    EXPECT_EQ(soft->currentText(), QStringLiteral("Zeta Racing"));
    EXPECT_EQ(Find<QLineEdit>(*dlg, 1062)->text(), QStringLiteral("old car"));
}

TEST_F(UserMotionDlgTest, OkWritesSoftAndVehicleButNotTheShiftShock) {
    tagUSER_MOTION_DATA e = Entry();
    tagUSER_MOTION_DATA expected = e;
    VehicleInfo current{};
    platform::CopyToFixed(current.gameTitle, u"alpha kart");
    platform::CopyToFixed(current.vehicleName, u"new car");
    auto dlg = OpenForUserMotion(e, &current);
    // Button 1063 takes the current vehicle's title and name into the controls; on OK the title
    // "alpha kart" is looked up to store the key "alpha.exe".
    QTest::mouseClick(Find<QPushButton>(*dlg, 1063), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(*dlg, 1), Qt::LeftButton);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);

    MotionForm form;
    LoadMotionForm(form, &expected.body, &expected.chair, &expected.bodyBase,
                   kUserMotionSupportFlags);
    ApplyMotionForm(form, expected.body, expected.chair, expected.bodyBase);
    platform::CopyToFixed(expected.vehicle.gameKey, u"alpha.exe");
    platform::CopyToFixed(expected.vehicle.gameTitle, u"alpha kart");
    platform::CopyToFixed(expected.vehicle.vehicleName, u"new car");
    // Everything else, SHIFTSHOCK_VALID 9 included, must match the form round trip.
    EXPECT_EQ(std::memcmp(&e, &expected, sizeof e), 0);
}

TEST_F(UserMotionDlgTest, TypedUnknownSoftLeavesSoftAndVehicleAsTheyWere) {
    tagUSER_MOTION_DATA e = Entry();
    const VehicleInfo before = e.vehicle;
    auto dlg = OpenForUserMotion(e, nullptr);
    auto* soft = Find<QComboBox>(*dlg, 1061);
    // A title matching no listed soft: OK still succeeds but leaves the whole vehicle record
    // unchanged, even the edited name.
    soft->lineEdit()->clear();
    QTest::keyClicks(soft->lineEdit(), QStringLiteral("Unknown Game"));
    Find<QLineEdit>(*dlg, 1062)->setText(QStringLiteral("other car"));
    dlg->accept();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(std::memcmp(&e.vehicle, &before, sizeof before), 0);
}

TEST_F(UserMotionDlgTest, TooLongVehicleNameKeepsTheDialogOpenAndWritesNothing) {
    tagUSER_MOTION_DATA e = Entry();
    const tagUSER_MOTION_DATA before = e;
    auto dlg = OpenForUserMotion(e, nullptr);
    dlg->show();
    Find<QSlider>(*dlg, 1005)->setValue(10);
    // 64 characters is one over the limit. The single message must name 63, the dialog stays open,
    // and the slider change is not written either.
    Find<QLineEdit>(*dlg, 1062)->setText(QString(64, QLatin1Char('v')));
    QTest::mouseClick(Find<QPushButton>(*dlg, 1), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(log_.texts.size(), 1u);
    EXPECT_TRUE(log_.texts[0].contains(QStringLiteral("63")));
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
    // Exactly 63 characters is accepted and stored in full.
    Find<QLineEdit>(*dlg, 1062)->setText(QString(63, QLatin1Char('v')));
    QTest::mouseClick(Find<QPushButton>(*dlg, 1), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(platform::FixedView(e.vehicle.vehicleName).size(), 63u);
}

}  // namespace
}  // namespace dialogs
