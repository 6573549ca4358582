/*
 * Drives the Qt dialog CDlgActuatorSetting through its widgets, found by the object name "idc"
 * plus the control id. The actuator moves go to a RecordedMoves in place of real sends, and
 * messages go to a MessageLog. Each test opens the dialog on a patterned record, then types,
 * clicks or sets widgets. It then checks the recorded commands, the widget states, or the record
 * after OK (id 1) or Cancel (id 2). The effect test sends from a worker thread, so the recorder
 * guards its state with one mutex and the tests poll with qWaitFor.
 */
#include "actuator_setting_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "actuator_form.h"
#include "actuator_moves.h"
#include "actuator_page.h"
#include "qt_test_app.h"
#include "settings/hardware_setting_files.h"

namespace dialogs {
namespace {

using testing::App;
using testing::MessageLog;

/// The commands the dialog would send, from the user-interface thread and the effect worker.
class RecordedMoves final : public ActuatorMoves {
  public:
    // Records each command under the lock and reports success, so the dialog never sees a failed
    // send.
    bool Send(const ActuatorCommand& command) override {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.push_back(command);
        return true;
    }
    // Counts centring calls; the close test expects exactly one per page.
    bool SendCentres() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++centres_;
        return true;
    }
    // Returns a copy taken under the lock, so a test can inspect it while the worker keeps
    // appending.
    std::vector<ActuatorCommand> sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    int centres() {
        std::lock_guard<std::mutex> lock(mutex_);
        return centres_;
    }
    // Resets both the command list and the centring count, so later checks see only new sends.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.clear();
        centres_ = 0;
    }

  private:
    std::mutex mutex_;
    std::vector<ActuatorCommand> sent_;
    int centres_ = 0;
};

/// The factory record under a byte pattern, so every byte OK must not touch is visible.
ActuatorSetting Stored(int type) {
    // Every slot gets Data1 100 and Data2 50; the effect test expects these as period and
    // amplitude.
    ActuatorSetting s;
    std::memset(&s, 0x5A, sizeof s);
    const ActuatorSetting defaults = settings::DefaultActuatorSetting();
    for (int k = 0; k < kActuatorSlotCount; ++k) {
        s.slot[k].INF_AXISNO = defaults.slot[k].INF_AXISNO;
        s.slot[k].INF_CENTER = defaults.slot[k].INF_CENTER;
        s.slot[k].INF_STROKE = defaults.slot[k].INF_STROKE;
        s.slot[k].INF_DATA1 = 100;
        s.slot[k].INF_DATA2 = 50;
        s.slot[k].INF_REVERSE = 0;
    }
    for (int g = 0; g < kActuatorGeometryCount; ++g)
        s.geometry[g] = defaults.geometry[g];
    // OM may be any value, including an unknown type such as 9.
    s.OM = type;
    return s;
}

class ActuatorSettingDlgTest : public ::testing::Test {
  protected:
    // Ensures the Qt application exists before any widget is built.
    void SetUp() override { App(); }

    // The dialog has no parent and writes into the caller's record; the sink is set before show so
    // that every message lands in log_.
    std::unique_ptr<CDlgActuatorSetting> Open(ActuatorSetting* record) {
        auto dlg = std::make_unique<CDlgActuatorSetting>(nullptr, record, &moves_);
        dlg->SetMessageSink(log_.Sink());
        dlg->show();
        return dlg;
    }

