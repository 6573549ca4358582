/// @file actuator_form.h
/// @brief What the actuator setting dialog shows, sends and writes, without widgets: the five
/// layout pages as tables of rows, the state of a page's controls (ActuatorPageForm), the row
/// update that re-ranges centres and builds the positioning commands, the effect-test command,
/// the factory presets and the OK step.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <ormcs/actuator_setting.h>
#include <ormcs/board_records.h>

#include "settings/ini_file_lang.h"

namespace dialogs {

/// What a row of a page edits.
enum class ActuatorRowKind : int {
    Stroke = 0,      ///< maximum stroke of a group (the parent of its actuator rows)
    Actuator = 1,    ///< one actuator: axis combo, centre slider, optional reverse box
    Data1 = 2,       ///< effect period (with the effect axis combo)
    Data2 = 3,       ///< effect amplitude (with the effect axis combo)
    FrontTread = 4,  ///< geometry of the layout
    RearTread = 5,
    Wheelbase = 6,
};

/// The box a row is shown in.
enum class ActuatorGroup : int { Body, Seat, Base, Effect };

/// One row of a page; control identifiers are 0 where the row has no such control.
struct ActuatorRow {
    ActuatorRowKind kind;
    ActuatorGroup group;
    settings::LangId label;
    int comboId;  ///< axis combo (actuator rows) or the effect axis combo (data rows)
    int sliderId;
    int editId;
    int reverseId;       ///< reverse check box
    int parentSliderId;  ///< the group's stroke slider (actuator rows)
    /// Slot of the record (stroke and actuator rows) or geometry number (tread and wheelbase).
    int number;
    /// Slot whose stored stroke gives a centre slider its range when the page opens.
    int rangeSlot;
};

/// Values one preset button puts on a group: its stroke and every centre of it.
struct PresetGroup {
    int strokeSliderId;
    int stroke;
    int centre;
};

/// A preset button of a page: the values of a known platform model.
struct ActuatorPreset {
    int buttonId;
    std::u16string text;    ///< the button's own text (the model name)
    bool languageText;      ///< true: the text comes from the language table (DLG_COMMON_MSG_INIT)
    std::vector<int> axes;  ///< axis numbers of the actuator rows, in row order
    std::vector<PresetGroup> groups;
    std::optional<std::array<int, 3>> geometry;  ///< front tread, rear tread, wheelbase
};

/// One layout page.
struct ActuatorPage {
    int type;        ///< ActuatorSetting::OM of the layout
    int resourceId;  ///< the page's identifier (its objectName is "dlg" and this number)
    int tabIndex;    ///< position of its tab
    settings::LangId name;
    int axisItemMax;  ///< highest item of the axis combos
    int firstSlot;    ///< the slot whose Data1 and Data2 the page opens with
    std::vector<ActuatorRow> rows;
    std::vector<ActuatorPreset> presets;
};

inline constexpr int kStrokeMin = 1000;
inline constexpr int kStrokeMax = 25000;
inline constexpr int kGeometryMax = 5000;
inline constexpr int kEffectDataMax = 255;
inline constexpr int kSliderPageStep = 10;
/// Effect values every preset sets.
inline constexpr int kPresetData1 = 160;
inline constexpr int kPresetData2 = 140;
/// The effect axis combo shared by the two data rows.
inline constexpr int kEffectAxisComboId = 1151;

/// The five pages in tab order: 6-axis, 7-axis, 8-axis, "ORMIX-L", 2-axis.
const std::array<ActuatorPage, 5>& ActuatorPages();

/// The page of layout `type`, or null for "not operated" and unknown types.
const ActuatorPage* PageOfType(int type);

/// One item of the layout combo.
struct LayoutItem {
    settings::LangId text;
    int type;
};

/// The layout combo's items in order ("not operated" first).
const std::array<LayoutItem, 6>& LayoutItems();

/// Index of the row with slider `sliderId`, or -1.
int FindRowBySlider(const ActuatorPage& page, int sliderId);

/// Range of a row's slider: stroke 1000..25000, centre 0..its range, geometry 0..5000, effect
/// data 0..255.
struct SliderRange {
    int min;
    int max;
};
SliderRange RangeOf(const ActuatorRow& row, int centreMax);

/// The edit text of a row's slider position: stroke and centre in hundredths ("18.50" for
/// 1850), every other row the position itself.
std::string RowText(const ActuatorRow& row, int position);

/// The state of one row's controls.
struct ActuatorRowState {
    int position = 0;
    int centreMax = 0;  ///< upper end of a centre slider's range
    int axis = 0;       ///< selected axis item; -1 when the combo has no selection
    bool reverse = false;
};

/// The state of a page's controls, one entry per row of the page.
struct ActuatorPageForm {
    std::vector<ActuatorRowState> rows;
};

/// The opening step: the controls' state for a stored record. Values are limited to what the
/// controls can hold (a stored stroke of 0 or less opens its centres at 0..1000).
ActuatorPageForm LoadPageForm(const ActuatorPage& page, const ActuatorSetting& setting);

/// A single-actuator command as the motion engine takes it.
struct ActuatorCommand {
    ActuatorSlot slot{};
    ActuatorMove move{};
    ActuatorTarget target{};
};

/// Speed, acceleration and deceleration of every command the dialog sends.
inline constexpr ActuatorMove kTestMove{30, 200, 200};

/// The command that moves an actuator to its centre: the target is the centre, or stroke minus
/// centre when reversed, never below 0.
ActuatorCommand PositioningCommand(int axis, int stroke, int centre, bool reverse);

/// The row update after a user moved the slider of row `index` (already in `form`): a stroke row
/// limits its group's centre ranges to the new stroke (positions follow) and updates each of
/// them in turn. With `send`, every updated actuator row with an axis above 0 gives one
/// positioning command, returned in order.
std::vector<ActuatorCommand> UpdateRow(const ActuatorPage& page, ActuatorPageForm& form,
                                       size_t index, bool send);

/// The commands that move every actuator row with an axis to the centre the form shows (the
/// effect test's stop: what the dialog shows, not what was saved).
std::vector<ActuatorCommand> ShownCentreCommands(const ActuatorPage& page,
                                                 const ActuatorPageForm& form);

/// The effect test's command for the current controls: the actuator row whose axis is the one
/// the effect axis combo selects vibrates about its centre with period Data1 and amplitude
/// Data2. Nothing when the combo selects no axis or no actuator row uses it.
std::optional<ActuatorCommand> EffectCommand(const ActuatorPage& page,
                                             const ActuatorPageForm& form);

/// Puts a preset on the form: reverse boxes cleared, axis numbers, each group's stroke and
/// centres, geometry, Data1 160 and Data2 140. Returns the commands that move the actuators to
/// the new centres (the stroke rows' updates with send).
std::vector<ActuatorCommand> ApplyPreset(const ActuatorPage& page, const ActuatorPreset& preset,
                                         ActuatorPageForm& form);

/// What pressing OK does.
enum class ActuatorOkAction {
    Write,   ///< the record is written and the dialog closes
    Ignore,  ///< "not operated" or no layout chosen: nothing happens
    Refuse,  ///< a value is outside its range: the message is shown and the dialog stays open
};

struct ActuatorOkCheck {
    ActuatorOkAction action = ActuatorOkAction::Write;
    std::u16string message;
};

/// The checks of OK for layout `type` (0 = not operated) and its page's form: every axis combo
/// has a selection and every value is inside its control's range. Nothing is written here.
ActuatorOkCheck CheckPageForm(int type, const ActuatorPageForm& form);

/// The OK step after CheckPageForm returned Write: geometry of the layout, then for every
/// actuator slot of the page its axis, centre, stroke (its group's), Data1, Data2, reverse
/// (where the row has a box) and slot type; the travel fields and every other slot stay as they
/// are. Finally the type is set to the layout.
void SavePageForm(const ActuatorPage& page, const ActuatorPageForm& form, ActuatorSetting& setting);

}  // namespace dialogs
