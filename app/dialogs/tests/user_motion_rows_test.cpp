/*
 * Tests the pure functions behind the user-motion list editor. RowsOf turns stored entries into
 * rows of a name plus a source index, with -1 for a new entry. ApplyUserMotionRows rebuilds the
 * output list from those rows, copying each source entry, taking NewUserMotion as the template for
 * new ones, and applying the row names. It refuses, with a message, over-long names or too many
 * rows.
 */
#include "user_motion_rows.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"

namespace dialogs {
namespace {

tagUSER_MOTION_DATA Entry(const char16_t* name, int speed) {
    tagUSER_MOTION_DATA e{};
    platform::CopyToFixed(e.TITLE, name);
    platform::CopyToFixed(e.vehicle.vehicleName, u"car");
    e.body.BODY_AMSD_SPEED = speed;
    return e;
}

TEST(UserMotionRowsTest, NewRowsAreNamedByRowCount) {
    EXPECT_EQ(NewRowName(0), u"Motion0");
    EXPECT_EQ(NewRowName(1), u"Motion1");
    EXPECT_EQ(NewRowName(12), u"Motion12");
}

TEST(UserMotionRowsTest, OkWithoutRowsChangesNothing) {
    std::vector<tagUSER_MOTION_DATA> list{Entry(u"a", 1)};
    // The same vector serves as source and output; an empty row list is not accepted, raises no
    // message and leaves the list alone.
    const RowsResult r = ApplyUserMotionRows(list, {}, list);
    EXPECT_FALSE(r.accepted);
    EXPECT_FALSE(r.message);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::u16string(list[0].TITLE), u"a");
}

TEST(UserMotionRowsTest, OkKeepsOrderRenamesAndAddsFromTemplate) {
    const std::vector<tagUSER_MOTION_DATA> copies{Entry(u"a", 11), Entry(u"b", 22)};
    std::vector<UserMotionRow> rows = RowsOf(copies);
    // After the deletion one row remains, so the new row is named "Motion1" from that count.
    rows.erase(rows.begin());  // delete "a"
    rows[0].name = u"";        // empty names are accepted
    rows.push_back({NewRowName(1), -1});
    std::vector<tagUSER_MOTION_DATA> out;
    // Output follows row order: b's copy with its name blanked, then the template.
    ASSERT_TRUE(ApplyUserMotionRows(copies, rows, out).accepted);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::u16string(out[0].TITLE), u"");
    EXPECT_EQ(out[0].body.BODY_AMSD_SPEED, 22);
    EXPECT_EQ(std::u16string(out[0].vehicle.vehicleName), u"car");
    tagUSER_MOTION_DATA expected = NewUserMotion();
    platform::CopyToFixed(expected.TITLE, u"Motion1");
    // The new entry must equal the template byte for byte apart from its title.
    EXPECT_EQ(std::memcmp(&out[1], &expected, sizeof expected), 0);
}

TEST(UserMotionRowsTest, TemplateValues) {
    const tagUSER_MOTION_DATA e = NewUserMotion();
    EXPECT_EQ(e.body.BODY_MODE, 1);
    EXPECT_EQ(e.body.BODY_AMSD_SPEED, 125);
    EXPECT_EQ(e.body.BODY_AVG, 2);
    EXPECT_EQ(e.body.BODY_RATE_FR, 5.0);
    EXPECT_EQ(e.body.BODY_RATE_UD, 0.5);
    EXPECT_EQ(e.chair.CHAIR_AMSD_SPEED, 250);
    EXPECT_EQ(e.chair.CHAIR_AMSD2_SPEED, 125);
    EXPECT_EQ(e.chair.CHAIR_AVG, 10);
    EXPECT_EQ(e.chair.CHAIR_RATE_RL, 3.5);
    EXPECT_EQ(e.chair.CHAIR_RATE_R_R, 6.5);
    EXPECT_EQ(e.chair.CHAIR_RATE_R_F, 1.0);
    EXPECT_EQ(e.bodyBase.BODYBASE_MODE, 0);
    EXPECT_EQ(e.vehicle.gameKey[0], 0);
}

TEST(UserMotionRowsTest, LongNamesAndTooManyRowsAreRefusedWithAMessage) {
    const std::vector<tagUSER_MOTION_DATA> copies{Entry(u"a", 1)};
    std::vector<tagUSER_MOTION_DATA> out{Entry(u"keep", 5)};
    std::vector<UserMotionRow> rows{{std::u16string(63, u'n'), 0}};
    // 63 characters is accepted; 64 below is refused and leaves out untouched.
    EXPECT_TRUE(ApplyUserMotionRows(copies, rows, out).accepted);
    out = {Entry(u"keep", 5)};
    rows = {{std::u16string(64, u'n'), 0}};
    RowsResult r = ApplyUserMotionRows(copies, rows, out);
    EXPECT_FALSE(r.accepted);
    EXPECT_TRUE(r.message);
    EXPECT_EQ(std::u16string(out[0].TITLE), u"keep");
    // 101 rows is refused with a message.
    rows.assign(101, UserMotionRow{u"x", -1});
    r = ApplyUserMotionRows(copies, rows, out);
    EXPECT_FALSE(r.accepted);
    EXPECT_TRUE(r.message);
}

}  // namespace
}  // namespace dialogs
