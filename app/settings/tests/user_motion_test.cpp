/*
 * Checks how user motion entries are read from and written to UserMotion.ini, and how they are
 * looked up. Each fixture test gets its own TempFolder, so the file starts absent and no test sees
 * another's file. Tests fill entries with Motion, store them with SaveUserMotion(list, index,
 * saveAll, folder) and reread them with LoadUserMotions. The raw text is checked for which
 * sections exist, and reloaded entries are compared with memcmp, so every field must survive the
 * trip. FindUserMotion is tested on an in-memory list with no file.
 */
#include "settings/user_motion_list.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <platform/text.h>

#include <cstring>
#include <string>

namespace settings {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Every field not set here starts at zero, and all six shift-shock rates are 1.0, the value a load
// gives when the rates are absent. The fixed "Alias" game title lets a reloaded entry match the
// original byte for byte.
tagUSER_MOTION_DATA Motion(std::u16string_view title, std::u16string_view key,
                           std::u16string_view vehicle) {
    tagUSER_MOTION_DATA m{};
    platform::CopyToFixed(m.TITLE, title);
    platform::CopyToFixed(m.vehicle.gameKey, key);
    platform::CopyToFixed(m.vehicle.gameTitle, u"Alias");
    platform::CopyToFixed(m.vehicle.vehicleName, vehicle);
    for (double& r : m.shiftShock.SHIFTSHOCK_RATE)
        r = 1.0;
    return m;
}

class UserMotionTest : public ::testing::Test {
  protected:
    // Both the load and the save functions take only the folder, so this is the file they read and
    // write inside it.
    std::filesystem::path File() const { return dir / "UserMotion.ini"; }
    TempFolder dir;
};

// Sections are read from [0] upward and reading stops at the first missing number: [2] is absent,
// so [3] is never loaded. The [OTHER] section is not an entry and must survive a save.
TEST_F(UserMotionTest, AGapHidesLaterSectionsAndSaveAllRenumbers) {
    WriteBytes(File(),
               "[0]\nTITLE=first\nID_PROCESS=acs.exe\nID_IDENT=car a\nBODY_AVG=3\n"
               "[1]\nTITLE=second\nID_PROCESS=acs.exe\nID_IDENT=car b\n"
               "[3]\nTITLE=hidden\n"
               "[OTHER]\nkept=1\n");
    UserMotionList list;
    ASSERT_EQ(LoadUserMotions(list, dir.path()), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(platform::FixedView(list[0].TITLE), u"first");
    EXPECT_EQ(list[0].body.BODY_AVG, 3);
    EXPECT_EQ(list[1].body.BODY_AVG, 0);                    // missing values read as 0 ...
    EXPECT_EQ(list[1].shiftShock.SHIFTSHOCK_RATE[3], 1.0);  // ... shift-shock rates as 1.0

    // The dialog deletes the first entry; saving all renumbers from 0 and drops section 3.
    list.erase(list.begin());
    // Saving everything from index 0 with one entry left writes "second" as [0]. It removes [1]
    // and the unreachable [3] with its "hidden" title.
    ASSERT_EQ(SaveUserMotion(list, 0, true, dir.path()), 1);
    std::string text = ReadBytes(File());
    EXPECT_EQ(text.find("[1]"), std::string::npos);
    EXPECT_EQ(text.find("[3]"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("[OTHER]\nkept=1\n"), std::string::npos);

    UserMotionList back;
    ASSERT_EQ(LoadUserMotions(back, dir.path()), 1);
    ASSERT_EQ(back.size(), 1u);
    // memcmp covers the whole struct, so defaults such as the 1.0 rates must be written out and
    // read back unchanged.
    EXPECT_EQ(std::memcmp(&back[0], &list[0], sizeof back[0]), 0);
}

TEST_F(UserMotionTest, SaveOneEntryRewritesOnlyItsSection) {
    UserMotionList list = {Motion(u"a", u"k.exe", u"v1"), Motion(u"b", u"k.exe", u"v2")};
    ASSERT_EQ(SaveUserMotion(list, 0, true, dir.path()), 1);
    // This appends a second [1] section after the saved one, so the file now holds two sections
    // with that name.
    WriteBytes(File(), ReadBytes(File()) + "[1]\nSTALE=1\n");  // a duplicate of section 1

    list[1].body.BODY_MODE = 2;
    platform::CopyToFixed(list[1].TITLE, u"renamed");
    // Saving only index 1 (saveAll false) must replace both [1] copies and leave [0], with
    // "TITLE=a", as it was.
    ASSERT_EQ(SaveUserMotion(list, 1, false, dir.path()), 1);
    std::string text = ReadBytes(File());
    EXPECT_EQ(text.find("STALE"), std::string::npos);
    EXPECT_NE(text.find("TITLE=a\n"), std::string::npos);
    UserMotionList back;
    ASSERT_EQ(LoadUserMotions(back, dir.path()), 1);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(std::memcmp(&back[1], &list[1], sizeof back[1]), 0);

    // An index past the list only erases its section.
    ASSERT_EQ(SaveUserMotion(list, 1, false, dir.path()), 1);
    list.pop_back();
    // After pop_back, index 1 is past the list, so this save only removes section 1 and the reload
    // finds one entry.
    ASSERT_EQ(SaveUserMotion(list, 1, false, dir.path()), 1);
    // back still holds two entries from the earlier load, so getting one shows that loading
    // replaces the list and does not append.
    ASSERT_EQ(LoadUserMotions(back, dir.path()), 1);
    EXPECT_EQ(back.size(), 1u);
}

// 105 entries are saved, but only indices 0 to 99 are written, so no [100] appears and back[99] is
// the entry titled "99".
TEST_F(UserMotionTest, AtMostOneHundredEntriesAreReadAndWritten) {
    UserMotionList list;
    for (int i = 0; i < 105; ++i) {
        list.push_back(Motion(platform::Utf8ToUtf16(std::to_string(i)), u"k", u"v"));
    }
    ASSERT_EQ(SaveUserMotion(list, 0, true, dir.path()), 1);
    UserMotionList back;
    ASSERT_EQ(LoadUserMotions(back, dir.path()), 1);
    ASSERT_EQ(back.size(), 100u);
    EXPECT_EQ(platform::FixedView(back[99].TITLE), u"99");
    EXPECT_EQ(ReadBytes(File()).find("[100]"), std::string::npos);
}

TEST_F(UserMotionTest, MissingFileGivesAnEmptyListAndBadFolderFails) {
    // The list starts non-empty to show that loading a missing file clears it and still returns 1.
    UserMotionList list = {Motion(u"x", u"k", u"v")};
    ASSERT_EQ(LoadUserMotions(list, dir.path()), 1);
    EXPECT_TRUE(list.empty());
    WriteBytes(dir / "file", "");
    // "file" is a regular file, so a folder below it cannot be created and the load returns 0.
    EXPECT_EQ(LoadUserMotions(list, dir / "file/sub"), 0);  // folder cannot be created
}

TEST(UserMotionLookup, MatchesKeyAndVehicleExactly) {
    UserMotionList list = {Motion(u"t0", u"ACS.EXE", u"car"), Motion(u"t1", u"acs.exe", u"Car"),
                           Motion(u"t2", u"acs.exe", u"car"), Motion(u"t3", u"acs.exe", u"car")};
    // The 7 only proves that the call overwrites index.
    int index = 7;
    // Only entries 2 and 3 match exactly: t0's key is upper case and t1's vehicle is "Car". Index
    // 2 comes first, so it is returned.
    ASSERT_EQ(FindUserMotion(list, u"acs.exe", u"car", &index), 1);
    EXPECT_EQ(index, 2);  // capitals in ID_PROCESS never match; the first match wins
    ASSERT_EQ(FindUserMotion(list, u"acs.exe", u"truck", &index), 1);
    EXPECT_EQ(index, -1);
    // An empty vehicle name or a null out pointer is refused with 0. A search with no match
    // succeeds and sets -1.
    EXPECT_EQ(FindUserMotion(list, u"acs.exe", u"", &index), 0);
    EXPECT_EQ(FindUserMotion(list, u"acs.exe", u"car", nullptr), 0);
}

}  // namespace
}  // namespace settings
