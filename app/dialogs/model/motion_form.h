/// @file motion_form.h
/// @brief What the motion setting dialog shows and writes, without widgets: the 36 slider rows
/// with their ranges and conversions, the mode items a soft supports, the clamping rules, and
/// the load and OK steps as plain functions over a MotionForm (the state of the controls).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ormcs/setting_data.h>
#include <ormcs/vehicle_info.h>

#include "settings/ini_file_lang.h"
#include "value_format.h"

namespace dialogs {

/// The three motion groups of the dialog.
enum class MotionGroup : int { Body, Seat, Base };

/// How a stored field becomes a slider position and back.
enum class MotionConversion : int {
    Whole,        ///< int field; position = value
    WholeDouble,  ///< double field; position = value truncated, value = position
    Tenths,       ///< double field; position = value / 0.1 + 0.5, value = position x 0.1
    Hundredths,   ///< double field; position = value / 0.01 + 0.5, value = position x 0.01
    SlideAngle,   ///< double field in radians shown in tenths of a degree
};

/// Degrees per radian as the stored slide start angles were computed.
inline constexpr double kDegreesPerRadian = 57.2958;

/// Support flags of a soft (the addon's GetSupportMotion), and the value used for user motions.
enum SupportFlag : int {
    kSupportBodyGravity = 1,
    kSupportBodyRollPitch = 2,
    kSupportSeatForwardBack = 4,
    kSupportSeatLeftRight = 8,
    kSupportSeatRearSlide = 16,
    kSupportBaseRearSlide = 32,
    kSupportBaseRearFrontSlide = 64,
};
inline constexpr int kUserMotionSupportFlags = 255;

/// One slider row: label, slider and linked edit with their control identifiers.
struct MotionSlider {
    MotionGroup group;
    int labelId;
    int sliderId;
    int editId;
    settings::LangId label;
    int min;
    int max;
    ValueFormat format;
    MotionConversion conversion;
    size_t offset;     ///< byte offset of the field in its group record
    int requiredFlag;  ///< support flag without which the slider is disabled (0: always on)
    bool hidden;       ///< kept and written, but not shown (Multi[7])
};

inline constexpr size_t kMotionSliderCount = 36;

/// The 36 rows: body (7), seat (12), base (17), in dialog order.
const std::array<MotionSlider, kMotionSliderCount>& MotionSliders();

/// One item of a mode combo: its text and the mode number it stands for.
struct ModeItem {
    settings::LangId text;
    int mode;
};

/// The mode items of `group` for `supportFlags`, in order of insertion; "not operated" (0)
/// is always the first.
std::vector<ModeItem> ModeItems(MotionGroup group, int supportFlags);

/// Brings a body record into range (mode 0..2, speed 1..250, acceleration and deceleration
/// 1..3000, moving average 2..100, rates 0.0..50.0).
void ClampBody(BodySetting& body);
/// Brings a seat record into range (mode 0..1, speeds 1..250, accelerations and decelerations
/// 1..3000, moving average 2..100, forward/back and rotation rates 0.0..50.0, slide start
/// 0.0..60.0). The left/right rate and the slip-effect flag are not clamped.
void ClampSeat(ChairSetting& seat);

/// The state of the dialog's value controls.
struct MotionForm {
    int bodyMode = 0;  ///< mode number of the selected body-mode item
    int seatMode = 0;
    int baseMode = 0;
    std::array<int, kMotionSliderCount> positions{};  ///< slider positions, MotionSliders() order
    bool bodyEffect = false;
    bool seatEffect = false;
};

/// True when a slider row can be moved with these support flags.
bool SliderEnabled(const MotionSlider& slider, int supportFlags);

/// The load step: copies of the given records are clamped and shown. A null group is not
/// loaded (its controls keep their state); nothing is loaded when body and seat are both null.
/// A stored mode that the soft does not support selects "not operated"; a slider disabled by
/// a missing support flag keeps position 0.
void LoadMotionForm(MotionForm& form, const BodySetting* body, const ChairSetting* seat,
                    const BodyBaseSetting* base, int supportFlags);

/// The OK step for the three groups: every field the dialog shows is written from the form
/// (padding and fields it does not show stay as they are), then body and seat are clamped.
void ApplyMotionForm(const MotionForm& form, BodySetting& body, ChairSetting& seat,
                     BodyBaseSetting& base);

/// A soft in the soft-name combo: its key and its display title.
struct SoftItem {
    std::u16string key;
    std::u16string title;
};

/// Orders soft items by title as the sorted combo shows them (letter case ignored).
void SortSoftItems(std::vector<SoftItem>& items);

/// Index of the item whose title equals `title` ignoring letter case, or -1.
int FindSoftItem(const std::vector<SoftItem>& items, std::u16string_view title);

/// Longest texts that the user-motion fields store without cutting.
inline constexpr size_t kMaxSoftKeyLength = kGameKeyChars - 1;              // 259
inline constexpr size_t kMaxVehicleNameLength = kVehicleInfoNameChars - 1;  // 63

/// Checks the vehicle fields before OK writes anything: with a soft selected, its key and
/// title and the vehicle name must fit their fields. Returns the message to show, or nothing
/// when they fit (or no soft is selected, in which case nothing is written).
std::optional<std::u16string> CheckVehicleTexts(const SoftItem* selected,
                                                std::u16string_view vehicleName);

/// The OK step for the vehicle fields: with a soft selected, the user motion's soft key, soft
/// name and vehicle name are replaced; without one the record is left as it is. Call only after
/// CheckVehicleTexts passed.
void ApplyVehicleChoice(const SoftItem* selected, std::u16string_view vehicleName,
                        VehicleInfo& vehicle);

}  // namespace dialogs
