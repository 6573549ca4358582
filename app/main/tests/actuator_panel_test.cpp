// The window's live actuator view on the offscreen platform: its bars show a published view,
// it reads the view on a timer (not once per publication), and no timer runs while it cannot
// be seen or no run is going.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>

#include "actuator_panel.h"

namespace rigtest {
namespace {

using rigwin::ActuatorPanel;

/// One QApplication for the whole test program.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "actuator_panel_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

const ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

core::ActuatorViewSnapshot TwoAxes(std::int32_t target1, std::int32_t target3) {
    core::ActuatorViewSnapshot v{};
    v.state = core::kViewFollowing;
    const std::uint32_t known = core::kViewAxisPresent | core::kViewAxisTargetKnown;
    v.axis[0] = core::ActuatorViewAxis{target1, 0, 10000, 5000, 0, known};
    v.axis[2] = core::ActuatorViewAxis{target3, 1000, 3000, 2000, 2000, known};
    return v;
}

class ActuatorPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host_ = std::make_unique<QWidget>();
        panel_ = new ActuatorPanel(channel_, host_.get());
        panel_->resize(500, 90);
    }
    /// The panel's pixel at the middle of axis `k`'s bar, height `y`.
    QColor PixelAt(int k, int y) {
        const QImage image = panel_->grab().toImage();
        return image.pixelColor(panel_->BarRect(k).center().x(), y);
    }

    core::ActuatorViewChannel channel_;
    std::unique_ptr<QWidget> host_;
    ActuatorPanel* panel_ = nullptr;
};

TEST_F(ActuatorPanelTest, BarsShowThePublishedTargetsWithinTheirStroke) {
    channel_.Publish(TwoAxes(10000, 1500));
    ASSERT_TRUE(panel_->Refresh());
    EXPECT_EQ(panel_->shown().axis[0].target, 10000);

    const QRect bar1 = panel_->BarRect(0);
    const QRect bar3 = panel_->BarRect(2);
    ASSERT_FALSE(bar1.isEmpty());
    ASSERT_FALSE(bar3.isEmpty());
    EXPECT_TRUE(panel_->BarRect(1).isEmpty()) << "axis 2 is not in the layout";
    EXPECT_LT(bar1.right(), bar3.left()) << "bars in axis order";

    // Positions: the stroke maximum at the top, the minimum at the bottom, centre between.
    EXPECT_EQ(panel_->PositionY(0, 10000), bar1.top());
    EXPECT_EQ(panel_->PositionY(0, 0), bar1.bottom());
    EXPECT_NEAR(panel_->PositionY(0, 5000), (bar1.top() + bar1.bottom()) / 2, 1);
    EXPECT_EQ(panel_->PositionY(2, 900), bar3.bottom()) << "outside the range: at its end";

    // Axis 1 deflects upwards from its centre (filled in the following colour), axis 3
    // downwards; axis 3's empty half stays the plain track.
    const QColor fill1 = PixelAt(0, (panel_->PositionY(0, 5000) + bar1.top()) / 2);
    EXPECT_GT(fill1.green(), fill1.red()) << fill1.name().toStdString();
    const QColor below3 = PixelAt(2, (panel_->PositionY(2, 2000) + panel_->PositionY(2, 1500)) / 2);
    EXPECT_GT(below3.green(), below3.red()) << below3.name().toStdString();
    const QColor above3 = PixelAt(2, (panel_->PositionY(2, 2500) + panel_->PositionY(2, 3000)) / 2);
    EXPECT_EQ(above3, QColor(232, 232, 232)) << above3.name().toStdString();

    // The park mark of axis 1 (at its bottom) is drawn in its own colour; the centre mark of
    // axis 3 is dark.
    const QColor park = PixelAt(0, panel_->PositionY(0, 0) - 1);
    EXPECT_GT(park.blue(), park.red()) << park.name().toStdString();
    const QColor centre = PixelAt(2, panel_->PositionY(2, 2000));
    EXPECT_LT(centre.lightness(), 80) << centre.name().toStdString();

    // A new publication moves the bar.
    channel_.Publish(TwoAxes(0, 1500));
    ASSERT_TRUE(panel_->Refresh());
    EXPECT_EQ(panel_->shown().axis[0].target, 0);
    EXPECT_FALSE(panel_->Refresh()) << "nothing new";
}

TEST_F(ActuatorPanelTest, ReadsOnItsTimerAtMostThirtyTimesASecond) {
    EXPECT_GE(panel_->timer().interval(), 1000 / 30 + 1);
    host_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    EXPECT_FALSE(panel_->timer().isActive()) << "no run: no timer";
    panel_->SetRunning(true);
    EXPECT_TRUE(panel_->timer().isActive());

    // A burst of publications between two timer ticks is one refresh showing the last one.
    const int before = panel_->refreshes();
    for (int i = 1; i <= 500; ++i)
        channel_.Publish(TwoAxes(i, 1500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->refreshes() > before; }, 10000));
    EXPECT_EQ(panel_->refreshes(), before + 1);
    EXPECT_EQ(panel_->shown().axis[0].target, 500);
}

TEST_F(ActuatorPanelTest, NoTimerWhileHiddenMinimisedOrStopped) {
    host_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    panel_->SetRunning(true);
    ASSERT_TRUE(panel_->timer().isActive());

    host_->hide();
    EXPECT_FALSE(panel_->timer().isActive()) << "hidden";
    host_->show();
    EXPECT_TRUE(panel_->timer().isActive());

    host_->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(panel_->timer().isActive()) << "minimised";
    host_->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(panel_->timer().isActive());

    // The run ends: its last view (the rig at rest) is still taken, then the timer stops.
    channel_.Publish(TwoAxes(0, 2000));
    panel_->SetRunning(false);
    EXPECT_FALSE(panel_->timer().isActive());
    EXPECT_EQ(panel_->shown().axis[0].target, 0);
}

}  // namespace
}  // namespace rigtest