    template <class W>
    static W* Find(QWidget& parent, int id) {
        // A missing control is reported with its id, and null is returned.
        W* w = parent.findChild<W*>(QStringLiteral("idc%1").arg(id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }

    // Focuses the edit with a click, requires it to be editable, types the text and commits it
    // with Return.
    static void Type(QWidget& page, int editId, const char* text) {
        auto* edit = Find<QLineEdit>(page, editId);
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_FALSE(edit->isReadOnly());
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    static void Click(QWidget& parent, int id) {
        QTest::mouseClick(Find<QPushButton>(parent, id), Qt::LeftButton);
    }

    static void ChooseLayout(CDlgActuatorSetting& dlg, int type) {
        // Control 1149 is the layout combo; it selects the item whose data equals the type.
        auto* combo = Find<QComboBox>(dlg, 1149);
        combo->setCurrentIndex(combo->findData(type));
    }

    // Dialogs are locals of each test, so these members outlive them.
    RecordedMoves moves_;
    MessageLog log_;
};

// A stored type 4 opens on tab index 2, the third page in tab order.
TEST_F(ActuatorSettingDlgTest, TheComboChoosesThePageAndTabsFollowIt) {
    ActuatorSetting record = Stored(4);
    auto dlg = Open(&record);
    auto* tabs = Find<QTabBar>(*dlg, 1150);
    auto* stack = dlg->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(dlg->SelectedLayout(), 4);
    EXPECT_EQ(stack->currentWidget(), dlg->PageOf(4));
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_TRUE(dlg->PageOf(4)->isEnabled());
    EXPECT_FALSE(dlg->PageOf(2)->isEnabled());

    // Clicking another tab does not change the layout.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(stack->currentWidget(), dlg->PageOf(4));

    // Choosing type 3 in the combo moves both the tab bar and the stack to tab index 3.
    ChooseLayout(*dlg, 3);
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(stack->currentWidget(), dlg->PageOf(3));

    // Not operated: no page, and a clicked tab stays selected.
    ChooseLayout(*dlg, 0);
    EXPECT_EQ(dlg->SelectedLayout(), 0);
    for (int type = 1; type <= 5; ++type)
        EXPECT_FALSE(dlg->PageOf(type)->isEnabled()) << type;
    EXPECT_NE(stack->currentWidget(), nullptr);
    for (int type = 1; type <= 5; ++type)
        EXPECT_NE(stack->currentWidget(), dlg->PageOf(type));
    tabs->setCurrentIndex(4);
    EXPECT_EQ(tabs->currentIndex(), 4);

    // An unknown stored type opens on "not operated".
    ActuatorSetting odd = Stored(9);
    EXPECT_EQ(Open(&odd)->SelectedLayout(), 0);
}

// The record is stored as type 2; the test switches to type 4, edits that page, and a change on
// page 2 must not be saved.
TEST_F(ActuatorSettingDlgTest, OkWritesExactlyThePageOfTheChosenLayout) {
    ActuatorSetting record = Stored(2);
    const ActuatorSetting before = record;
    auto dlg = Open(&record);
    ChooseLayout(*dlg, 4);
    CTabDlgASTBase& page = *dlg->PageOf(4);
    Type(page, 1138, "18.5");                         // body FL centre
    Find<QCheckBox>(page, 1259)->setChecked(true);    // base R reversed
    Find<QComboBox>(page, 1256)->setCurrentIndex(3);  // base F on axis 3
    Find<QSlider>(page, 1157)->setValue(960);         // front tread
    Find<QSlider>(page, 1153)->setValue(77);          // Data2
    // Another page's changes are not written.
    Find<QSlider>(*dlg->PageOf(2), 1127)->setValue(1000);

    // The expected record is built from the page's own form before OK, so the record after OK must
    // match it byte for byte.
    ActuatorSetting expected = before;
    SavePageForm(page.page(), page.ReadForm(), expected);
    Click(*dlg, 1);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
    EXPECT_EQ(record.OM, 4);
    EXPECT_EQ(record.slot[22].INF_CENTER, 1850);
    EXPECT_EQ(record.slot[30].INF_REVERSE, 1);
    EXPECT_EQ(record.slot[29].INF_AXISNO, 3);
    EXPECT_EQ(record.geometry[4].OMD_FTREAD, 960);
    // The single Data2 slider writes all eight slots of the page.
    for (int k : {22, 23, 24, 25, 26, 27, 29, 30})
        EXPECT_EQ(record.slot[k].INF_DATA2, 77) << k;
    EXPECT_EQ(record.slot[7].INF_CENTER, before.slot[7].INF_CENTER);
    // Everything else of the record, byte for byte: the other slots, travel and geometry.
    for (int k = 0; k < kActuatorSlotCount; ++k) {
        EXPECT_EQ(record.slot[k].INF_TOMOVE, before.slot[k].INF_TOMOVE) << k;
        // Slots outside 22–30, and slot 28, lie outside the type 4 page and must stay untouched.
        if (k < 22 || k == 28 || k > 30) {
            EXPECT_EQ(std::memcmp(&record.slot[k], &before.slot[k], sizeof(ActuatorSlot)), 0) << k;
        }
    }
    for (int g = 0; g < kActuatorGeometryCount; ++g)
        if (g != 4) {
            EXPECT_EQ(std::memcmp(&record.geometry[g], &before.geometry[g], 12), 0) << g;
        }
}

// After a typed value on page 2, "not operated" makes OK a no-op and keeps the dialog open. Only
// Cancel closes it, with nothing written and no message.
TEST_F(ActuatorSettingDlgTest, CancelAndNotOperatedWriteNothing) {
    ActuatorSetting record = Stored(2);
    const ActuatorSetting before = record;
    {
        auto dlg = Open(&record);
        Type(*dlg->PageOf(2), 1146, "33.3");
        ChooseLayout(*dlg, 0);
        Click(*dlg, 1);
        EXPECT_TRUE(dlg->isVisible()) << "OK with not operated keeps the dialog open";
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible()) << "Enter and Escape do not close it";
        Click(*dlg, 2);
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
    }
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    EXPECT_TRUE(log_.texts.empty());
}

// Edit 1143 is seat L's centre. Typing "18.5" moves slider 1132 to 1850 and rewrites the text as
// "18.50", and one command goes out with the stored stroke 10000.
TEST_F(ActuatorSettingDlgTest, TypedCentreMovesThatActuator) {
    ActuatorSetting record = Stored(2);
    auto dlg = Open(&record);
    CTabDlgASTBase& page = *dlg->PageOf(2);
    Type(page, 1143, "18.5");  // seat L, axis 5
    EXPECT_EQ(Find<QSlider>(page, 1132)->value(), 1850);
    EXPECT_EQ(Find<QLineEdit>(page, 1143)->text(), QStringLiteral("18.50"));
    auto sent = moves_.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot.INF_AXISNO, 5);
    EXPECT_EQ(sent[0].slot.INF_STROKE, 10000);
    EXPECT_EQ(sent[0].target.position, 1850);

    // Reversed, stroke 5000, centre 18.00: the target is 3200.
    moves_.Clear();
    Find<QCheckBox>(page, 1167)->setChecked(true);
    EXPECT_TRUE(moves_.sent().empty()) << "only sliders move actuators";
    // Stroke "50" becomes 5000 and centre "18" becomes 1800; each entry may send commands, so only
    // the last is checked.
    Type(page, 1142, "50");
    Type(page, 1143, "18");
    sent = moves_.sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().slot.INF_AXISNO, 5);
    EXPECT_EQ(sent.back().slot.INF_REVERSE, 1);
    EXPECT_EQ(sent.back().target.position, 3200);

