/*
 * Draws the actuator view as one vertical bar per present axis, each spanning its stroke with the
 * maximum at the top. Each bar has a centre line, a dashed park line when park differs from
 * centre, and a filled span from centre to the last target. Refresh copies a new publication from
 * the channel into shown_ and repaints. A timer calls it only while a run goes and the window is
 * visible and not minimised. SetRunning, showEvent and window state changes decide the timer
 * through UpdateTimer, hideEvent stops it directly, and BarRect and PositionY derive every pixel
 * from shown_ and the current size.
 */
#include "actuator_panel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace rigwin {
namespace {

// Width kept free for the title, state line and legend; the bars start to its right.
constexpr int kLeftColumn = 104;  // title, state and legend
// Bars are never wider than this, and kBarGap is the space left between neighbouring bars.
constexpr int kBarWidthMax = 34;
constexpr int kBarGap = 10;
constexpr int kMargin = 4;

const QColor kTrack(232, 232, 232);
const QColor kFrame(150, 150, 150);
const QColor kFollowing(46, 139, 62);
const QColor kResting(214, 128, 32);
const QColor kCentre(20, 20, 20);
const QColor kPark(31, 95, 191);

// The flags are tested in a fixed order: a lost link hides every other state, then stopped (with
// parked noted), then following, then parked. Otherwise the rig is at centre.
QString StateText(const core::ActuatorViewSnapshot& v, bool hasView) {
    if (!hasView)
        return QStringLiteral("nothing sent yet");
    if ((v.state & core::kViewLinkLost) != 0)
        return QStringLiteral("link lost, reconnecting");
    if ((v.state & core::kViewStopped) != 0)
        return (v.state & core::kViewParked) != 0 ? QStringLiteral("stopped, parked")
                                                  : QStringLiteral("stopped");
    if ((v.state & core::kViewFollowing) != 0)
        return QStringLiteral("following");
    if ((v.state & core::kViewParked) != 0)
        return QStringLiteral("parked");
    return QStringLiteral("at centre");
}

}  // namespace

ActuatorPanel::ActuatorPanel(const core::ActuatorViewChannel& view, QWidget* parent)
    : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("rigActuatorPanel"));
    // The timer is only configured here; UpdateTimer starts it.
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ActuatorPanel::SetRunning(bool running) {
    running_ = running;
    // The last publication of a run (the rig at rest) is shown even when the timer stops.
    Refresh();
    UpdateTimer();
}

bool ActuatorPanel::Refresh() {
    // Once a view has been taken, an unchanged publication count means there is nothing new.
    // Before that, every call goes on to read.
    if (view_.publications() == shown_.publication && hasView_)
        return false;
    core::ActuatorViewSnapshot v{};
    if (!view_.Read(v))
        return false;  // nothing yet, or a publication kept overlapping: the next tick
    // shown_ changes only on a successful read, so a failed read keeps the previous picture.
    shown_ = v;
    hasView_ = true;
    ++refreshes_;
    update();
    return true;
}

void ActuatorPanel::UpdateTimer() {
    QWidget* w = window();
    // A minimised window still counts as visible, so its minimised state is checked as well.
    const bool seen = isVisible() && w != nullptr && !w->isMinimized();
    if (seen && running_) {
        if (!timer_.isActive())
            timer_.start();
    } else {
        timer_.stop();
    }
}

void ActuatorPanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Minimising keeps the window "visible": its state changes are watched for that.
    if (watchedWindow_ != window()) {
        if (watchedWindow_ != nullptr)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    Refresh();
    UpdateTimer();
}

void ActuatorPanel::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    timer_.stop();
}

bool ActuatorPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watchedWindow_ && e->type() == QEvent::WindowStateChange)
        UpdateTimer();
    // Events are never consumed here; they go on to the watched window.
    return QWidget::eventFilter(watched, e);
}

int ActuatorPanel::PresentAxes() const {
    int n = 0;
    for (const core::ActuatorViewAxis& a : shown_.axis)
        n += (a.flags & core::kViewAxisPresent) != 0 ? 1 : 0;
    return n;
}

QSize ActuatorPanel::sizeHint() const {
    return {kLeftColumn + 8 * (kBarWidthMax + kBarGap), minimumSizeHint().height()};
}

QSize ActuatorPanel::minimumSizeHint() const {
    const int line = fontMetrics().height();
    // Bars about four text lines tall: small moves still show.
    return {kLeftColumn + 8 * 16, 5 * line + 2 * kMargin};
}

QRect ActuatorPanel::BarRect(int k) const {
    // Absent axes and out-of-range indices get an empty rectangle, which callers skip.
    if (k < 0 || k >= core::kViewAxes || (shown_.axis[k].flags & core::kViewAxisPresent) == 0)
        return {};
    const int n = PresentAxes();
    int slot = 0;
    // An axis's slot counts only the present axes before it, so the bars stay packed side by side.
    for (int i = 0; i < k; ++i)
        slot += (shown_.axis[i].flags & core::kViewAxisPresent) != 0 ? 1 : 0;
    // For example, a width of 460 gives room 352. With 8 axes the step is 44 and the bar 34 wide,
    // so slot 2 starts at 104 + 88 + 5 = 197.
    const int room = std::max(1, width() - kLeftColumn - kMargin);
    // The max(1, ...) guards keep a tiny widget or zero axes from dividing by zero or giving
    // negative sizes.
    const int step = std::max(1, room / std::max(1, n));
    const int barWidth = std::clamp(step - kBarGap, 6, kBarWidthMax);
    const int label = fontMetrics().height();
    const int top = kMargin + 2;
    // One text line under the bar is kept free for the axis number.
    const int bottom = height() - kMargin - label;
    return {kLeftColumn + slot * step + (step - barWidth) / 2, top, barWidth,
            std::max(1, bottom - top)};
}

