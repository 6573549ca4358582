/// @file actuator_panel.h
/// @brief The live actuator view of the main window: one vertical bar per actuator showing
/// where it was last sent within its stroke, with its centre and park marks.
#pragma once

#include <QTimer>
#include <QWidget>

#include "core/actuator_view.h"

namespace rigwin {

/// Reads the run thread's published view on a timer, at most 30 times a second, and only
/// while the panel can be seen and a run is going: no timer runs while the window is hidden,
/// minimised or the run is stopped. Between runs it keeps showing the last view.
class ActuatorPanel final : public QWidget {
  public:
    /// Milliseconds between two reads: never more than 30 a second.
    static constexpr int kRefreshMs = 34;

    ActuatorPanel(const core::ActuatorViewChannel& view, QWidget* parent);

    /// Whether a run is going (the owner tells on every change of the run).
    void SetRunning(bool running);

    /// Reads the view once (the timer's work): true when a new publication was taken.
    bool Refresh();

    /// What the panel shows.
    const core::ActuatorViewSnapshot& shown() const { return shown_; }
    bool hasView() const { return hasView_; }
    /// Views taken by Refresh() so far (each one repaints once).
    int refreshes() const { return refreshes_; }
    const QTimer& timer() const { return timer_; }

    /// The rectangle of the bar of axis `k` (0-based; empty when the axis is not shown).
    QRect BarRect(int k) const;
    /// The vertical pixel of position `value` in the bar of axis `k` (top = stroke maximum).
    int PositionY(int k, std::int32_t value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    /// Starts or stops the timer for the current visibility, window state and run.
    void UpdateTimer();
    int PresentAxes() const;

    const core::ActuatorViewChannel& view_;
    QTimer timer_;
    QWidget* watchedWindow_ = nullptr;
    bool running_ = false;
    bool hasView_ = false;
    core::ActuatorViewSnapshot shown_{};
    int refreshes_ = 0;
};

}  // namespace rigwin
