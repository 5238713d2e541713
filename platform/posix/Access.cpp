#include "platform/posix/Access.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

bool keepWhoMayOpen(int fd, uid_t owner, gid_t group, mode_t mode) {
    if (::fchown(fd, owner, group) != 0)
        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), group));
    // After the owner, whose change takes away set-user and set-group bits.
    return ::fchmod(fd, mode) == 0;
}

} // namespace platform::posix
