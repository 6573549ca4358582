/// @file motion_setting_dlg.h
/// @brief `CMotionSettingDlg`: the body, seat and base motion of one soft or one user motion.
#pragma once

#include <QDialog>

#include <array>
#include <vector>

#include <ormcs/setting_data.h>
#include <ormcs/vehicle_info.h>

#include "dialog_messages.h"
#include "motion_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace settings {
class CIniFileLang;
}

namespace dialogs {

class CLEdit;

/// The records the dialog edits and the values it starts from. Only OK writes the targets.
struct MotionTargets {
    BodySetting* body = nullptr;
    ChairSetting* seat = nullptr;
    BodyBaseSetting* base = nullptr;
    /// The soft's shift shock (null for user motions); OK copies the working copy into it.
    ShiftShockSetting* shiftShock = nullptr;
    /// The soft's factory values (null for user motions: the reset button is hidden).
    const BodySetting* defaultBody = nullptr;
    const ChairSetting* defaultSeat = nullptr;
    const BodyBaseSetting* defaultBase = nullptr;
    /// The user motion's soft and vehicle (null for a soft's motion: the vehicle controls are
    /// disabled).
    VehicleInfo* vehicle = nullptr;
    /// The vehicle being driven now, for the "current information" button (may be null).
    const VehicleInfo* currentVehicle = nullptr;
};

class CMotionSettingDlg final : public QDialog {
  public:
    /// Builds the dialog and loads the targets. `softs` fills the soft-name combo (user motions
    /// only); `supportFlags` are the soft's motion capabilities (kUserMotionSupportFlags for a
    /// user motion).
    CMotionSettingDlg(const settings::CIniFileLang* lang, const MotionTargets& targets,
                      int supportFlags, std::vector<SoftItem> softs, const QString& title,
                      QWidget* parent = nullptr);
    ~CMotionSettingDlg() override;

    /// The state of the value controls.
    MotionForm ReadForm() const;
    /// The reset button: loads the soft's factory values.
    void ResetToDefaults();
    /// The "current information" button.
    void ShowCurrentVehicle();
    /// The shift-shock button (soft motions only): edits the working copy, which reaches the
    /// soft's record only when this dialog is closed with OK.
    void EditShiftShock();
    /// The OK button: checks the texts, writes the targets and closes; stays open with a
    /// message when a text does not fit its field.
    void accept() override;

    void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }
    /// The working copy of the shift-shock settings.
    ShiftShockSetting& shiftShockCopy() { return shiftShock_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QWidget* BuildGroup(MotionGroup group);
    QWidget* BuildVehicleGroup();
    void ShowForm(const MotionForm& form);
    void Load(const BodySetting* body, const ChairSetting* seat, const BodyBaseSetting* base);
    void SelectSoft(std::u16string_view title, std::u16string_view vehicleName);
    int SelectedSoft() const;

    const settings::CIniFileLang* lang_;
    MotionTargets targets_;
    int supportFlags_;
    std::vector<SoftItem> softs_;
    ShiftShockSetting shiftShock_{};
    MessageSink messages_;

    std::array<QSlider*, kMotionSliderCount> sliders_{};
    std::array<CLEdit*, kMotionSliderCount> edits_{};
    QComboBox* bodyMode_ = nullptr;
    QComboBox* seatMode_ = nullptr;
    QComboBox* baseMode_ = nullptr;
    QCheckBox* bodyEffect_ = nullptr;
    QCheckBox* seatEffect_ = nullptr;
    QComboBox* softName_ = nullptr;
    QLineEdit* vehicleName_ = nullptr;
    QPushButton* currentInfo_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* shiftShockButton_ = nullptr;
};

}  // namespace dialogs
