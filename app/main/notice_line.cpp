#include "notice_line.h"

#include <QDateTime>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

namespace rigwin {

NoticeLine::NoticeLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("rigNoticeLine"));
    // The texts can carry what other programs wrote (a remote client's request, a game's
    // values): shown as plain text, never as markup.
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::StyledPanel);
    setIndent(4);
    // The text is cut to the width the window gives, so a long notice never widens the window;
    // the height stays that of one line, also before the first notice.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumHeight(fontMetrics().height() + 2 * frameWidth() + 4);
    Redraw();
}

QString NoticeLine::Stamped(const Notice& notice) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(notice.at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("hh:mm:ss")) +
           QLatin1Char(' ') + QString::fromStdString(notice.text);
}

void NoticeLine::Add(const std::vector<Notice>& notices) {
    if (notices.empty())
        return;
    // Only the last few of a long burst can reach the tip; all of them went to the log.
    const std::size_t first =
        notices.size() > kTipNotices ? notices.size() - static_cast<std::size_t>(kTipNotices) : 0;
    for (std::size_t i = first; i < notices.size(); ++i)
        recent_.prepend(Stamped(notices[i]));
    while (recent_.size() > kTipNotices)
        recent_.removeLast();
    Redraw();
}

void NoticeLine::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    Redraw();
}

void NoticeLine::Redraw() {
    if (recent_.isEmpty()) {
        // Greyed, so an empty line does not read as a blank notice.
        QPalette grey = palette();
        grey.setColor(QPalette::WindowText, grey.color(QPalette::PlaceholderText));
        setPalette(grey);
        setText(QStringLiteral("No notices since the start"));
        setToolTip(QStringLiteral("The program's notices appear here: the newest in the line, "
                                  "the last %1 in this tip.")
                       .arg(kTipNotices));
        return;
    }
    setPalette(QPalette());
    const int width = contentsRect().width() - 2 * indent();
    setText(fontMetrics().elidedText(recent_.front(), Qt::ElideRight, std::max(width, 0)));
    // One row per notice, the time in a column of its own and the text wrapping beside it;
    // every notice escaped, as it may carry what another program wrote.
    QString tip = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\" width=\"480\">");
    for (const QString& line : recent_) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        tip += QStringLiteral("<tr><td valign=\"top\" style=\"white-space:pre\">") +
               line.left(space).toHtmlEscaped() + QStringLiteral("</td><td>") +
               line.mid(space + 1).toHtmlEscaped() + QStringLiteral("</td></tr>");
    }
    tip += QStringLiteral("</table>");
    setToolTip(tip);
}

}  // namespace rigwin
