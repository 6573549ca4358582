/*
 * Converts between a stored shift-shock setting and the dialog's form. On load, rates become
 * slider positions in tenths and timers become edit text. The OK step validates all six timers
 * before it touches the target.
 */
#include "shift_shock_form.h"

#include "value_format.h"

namespace dialogs {

int ShiftRatePosition(double rate) {
    // Truncated, not rounded: the raw position carries no half-step here.
    return PositionFromRaw(rate * 10.0, 0, kShiftRateMax);
}

std::string ShiftRateLabel(int position) {
    return FormatPosition(position, ValueFormat::Tenths);
}

ShiftShockForm LoadShiftShockForm(const ShiftShockSetting& setting) {
    ShiftShockForm form;
    form.valid = setting.SHIFTSHOCK_VALID != 0;
    for (int g = 0; g < kShiftShockGears; ++g) {
        form.rates[g] = ShiftRatePosition(setting.SHIFTSHOCK_RATE[g]);
        form.timers[g] = WholeNumberText(setting.SHIFTSHOCK_TIMER[g]);
    }
    return form;
}

FieldCheck ApplyShiftShockForm(const ShiftShockForm& form, ShiftShockSetting& target) {
    std::array<int, kShiftShockGears> timers{};
    // Every timer is checked before anything is written, so a bad timer at any gear leaves the
    // target fully unchanged rather than partly updated.
    for (int g = 0; g < kShiftShockGears; ++g) {
        const FieldCheck r =
            CheckRange(form.timers[g], 0, kShiftTimerMax, kShiftTimerEdits[g], timers[g]);
        if (!r.ok)
            return r;
    }
    target.SHIFTSHOCK_VALID = form.valid ? 1 : 0;
    for (int g = 0; g < kShiftShockGears; ++g) {
        // A position of 35 writes 3.5; limiting again keeps a position set outside 0..100 from
        // producing a rate above 10.0.
        target.SHIFTSHOCK_RATE[g] = LimitPosition(form.rates[g], 0, kShiftRateMax) * 0.1;
        target.SHIFTSHOCK_TIMER[g] = timers[g];
    }
    return {};
}

}  // namespace dialogs
