// Entry point of libormcs_monitor.so, the monitor dialog's window for the engine library.
#include <QApplication>
#include <QThread>

#include "management_dlg.h"
#include "monitor_plugin_api.h"

extern "C" __attribute__((visibility("default"))) std::uintptr_t ormcsMonitorOpen(
    std::uintptr_t /*parent*/, const OrmcsMonitorHost* host) {
    // A window needs the program's widget application on this thread; a console front end
    // has none, and the dialog then cannot be opened.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || host == nullptr || QThread::currentThread() != app->thread()) {
        return 0;
    }
    // Top-level: the parent is a message target, not a widget. The window closes itself with
    // its button or Escape and is deleted then.
    auto* dialog = new CManagementDlg(*host);
    dialog->show();
    return dialog->target();
}