    // Geometry and effect values only change their edits.
    moves_.Clear();
    // Edits 1158 and 1154 are geometry and effect values, which send no commands.
    Type(page, 1158, "990");
    Type(page, 1154, "99");
    EXPECT_TRUE(moves_.sent().empty());
    EXPECT_EQ(Find<QLineEdit>(page, 1158)->text(), QStringLiteral("990"));
}

TEST_F(ActuatorSettingDlgTest, LoweringTheStrokeLimitsCentresAndMovesTheGroup) {
    ActuatorSetting record = Stored(2);
    // On page 2, slots 8 and 9 are the centres behind sliders 1128 and 1129.
    record.slot[8].INF_CENTER = 4000;
    record.slot[9].INF_CENTER = 4800;
    auto dlg = Open(&record);
    CTabDlgASTBase& page = *dlg->PageOf(2);
    // Typing "30" into stroke edit 1137 sets the stroke to 3000. This limits those two centres to
    // 3000 and sends one command per centre on axes 1–4.
    Type(page, 1137, "30");
    const int centres[4] = {2500, 3000, 3000, 2500};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Find<QSlider>(page, 1127 + i)->maximum(), 3000);
        EXPECT_EQ(Find<QSlider>(page, 1127 + i)->value(), centres[i]);
        // Each edit shows its slider in hundredths with two decimals, e.g. 3000 gives "30.00".
        EXPECT_EQ(Find<QLineEdit>(page, 1138 + i)->text(),
                  QString::number(centres[i] / 100.0, 'f', 2));
    }
    const auto sent = moves_.sent();
    ASSERT_EQ(sent.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i].slot.INF_AXISNO, i + 1);
        EXPECT_EQ(sent[i].target.position, centres[i]);
    }
}

TEST_F(ActuatorSettingDlgTest, PresetFillsThePageAndMovesTheActuators) {
    ActuatorSetting record = Stored(4);
    auto dlg = Open(&record);
    CTabDlgASTBase& page = *dlg->PageOf(4);
    // A reverse box checked before the preset must end up cleared, since ORMIX-C sets reverse 0.
    Find<QCheckBox>(page, 1163)->setChecked(true);
    Click(page, 1264);  // ORMIX-C
    EXPECT_FALSE(Find<QCheckBox>(page, 1163)->isChecked());
    // Stroke 20000 shows as "200.00", centre 10000 as "100.00", and the wheelbase and Data1 as
    // plain integers.
    EXPECT_EQ(Find<QLineEdit>(page, 1250)->text(), QStringLiteral("200.00"));
    EXPECT_EQ(Find<QLineEdit>(page, 1258)->text(), QStringLiteral("100.00"));
    EXPECT_EQ(Find<QLineEdit>(page, 1162)->text(), QStringLiteral("1360"));
    EXPECT_EQ(Find<QLineEdit>(page, 1154)->text(), QStringLiteral("160"));
    EXPECT_EQ(moves_.sent().size(), 8u);
    // OK then saves the preset's values into the type 4 slots and geometry.
    Click(*dlg, 1);
    EXPECT_EQ(record.slot[29].INF_CENTER, 10000);
    EXPECT_EQ(record.slot[30].INF_STROKE, 20000);
    EXPECT_EQ(record.geometry[4].OMD_WBASE, 1360);
}

