/// @file notice_line.h
/// @brief The window's one-line notice strip: the latest notice with its local time, cut to the
/// width of the window; the tip holds the last notices in full, newest first.
#pragma once

#include <QLabel>
#include <QStringList>

#include "notice_feed.h"

namespace rigwin {

class NoticeLine final : public QLabel {
  public:
    /// Notices the tip keeps.
    static constexpr int kTipNotices = 8;

    explicit NoticeLine(QWidget* parent);

    /// Shows `notices` (oldest first) as if each had come on its own, and redraws once.
    void Add(const std::vector<Notice>& notices);

    /// The notices of the tip as shown, "hh:mm:ss text", newest first.
    const QStringList& recent() const { return recent_; }

    /// "hh:mm:ss text" in local time.
    static QString Stamped(const Notice& notice);

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void Redraw();

    QStringList recent_;
};

}  // namespace rigwin
