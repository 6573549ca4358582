// The notice line of the main window: notices from the core's threads, the stop's changes, the
// tip with the last eight and a long notice cut to the window's width.
#include <QPushButton>
#include <QRegularExpression>

#include <string>
#include <thread>

#include "notice_line.h"
#include "platform/users.h"
#include "window_fixture.h"

namespace rigtest {
namespace {

class NoticeWindowTest : public WindowTest {
  protected:
    void StartShown() {
        InstallFakeAddon();
        WriteSettings("[COM_SETTING]\nTYPE=0\n");
        Start(/*tray=*/false);
        program_->StopSequence();  // no run: only the notices of the test
        // Run as root, the start says once that it takes every user's games: that lands first.
        if (platform::TakesEveryUsersObjects()) {
            ASSERT_TRUE(PumpUntil([&] { return Newest(QStringLiteral("not only root's own")); }));
        }
    }
    /// Notices on the line before the test's own.
    static int StartNotices() { return platform::TakesEveryUsersObjects() ? 1 : 0; }
    rigwin::NoticeLine* Line() const { return window_->noticeLine(); }
    bool Newest(const QString& text) const {
        return !Line()->recent().isEmpty() && Line()->recent().front().endsWith(text);
    }
};

TEST_F(NoticeWindowTest, NoticesFromAnotherThreadAppearInOrderAndTheTipKeepsTheLastEight) {
    StartShown();
    EXPECT_EQ(Line()->recent().size(), StartNotices());

    constexpr int kNotices = 12;
    std::thread sender([this] {
        for (int i = 0; i < kNotices; ++i)
            notices_.Add("notice " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    });
    sender.join();
    ASSERT_TRUE(PumpUntil([&] { return Newest(QStringLiteral("notice 11")); }));

    const QStringList& recent = Line()->recent();
    ASSERT_EQ(recent.size(), rigwin::NoticeLine::kTipNotices);
    for (int k = 0; k < recent.size(); ++k)
        EXPECT_TRUE(recent[k].endsWith(QStringLiteral("notice %1").arg(11 - k, 2, 10, QChar('0'))))
            << recent[k].toStdString();
    static const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d notice 11$"));
    EXPECT_TRUE(stamped.match(Line()->text()).hasMatch()) << Line()->text().toStdString();
    const QString tip = Line()->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("notice 11")));
    EXPECT_TRUE(tip.contains(QStringLiteral("notice 04")));
    EXPECT_FALSE(tip.contains(QStringLiteral("notice 03")));
    EXPECT_LT(tip.indexOf(QStringLiteral("notice 11")), tip.indexOf(QStringLiteral("notice 04")))
        << "newest first";
}

TEST_F(NoticeWindowTest, TheCoresNoticesAndTheStopsChangesReachTheLine) {
    StartShown();
    // Refused by the core itself (no run is going): its notice comes through the program.
    EXPECT_FALSE(program_->RequestTestMove(2, "test"));
    EXPECT_TRUE(PumpUntil([&] {
        return Newest(
            QStringLiteral("the run is not going (paused, or the settings could not be read)"));
    }));

    Find<QPushButton>("rigEmergencyStop")->click();
    EXPECT_TRUE(
        PumpUntil([&] { return Line()->text().contains(QStringLiteral("EMERGENCY STOP")); }));
    Find<QPushButton>("rigEmergencyStop")->click();
    EXPECT_TRUE(PumpUntil([&] {
        return Newest(QStringLiteral("emergency stop released: following telemetry again"));
    }));
    EXPECT_TRUE(Line()->recent()[1].contains(QStringLiteral("EMERGENCY STOP")));
    EXPECT_TRUE(Line()->recent()[2].contains(QStringLiteral("test move of axis 2 refused")));
}

TEST_F(NoticeWindowTest, ALongNoticeIsCutToTheWidthAndCompleteInTheTip) {
    StartShown();
    window_->resize(420, window_->height());
    QTest::qWait(20);
    const int width = window_->width();  // at least the width the buttons need
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    longText += QStringLiteral("<b>end</b>");
    notices_.Add(longText.toStdString());
    ASSERT_TRUE(PumpUntil([&] { return Line()->recent().size() > StartNotices(); }));

    const QString shown = Line()->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(Line()->fontMetrics().horizontalAdvance(shown), Line()->contentsRect().width());
    EXPECT_EQ(window_->width(), width) << "a long notice must not widen the window";
    EXPECT_TRUE(Line()->recent().front().endsWith(longText));
    // The tip is markup: the notice's own angle brackets are escaped, never interpreted.
    EXPECT_TRUE(Line()->toolTip().contains(QStringLiteral("word39 &lt;b&gt;end&lt;/b&gt;")))
        << Line()->toolTip().toStdString();

    // Wider, the line shows more of it.
    window_->resize(900, window_->height());
    EXPECT_TRUE(PumpUntil([&] { return Line()->text().size() > shown.size(); }));
}

}  // namespace
}  // namespace rigtest
