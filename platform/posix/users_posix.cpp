/*
 * Answers ownership questions from the effective user id: root may take any user's objects, others
 * only their own. DescribeUser turns an id into text for messages.
 */
#include "platform/users.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

unsigned CurrentUserId() {
    return static_cast<unsigned>(::geteuid());
}

bool TakesEveryUsersObjects() {
    return ::geteuid() == 0;
}

bool MayTakeObjectOf(unsigned ownerUid) {
    return TakesEveryUsersObjects() || ownerUid == CurrentUserId();
}

std::string DescribeUser(unsigned uid) {
    const std::string number = "uid " + std::to_string(uid);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it reports no limit; 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr || found->pw_name[0] == '\0')
        return number;
    return std::string(found->pw_name) + " (" + number + ")";
}

}  // namespace platform
