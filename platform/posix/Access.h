#pragma once

// Who may open a file: its owner, its group and its mode.

#include <sys/types.h>

namespace platform::posix {

// Gives the open file the owner and group given, where this process may give a file away, and
// the mode. A plain user cannot give a file to another user: it stays the user's, in the group
// given where the user is one of it. False where the mode could not be set.
bool keepWhoMayOpen(int fd, uid_t owner, gid_t group, mode_t mode);

} // namespace platform::posix
