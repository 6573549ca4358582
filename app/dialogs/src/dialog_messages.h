/// @file dialog_messages.h
/// @brief How a dialog tells the user why it stays open. The program shows a message box;
/// tests install a sink that records the message instead of blocking on a modal box.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace dialogs {

enum class MessageKind { Warning, Error };

/// Shows `text` with `caption` over `parent`.
using MessageSink =
    std::function<void(QWidget* parent, const QString& text, const QString& caption, MessageKind)>;

/// The message box of the platform.
void ShowMessageBox(QWidget* parent, const QString& text, const QString& caption, MessageKind kind);

/// The sink dialogs start with; a test can replace it for every dialog created afterwards.
MessageSink& DefaultMessageSink();

}  // namespace dialogs
