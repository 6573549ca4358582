#include "program_actions.h"

#include <QMessageBox>
#include <QString>

namespace rigwin {

void ProgramActions::StartPluginInstaller(QWidget* parent) {
    QMessageBox::information(parent, QString(), QStringLiteral("not available yet"));
}

void ProgramActions::FirmwareUpdate(QWidget* parent, core::ControlProgram&, std::function<void()>) {
    QMessageBox::information(parent, QString(), QStringLiteral("not available yet"));
}

}  // namespace rigwin
