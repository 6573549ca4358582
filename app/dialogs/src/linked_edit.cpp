#include "linked_edit.h"

#include <QKeyEvent>
#include <QSlider>

namespace dialogs {

CLEdit::CLEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CLEdit::Link(QSlider* slider, ValueFormat format) {
    slider_ = slider;
    format_ = format;
}

void CLEdit::ShowPosition(int position) {
    setText(QString::fromStdString(FormatPosition(position, format_)));
}

void CLEdit::Commit() {
    setReadOnly(true);
    if (slider_ == nullptr)
        return;
    const int position =
        PositionFromText(text().toStdString(), format_, slider_->minimum(), slider_->maximum());
    slider_->setValue(position);
    // Rewritten also when the position did not change (no valueChanged then), so the edit
    // always shows the rounded, limited value.
    ShowPosition(slider_->value());
}

bool CLEdit::event(QEvent* e) {
    // Tab is taken for focus changes before keyPressEvent sees it, so both keys are caught here.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
            key == Qt::Key_Backtab) {
            Commit();
            if (QWidget* dialog = window(); dialog != this)
                dialog->setFocus(Qt::OtherFocusReason);
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CLEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        setReadOnly(false);
    QLineEdit::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        selectAll();
}

void CLEdit::focusOutEvent(QFocusEvent* e) {
    if (!isReadOnly())
        Commit();
    QLineEdit::focusOutEvent(e);
}

}  // namespace dialogs
