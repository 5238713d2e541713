#include "platform/posix/HeldSource.h"
#include "platform/posix/Handles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace platform::posix {

int openRegularFile(const std::string& path, struct stat& st) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd.get(), F_SETFL, 0);
    return fd.release();
}

bool holdAgainstOthers(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
        return false;
    // A read lock of the open file's own, which no other close of ours lets go; a file system
    // without such locks only goes without it.
    lock.l_type = F_RDLCK;
    lock.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES);
}

} // namespace platform::posix
