#pragma once

#include <ormcs/setting_data.h>

#include <filesystem>
#include <string_view>
#include <vector>

namespace settings {

/// The user-motion list as the registry keeps it: at most kUserMotionMax entries in file order.
using UserMotionList = std::vector<tagUSER_MOTION_DATA>;

/// Empties `list`, then reads sections "0", "1", ... of `UserMotion.ini` in order, stopping at
/// the first section that does not exist or at kUserMotionMax entries, so a gap in the
/// numbering hides every later section. Missing values read as 0 (shift-shock rates as 1.0).
/// Fails only when the file path cannot be built. `folder` replaces the per-user folder when
/// not empty. The caller holds the registry lock.
int LoadUserMotions(UserMotionList& list, const std::filesystem::path& folder = {});

/// With `all`: erases sections "0" to "99" and writes entry i into section i for every entry
/// (at most kUserMotionMax), so the file is renumbered from 0 without gaps. Otherwise erases
/// section `index` and, when `index` is a position in `list`, writes that entry into it. The
/// file is replaced once, atomically; 0 when that fails (the list in memory is unchanged).
int SaveUserMotion(const UserMotionList& list, int index, bool all,
                   const std::filesystem::path& folder = {});

/// Looks up the user motion for a game key and a vehicle name. An empty vehicle name fails
/// (0), so no user motion applies. Otherwise `*index` is the position of the first entry whose
/// `ID_PROCESS` equals `key` and whose `ID_IDENT` equals `vehicle`, compared unit for unit, or
/// -1 when none matches, and the result is 1.
int FindUserMotion(const UserMotionList& list, std::u16string_view key, std::u16string_view vehicle,
                   int* index);

}  // namespace settings
