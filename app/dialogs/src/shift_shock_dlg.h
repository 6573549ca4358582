/// @file shift_shock_dlg.h
/// @brief `CDlgShiftShock`: the jolt given on gear changes, per gear.
#pragma once

#include <QDialog>

#include <array>

#include <ormcs/setting_data.h>

#include "dialog_messages.h"
#include "shift_shock_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace dialogs {

class CDlgShiftShock final : public QDialog {
  public:
    /// `setting` (may be null: the controls keep their empty state) is written on OK only.
    explicit CDlgShiftShock(ShiftShockSetting* setting, QWidget* parent = nullptr);

    ShiftShockForm ReadForm() const;
    void accept() override;

    void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }

  private:
    void ApplyEnabling();

    ShiftShockSetting* setting_;
    MessageSink messages_;
    QCheckBox* valid_ = nullptr;
    std::array<QSlider*, kShiftShockGears> rates_{};
    std::array<QLabel*, kShiftShockGears> labels_{};
    std::array<QLineEdit*, kShiftShockGears> timers_{};
};

}  // namespace dialogs
