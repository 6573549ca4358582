/*
 * Loads, saves and searches user motion entries, kept in the vehicle settings file as sections
 * named "0", "1" and so on, below kUserMotionMax. Saving runs inside a write batch, so the erases
 * and writes reach the file together on Commit. An early return drops the batch without Commit, so
 * none of its changes are written.
 */
#include "settings/user_motion_list.h"

#include "settings/ini_file_motion.h"

#include <platform/text.h>

#include <string>

namespace settings {
namespace {

// Section names are plain decimal indexes, e.g. 12 gives "12".
std::u16string SectionName(int i) {
    return platform::Utf8ToUtf16(std::to_string(i));
}

}  // namespace

int LoadUserMotions(UserMotionList& list, const std::filesystem::path& folder) {
    // Cleared before the path is built, so a failed build returns 0 with an empty list.
    list.clear();
    CIniFileSettingByVehicle file;
    if (!file.BuildPath(folder))
        return 0;
    const tagUSER_MOTION_DATA zero{};
    for (int i = 0; i < kUserMotionMax; ++i) {
        tagUSER_MOTION_DATA entry{};
        // The first section that fails to load ends the list: with sections 0, 1 and 3 present,
        // only two entries are read. Reaching the end still returns 1, even with no entries.
        if (!file.Load(SectionName(i).c_str(), &entry, &zero))
            break;
        list.push_back(entry);
    }
    return 1;
}

int SaveUserMotion(const UserMotionList& list, int index, bool all,
                   const std::filesystem::path& folder) {
    CIniFileSettingByVehicle file;
    if (!file.BuildPath(folder))
        return 0;
    CIniFileBase::WriteBatch batch(file);
    if (all) {
        for (int i = 0; i < kUserMotionMax; ++i) {
            // Every slot is erased before the rewrite, so slots past the new list size lose their
            // old entries.
            if (!file.EraseSection(SectionName(i).c_str()))
                return 0;
        }
        int count = list.size() < static_cast<size_t>(kUserMotionMax)
                        ? static_cast<int>(list.size())
                        : kUserMotionMax;
        for (int i = 0; i < count; ++i) {
            if (!file.Save(SectionName(i).c_str(), list[static_cast<size_t>(i)]))
                return 0;
        }
    } else {
        // The slot is erased even when index is outside the list, so an index just past its end
        // only removes that section from the file.
        if (!file.EraseSection(SectionName(index).c_str()))
            return 0;
        if (index >= 0 && static_cast<size_t>(index) < list.size() && index < kUserMotionMax) {
            if (!file.Save(SectionName(index).c_str(), list[static_cast<size_t>(index)]))
                return 0;
        }
    }
    return batch.Commit();
}

int FindUserMotion(const UserMotionList& list, std::u16string_view key, std::u16string_view vehicle,
                   int* index) {
    // Returns 0 only for these bad arguments. Otherwise it returns 1, with *index left at -1 when
    // no entry matches both names; among matches, the first one wins.
    if (index == nullptr || vehicle.empty())
        return 0;
    *index = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (platform::FixedView(list[i].vehicle.gameKey) == key &&
            platform::FixedView(list[i].vehicle.vehicleName) == vehicle) {
            *index = static_cast<int>(i);
            break;
        }
    }
    return 1;
}

}  // namespace settings
