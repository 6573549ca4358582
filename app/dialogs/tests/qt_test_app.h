#pragma once

#include <QApplication>
#include <QString>

#include <vector>

#include "dialog_messages.h"

namespace dialogs::testing {

/// The one application object of a widget test program, on the offscreen platform. Made on
/// first use and destroyed when the tests end, before the toolkit's own statics go away.
QApplication& App();

/// Messages a dialog would have shown, recorded instead of opening a modal box.
struct MessageLog {
    std::vector<QString> texts;
    MessageSink Sink() {
        return [this](QWidget*, const QString& text, const QString&, MessageKind) {
            texts.push_back(text);
        };
    }
};

}  // namespace dialogs::testing
