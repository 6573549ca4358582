/// @file game_setting_dlg.h
/// @brief `CGameSettingDlg`: the soft's own settings (user name, UDP port and buffer, sampling
/// interval, management password and driving time).
#pragma once

#include <QDialog>

#include <ormcs/setting_data.h>

#include "dialog_messages.h"
#include "game_setting_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace settings {
class CIniFileLang;
}

namespace dialogs {

class CGameSettingDlg final : public QDialog {
  public:
    /// `target` is written on OK only; `defaults` (may be null: the reset button is hidden)
    /// feeds the reset button; `useFlags` is the addon's GetUseGameSetting; `check` is the
    /// management-password check.
    CGameSettingDlg(const settings::CIniFileLang* lang, GameSetting& target,
                    const GameSetting* defaults, int useFlags, PasswordCheck check,
                    const QString& title, QWidget* parent = nullptr);

    GameSettingTexts ReadTexts() const;
    void ResetToDefaults();
    void accept() override;

    void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }
    /// Shows what the game's telemetry allows for per-car user motions (nothing for kUnknown).
    void SetCarNaming(CarNaming naming);

  private:
    void ShowTexts(const GameSettingTexts& texts);
    QLineEdit* AddEdit(int id);

    const settings::CIniFileLang* lang_;
    GameSetting& target_;
    const GameSetting* defaults_;
    int useFlags_;
    PasswordCheck check_;
    MessageSink messages_;

    QLineEdit* userName_ = nullptr;
    QLineEdit* port_ = nullptr;
    QCheckBox* useSendPort_ = nullptr;
    QLineEdit* sendPort_ = nullptr;
    QLineEdit* bufferSize_ = nullptr;
    QLineEdit* sampling_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* drivingTime_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* carNaming_ = nullptr;
};

}  // namespace dialogs