// Button 1155 starts the effect worker and 1156 stops it; testActive reports whether a worker is
// running.
TEST_F(ActuatorSettingDlgTest, EffectTestRunsOnItsWorkerUntilStopped) {
    ActuatorSetting record = Stored(2);
    auto dlg = Open(&record);
    CTabDlgASTBase& page = *dlg->PageOf(2);

    // Effect axis at item 0: the worker ends at once and moves nothing.
    Click(page, 1155);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.testActive(); }, 10000));
    EXPECT_TRUE(moves_.sent().empty());

    Find<QComboBox>(page, kEffectAxisComboId)->setCurrentIndex(5);  // seat L
    Click(page, 1155);
    ASSERT_TRUE(QTest::qWaitFor([&] { return moves_.sent().size() >= 3; }, 10000));
    auto sent = moves_.sent();
    EXPECT_EQ(sent[0].slot.INF_AXISNO, 5);
    EXPECT_EQ(sent[0].target.vibration, 1);
    // Period and amplitude come from the stored Data1 100 and Data2 50.
    EXPECT_EQ(sent[0].target.period, 100);
    EXPECT_EQ(sent[0].target.amplitude, 50);

    // A changed Data1 reaches the next commands; a second ">" restarts the one worker.
    Find<QSlider>(page, 1152)->setValue(42);
    Click(page, 1155);
    EXPECT_TRUE(page.testActive());
    // Clearing after the restart means the period is checked only on commands sent after Data1
    // changed.
    moves_.Clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moves_.sent().empty(); }, 10000));
    EXPECT_EQ(moves_.sent().back().target.period, 42);

    // "●" ends it and centres every actuator once.
    Click(page, 1156);
    EXPECT_FALSE(page.testActive());
    moves_.Clear();
    // A short wait gives a still-running worker the chance to send, so an empty list shows that it
    // really stopped.
    QTest::qWait(20);
    EXPECT_TRUE(moves_.sent().empty()) << "nothing is sent after the stop";

    // Moving a centre ends a running test before the actuator is positioned.
    Click(page, 1155);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moves_.sent().empty(); }, 10000));
    Type(page, 1138, "20");
    EXPECT_FALSE(page.testActive());
    sent = moves_.sent();
    // The last command is a plain positioning to 2000 with vibration 0, sent after the worker
    // ended.
    EXPECT_EQ(sent.back().target.vibration, 0);
    EXPECT_EQ(sent.back().target.position, 2000);
}

// Cancel joins the worker but does not centre; destroying the dialog centres once for each of the
// five pages.
TEST_F(ActuatorSettingDlgTest, ClosingWhileTheTestRunsStopsItAndCentresOncePerPage) {
    ActuatorSetting record = Stored(2);
    auto dlg = Open(&record);
    CTabDlgASTBase& page = *dlg->PageOf(2);
    Find<QComboBox>(page, kEffectAxisComboId)->setCurrentIndex(1);
    Click(page, 1155);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moves_.sent().empty(); }, 10000));
    Click(*dlg, 2);
    EXPECT_FALSE(page.testActive()) << "the worker is joined before the dialog closes";
    EXPECT_EQ(moves_.centres(), 0);
    dlg.reset();
    EXPECT_EQ(moves_.centres(), 5);
    // Queued notices of the ended worker find no page and do nothing.
    QTest::qWait(10);
}

// With a null record, the constructor reports through DefaultMessageSink, since the dialog's own
// sink cannot be set before construction. The test therefore swaps the default sink only around
// the constructor and restores it straight after.
TEST_F(ActuatorSettingDlgTest, NullRecordSaysSoAndOpensWithoutPages) {
    MessageLog log;
    MessageSink saved = DefaultMessageSink();
    DefaultMessageSink() = log.Sink();
    CDlgActuatorSetting dlg(nullptr, nullptr, &moves_);
    DefaultMessageSink() = saved;
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], QStringLiteral("NULL parameter"));
    EXPECT_EQ(dlg.PageOf(2), nullptr);
    // Accepting a dialog without a record leaves the result at 0.
    dlg.accept();
    EXPECT_EQ(dlg.result(), 0);
}

}  // namespace
}  // namespace dialogs