int ActuatorPanel::PositionY(int k, std::int32_t value) const {
    const QRect bar = BarRect(k);
    if (bar.isEmpty())
        return 0;
    const core::ActuatorViewAxis& a = shown_.axis[k];
    const std::int64_t lo = a.strokeMin;
    // hi is forced above lo so that a degenerate stroke cannot divide by zero.
    const std::int64_t hi = std::max<std::int64_t>(a.strokeMax, lo + 1);
    const std::int64_t v = std::clamp<std::int64_t>(value, lo, hi);
    const int span = bar.height() - 1;
    // The 64-bit arithmetic keeps (hi - v) * span from overflowing. With lo 0, hi 1000, top 6,
    // height 101 and value 250, the result is 6 + 750 * 100 / 1000 = 81.
    return bar.top() + static_cast<int>((hi - v) * span / (hi - lo));
}

void ActuatorPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int line = fm.height();

    // Left column: what it is, what the rig does, what the marks mean.
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    p.setFont(bold);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(kMargin, kMargin, kLeftColumn - kMargin, line), Qt::AlignLeft,
               QStringLiteral("Actuators"));
    p.setFont(font());
    const bool following = (shown_.state & core::kViewFollowing) != 0;
    // Before the first view the state text is drawn in the palette's Mid colour.
    p.setPen(hasView_ ? (following ? kFollowing : kResting) : palette().color(QPalette::Mid));
    p.drawText(QRect(kMargin, kMargin + line, kLeftColumn - kMargin, line), Qt::AlignLeft,
               StateText(shown_, hasView_));
    // The legend marks sit halfway into the third text line.
    const int legendY = kMargin + 2 * line + line / 2 + 2;
    p.setPen(QPen(kCentre, 2));
    p.drawLine(kMargin, legendY, kMargin + 10, legendY);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QPoint(kMargin + 14, legendY + fm.ascent() / 2 - 1), QStringLiteral("centre"));
    const int parkX = kMargin + 16 + fm.horizontalAdvance(QStringLiteral("centre")) + 8;
    p.setPen(QPen(kPark, 2, Qt::DashLine));
    p.drawLine(parkX, legendY, parkX + 10, legendY);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QPoint(parkX + 14, legendY + fm.ascent() / 2 - 1), QStringLiteral("park"));

    for (int k = 0; k < core::kViewAxes; ++k) {
        const QRect bar = BarRect(k);
        if (bar.isEmpty())
            continue;
        const core::ActuatorViewAxis& a = shown_.axis[k];
        p.fillRect(bar, kTrack);
        const int centreY = PositionY(k, a.centre);
        // Without a known target, only the track, centre and park marks are drawn.
        if ((a.flags & core::kViewAxisTargetKnown) != 0) {
            // The deflection from the centre as a filled span, the target as a bold line.
            const int targetY = PositionY(k, a.target);
            const QColor colour = following ? kFollowing : kResting;
            QColor fill = colour;
            // The span is drawn in a translucent copy of the state colour, and the target line in
            // the solid colour.
            fill.setAlpha(110);
            p.fillRect(QRect(QPoint(bar.left(), std::min(centreY, targetY)),
                             QPoint(bar.right(), std::max(centreY, targetY))),
                       fill);
            // The target line is three pixels tall, centred on targetY.
            p.fillRect(QRect(bar.left(), targetY - 1, bar.width(), 3), colour);
        }
        p.setPen(QPen(kCentre, 2));
        p.drawLine(bar.left() - 3, centreY, bar.right() + 3, centreY);
        // The park mark is drawn only when it differs from the centre, so the two lines never
        // overlap.
        if (a.park != a.centre) {
            const int parkY = PositionY(k, a.park);
            p.setPen(QPen(kPark, 2, Qt::DashLine));
            p.drawLine(bar.left() - 3, parkY, bar.right() + 3, parkY);
        }
        p.setPen(kFrame);
        p.setBrush(Qt::NoBrush);
        // drawRect's outline reaches one pixel past the rectangle's right and bottom, so the
        // rectangle is shrunk to keep the frame within the bar.
        p.drawRect(bar.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        // Axes are numbered from 1 below their bars. The text box is wider than the bar so that
        // the numbers fit.
        p.drawText(QRect(bar.left() - 8, bar.bottom() + 1, bar.width() + 16, line),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(k + 1));
    }
    // An empty layout is reported only once a view exists, so nothing is claimed before the first
    // read.
    if (hasView_ && PresentAxes() == 0) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawText(rect().adjusted(kLeftColumn, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("no actuators in the layout"));
    }
}

}  // namespace rigwin
