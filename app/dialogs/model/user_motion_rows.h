/// @file user_motion_rows.h
/// @brief The user-motion list dialog without widgets: the rows it shows, the names of new
/// rows, the template a new user motion starts from, and what OK writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ormcs/setting_data.h>

namespace dialogs {

/// One row of the list: the name shown and the entry it came from.
struct UserMotionRow {
    std::u16string name;
    int source = -1;  ///< index into the dialog's copies; -1 for a row added in the dialog
};

/// Longest motion name the `TITLE` field stores without cutting.
inline constexpr size_t kMaxMotionNameLength = kGameUserChars - 1;  // 63

/// One row per entry, in list order.
std::vector<UserMotionRow> RowsOf(const std::vector<tagUSER_MOTION_DATA>& entries);

/// Name of a row added when the list has `rowCount` rows: "Motion%d" of that count.
std::u16string NewRowName(size_t rowCount);

/// A new user motion: body mode 1, speed 125, acceleration and deceleration 1500, moving
/// average 2, rates 5.0/1.0/0.5; seat mode 1, L,R 250/1500/1500, C,F 125/1500/1500, moving
/// average 10, rates 6.5/3.5, rotation rear 6.5 and front 1.0, slide start 0.0; every other
/// byte zero (empty vehicle, base group off).
tagUSER_MOTION_DATA NewUserMotion();

/// What OK does with the rows. Without rows it refuses (nothing happens, the dialog stays
/// open); a name longer than the title field refuses with a message. Otherwise `out` is the
/// rows from top to bottom, each the entry copy it came from (or NewUserMotion()) with its
/// name, and the result is true.
struct RowsResult {
    bool accepted = false;
    std::optional<std::u16string> message;  ///< shown when refused for a reason to tell
};
RowsResult ApplyUserMotionRows(const std::vector<tagUSER_MOTION_DATA>& copies,
                               const std::vector<UserMotionRow>& rows,
                               std::vector<tagUSER_MOTION_DATA>& out);

}  // namespace dialogs
