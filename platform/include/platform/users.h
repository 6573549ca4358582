/// @file users.h
/// @brief Which local user this program is, and whose objects it takes.
#pragma once

#include <string>

namespace platform {

/// The effective user id of this process.
unsigned CurrentUserId();

/// True when this process takes shared memory and processes of every user, not only its own:
/// a program run by root may serve a game another account started (for example under sudo).
/// Everyone else takes only objects they own, so another local user cannot feed the rig.
bool TakesEveryUsersObjects();

/// True when an object (a shared-memory block, a process) owned by `ownerUid` may be taken.
bool MayTakeObjectOf(unsigned ownerUid);

/// A user for messages: "name (uid N)", or "uid N" when the account has no name.
std::string DescribeUser(unsigned uid);

}  // namespace platform
