/*
 * Implements the pending-file routines the header declares. replaceFile makes a PendingFile, whose
 * create first clears leftovers beside the target, writes each piece in order, sets owner and
 * mode, then commits with replace, so a rename puts the file in place and its folder is flushed.
 * removeTemporaries resolves a Windows-style name before clearing that folder.
 */
#include "platform/posix/PendingFile.h"
#include "platform/Platform.h"
#include "platform/posix/Access.h"
#include "platform/posix/Names.h"

namespace platform {

namespace posix {

// "/a/b" gives "/a", "/b" gives "/" so the root keeps a name, and "b" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFolder(const std::string& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && (::fsync(fd.get()) == 0 || errno == EINVAL);
}

bool syncFolders(const std::string& first, const std::string& second) {
    // The first folder is flushed even if the second then fails; equal folders are flushed once.
    const bool firstSynced = syncFolder(first);
    return (first == second || syncFolder(second)) && firstSynced;
}

void removeLeftoversBeside(const std::string& path) {
    const FolderListing dir(::opendir(folderOf(path).c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat st;
        // AT_SYMLINK_NOFOLLOW keeps a link bearing a pending name, and its target, from being
        // removed.
        if (pending::isPendingName(std::string_view(entry->d_name)) &&
            ::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

bool writeAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes fails rather than looping forever.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool replaceFile(const std::string& path, std::span<const std::string_view> content, mode_t mode) {
    PendingFile out(path);
    if (!out.create())
        return false;
    for (const std::string_view piece : content)
        if (!writeAll(out.fd(), piece))
            return false;
    // Another user's file stays theirs where the process may say so; where it may not, the
    // contents are still what the suite needs.
    struct stat st;
    const bool given = ::stat(path.c_str(), &st) == 0
                           ? keepWhoMayOpen(out.fd(), st.st_uid, st.st_gid, mode)
                           : ::fchmod(out.fd(), mode) == 0;
    // Any early return leaves the named temporary to PendingFile's destructor, which unlinks it.
    return given && out.commit(true);
}

} // namespace posix

void removeTemporaries(const std::u16string& path) {
    if (const auto resolved = posix::resolvePath(path))
        posix::removeLeftoversBeside(*resolved);
}

} // namespace platform
