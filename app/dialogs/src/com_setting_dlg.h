/// @file com_setting_dlg.h
/// @brief `CComSettingDlg`: how the program reaches the actuator controller (serial port,
/// TCP/IP board, EtherCAT adapter or Motionnet line), with the board and adapter searches.
#pragma once

#include <QDialog>

#include <ormcs/actuator_setting.h>

#include "com_form.h"
#include "dialog_messages.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {
class ProgramEngineApi;
}
namespace settings {
class CIniFileLang;
}

namespace dialogs {

class CComSettingDlg final : public QDialog {
  public:
    /// `target` is written on OK only. `engine` (may be null: both field buses count as missing
    /// and the searches find nothing) tells which driver libraries are loaded and runs the
    /// searches.
    CComSettingDlg(const settings::CIniFileLang* lang, ComSetting& target,
                   core::ProgramEngineApi* engine, QWidget* parent = nullptr);

    /// The controls' state as OK would read it.
    ComForm ReadForm() const;
    void accept() override;

    void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }

  private:
    void ApplyEnabling();
    void Refuse(const QString& text, QWidget* focus);
    int SelectedPortItem() const;
    void SearchBoard();
    void SearchAdapter();

    const settings::CIniFileLang* lang_;
    ComSetting& target_;
    core::ProgramEngineApi* engine_;
    bool ecatDriver_ = false;
    bool mnetDriver_ = false;
    MessageSink messages_;

    QRadioButton* serial_ = nullptr;
    QRadioButton* tcp_ = nullptr;
    QRadioButton* ecat_ = nullptr;
    QRadioButton* mnet_ = nullptr;

    QGroupBox* serialGroup_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QComboBox* port_ = nullptr;

    QCheckBox* tcpAuto_ = nullptr;
    QGroupBox* serverGroup_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* tcpPort_ = nullptr;
    QPushButton* ipSearch_ = nullptr;

    QLabel* ecatNotice_ = nullptr;
    QGroupBox* ecatGroup_ = nullptr;
    QCheckBox* ecatAuto_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
    QLineEdit* device_ = nullptr;
    QPushButton* adapterSearch_ = nullptr;
    QCheckBox* ecatCheckSlave_ = nullptr;
    QLineEdit* ecatSlaves_ = nullptr;
    QCheckBox* ecatSafe_ = nullptr;

    QLabel* mnetNotice_ = nullptr;
    QGroupBox* mnetGroup_ = nullptr;
    QLabel* lineLabel_ = nullptr;
    QLineEdit* line_ = nullptr;
    QCheckBox* mnetCheckSlave_ = nullptr;
    QLineEdit* mnetSlaves_ = nullptr;
};

}  // namespace dialogs
