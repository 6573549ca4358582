/*
 * Shows a dialog's message in a platform box, critical for errors and a warning otherwise, and
 * keeps the one shared sink that dialogs copy when they are built.
 */
#include "dialog_messages.h"

#include <QMessageBox>

namespace dialogs {

void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                    MessageKind kind) {
    if (kind == MessageKind::Error)
        QMessageBox::critical(parent, caption, text);
    else
        QMessageBox::warning(parent, caption, text);
}

MessageSink& DefaultMessageSink() {
    static MessageSink sink = ShowMessageBox;
    return sink;
}

}  // namespace dialogs
