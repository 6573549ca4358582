/// @file shift_shock_form.h
/// @brief The shift-shock dialog without widgets: rate sliders in tenths, timer checks and what
/// OK writes.
#pragma once

#include <array>
#include <string>

#include <ormcs/setting_data.h>

#include "number_text.h"

namespace dialogs {

/// Control identifiers per gear (index g-1 for gear g).
inline constexpr std::array<int, kShiftShockGears> kShiftRateSliders{1279, 1281, 1283,
                                                                     1285, 1287, 1289};
inline constexpr std::array<int, kShiftShockGears> kShiftRateLabels{1280, 1282, 1284,
                                                                    1286, 1288, 1290};
inline constexpr std::array<int, kShiftShockGears> kShiftTimerEdits{1268, 1270, 1272,
                                                                    1274, 1276, 1278};
inline constexpr int kShiftValidCheck = 1291;
inline constexpr int kShiftRateMax = 100;
inline constexpr int kShiftTimerMax = 10000;

/// What the dialog's controls hold.
struct ShiftShockForm {
    bool valid = false;
    std::array<int, kShiftShockGears> rates{};  ///< slider positions, tenths
    std::array<std::u16string, kShiftShockGears> timers;
};

/// Slider position of a stored rate: rate x 10 truncated, limited to 0..100.
int ShiftRatePosition(double rate);

/// The value label of a rate slider: "%.1f" of position x 0.1.
std::string ShiftRateLabel(int position);

/// The form of a stored setting.
ShiftShockForm LoadShiftShockForm(const ShiftShockSetting& setting);

/// The OK step: every timer must be a whole number in 0..10000, else nothing is written and
/// the failed check is returned. Otherwise writes the valid flag, the six rates (position x
/// 0.1) and the six timers, also while the box is unchecked.
FieldCheck ApplyShiftShockForm(const ShiftShockForm& form, ShiftShockSetting& target);

}  // namespace dialogs
