/*
 * Turns stored user motions into list rows and edited rows back into entries. Each row keeps the
 * index of the copy it came from. OK then rebuilds the list in row order from those copies, or
 * from the NewUserMotion template for added rows, overwriting only the title.
 */
#include "user_motion_rows.h"

#include <string>

#include "dialog_texts.h"
#include "platform/text.h"

namespace dialogs {

std::vector<UserMotionRow> RowsOf(const std::vector<tagUSER_MOTION_DATA>& entries) {
    std::vector<UserMotionRow> rows;
    rows.reserve(entries.size());
    // The source is the entry's index, so rows that are later reordered or renamed still find
    // their own copy in ApplyUserMotionRows.
    for (size_t i = 0; i < entries.size(); ++i)
        rows.push_back(
            {std::u16string(platform::FixedView(entries[i].TITLE)), static_cast<int>(i)});
    return rows;
}

std::u16string NewRowName(size_t rowCount) {
    const std::string digits = std::to_string(rowCount);
    // With 3 rows in the list, the added row is named "Motion3"; only the count is used.
    return u"Motion" + std::u16string(digits.begin(), digits.end());
}

tagUSER_MOTION_DATA NewUserMotion() {
    // Value-initialised, so every field not set below, including the vehicle texts and the base
    // group, stays zero.
    tagUSER_MOTION_DATA e{};
    e.body.BODY_MODE = 1;
    e.body.BODY_AMSD_SPEED = 125;
    e.body.BODY_AMSD_ACCEL = 1500;
    e.body.BODY_AMSD_SLOWDOWN = 1500;
    e.body.BODY_AVG = 2;
    e.body.BODY_RATE_FR = 5.0;
    e.body.BODY_RATE_FL = 1.0;
    e.body.BODY_RATE_UD = 0.5;
    e.chair.CHAIR_MODE = 1;
    e.chair.CHAIR_AMSD_SPEED = 250;
    e.chair.CHAIR_AMSD_ACCEL = 1500;
    e.chair.CHAIR_AMSD_SLOWDOWN = 1500;
    e.chair.CHAIR_AMSD2_SPEED = 125;
    e.chair.CHAIR_AMSD2_ACCEL = 1500;
    e.chair.CHAIR_AMSD2_SLOWDOWN = 1500;
    e.chair.CHAIR_AVG = 10;
    e.chair.CHAIR_RATE_FB = 6.5;
    e.chair.CHAIR_RATE_RL = 3.5;
    e.chair.CHAIR_RATE_R_R = 6.5;
    e.chair.CHAIR_RATE_R_F = 1.0;
    e.chair.CHAIR_SLIDE_S = 0.0;
    return e;
}

RowsResult ApplyUserMotionRows(const std::vector<tagUSER_MOTION_DATA>& copies,
                               const std::vector<UserMotionRow>& rows,
                               std::vector<tagUSER_MOTION_DATA>& out) {
    RowsResult result;
    // An empty list is refused without a message; out is left untouched.
    if (rows.empty())
        return result;
    if (rows.size() > static_cast<size_t>(kUserMotionMax)) {
        static_assert(kUserMotionMax == 100);
        // The file holds sections "0" to "99"; rows past them would be dropped when saving.
        result.message = u"At most 100 user motions can be stored.";
        return result;
    }
    for (const UserMotionRow& row : rows) {
        // All names are checked before any entry is built, so a long name in any row refuses OK
        // with out unchanged.
        if (row.name.size() > kMaxMotionNameLength) {
            result.message = TooLongMessage(u"The motion name \"" + row.name + u"\"",
                                            kMaxMotionNameLength, row.name.size());
            return result;
        }
    }
    std::vector<tagUSER_MOTION_DATA> list;
    list.reserve(rows.size());
    for (const UserMotionRow& row : rows) {
        // A source of -1, or an index past the copies, falls back to a fresh template entry.
        const bool known = row.source >= 0 && static_cast<size_t>(row.source) < copies.size();
        tagUSER_MOTION_DATA entry =
            known ? copies[static_cast<size_t>(row.source)] : NewUserMotion();
        platform::CopyToFixed(entry.TITLE, row.name);
        list.push_back(entry);
    }
    // out is replaced in one step only after every row has been built.
    out = std::move(list);
    result.accepted = true;
    return result;
}

}  // namespace dialogs
