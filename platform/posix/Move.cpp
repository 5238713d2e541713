#include "platform/Platform.h"
#include "platform/posix/Copy.h"
#include "platform/posix/Failures.h"
#include "platform/posix/Handles.h"
#include "platform/posix/HeldSource.h"
#include "platform/posix/Names.h"
#include "platform/posix/PendingFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using namespace posix;

// A move to another file system: the copy is whole on the disk under the new name before the
// source goes. held is the source, open and held, where it is a regular file.
FileResult moveAcrossFileSystems(const std::string& source, const std::string& destination,
                                 const struct stat& sourceInfo, int held, const Progress& progress,
                                 const std::stop_token& stop) {
    if (S_ISLNK(sourceInfo.st_mode)) {
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(source.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return {FileFailure::other};
        target.resize(n);
        if (::symlink(target.c_str(), destination.c_str()) != 0)
            return {failureOf(errno)};
        if (!syncFolder(folderOf(destination))) {
            ::unlink(destination.c_str());
            return {FileFailure::other};
        }
    } else if (const FileResult copied =
                   held >= 0 ? copyOpen(held, sourceInfo, destination, false, progress, stop)
                             : copyResolved(source, destination, false, progress, stop);
               !copied) {
        return copied;
    }
    if (::unlink(source.c_str()) != 0) {
        const int error = errno;
        ::unlink(destination.c_str());
        syncFolder(folderOf(destination));
        return {openFailure(error)};
    }
    // Gone from its old name: the move is made, even where that may not last a power cut.
    if (!syncFolder(folderOf(source)))
        return {FileFailure::other, true};
    return {};
}

} // namespace

FileResult moveFile(const std::u16string& source, const std::u16string& destination,
                    const Progress& progress, std::stop_token stop) {
    const auto from = posix::resolvePath(source);
    const auto to = posix::resolvePath(destination);
    if (!from || !to)
        return {FileFailure::other};
    struct stat sourceInfo;
    if (::lstat(from->c_str(), &sourceInfo) != 0)
        return {openFailure(errno)};
    if (S_ISDIR(sourceInfo.st_mode))
        return {FileFailure::other};
    FileDescriptor held;
    if (S_ISREG(sourceInfo.st_mode)) {
        held.reset(::open(from->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
        if (held && !holdAgainstOthers(held.get()))
            return {FileFailure::inUse};
        if (!held && errno != EACCES)
            return {openFailure(errno)};
    }
    const std::string toFolder = folderOf(*to);
    const std::string fromFolder = folderOf(*from);
    if (::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) == 0) {
        if (syncFolders(toFolder, fromFolder))
            return {};
        // The move may not survive a power cut: undone, so that the file stays where a
        // failed move leaves it.
        if (::renameat2(AT_FDCWD, to->c_str(), AT_FDCWD, from->c_str(), RENAME_NOREPLACE) != 0)
            return {FileFailure::other, true};
        syncFolders(fromFolder, toFolder);
        return {FileFailure::other};
    }
    if (errno == EXDEV)
        return moveAcrossFileSystems(*from, *to, sourceInfo, held.get(), progress, stop);
    if (errno != EINVAL && errno != ENOSYS)
        return {failureOf(errno)};
    // File systems without an atomic no-replace rename: a hard link fails just as well on
    // an existing destination. The new name is made to last before the old one goes, so
    // that a crash leaves the file under at least one of them.
    if (::link(from->c_str(), to->c_str()) != 0) {
        if (errno == EXDEV)
            return moveAcrossFileSystems(*from, *to, sourceInfo, held.get(), progress, stop);
        return {failureOf(errno)};
    }
    if (!syncFolder(toFolder) || ::unlink(from->c_str()) != 0) {
        ::unlink(to->c_str());
        syncFolder(toFolder);
        return {FileFailure::other};
    }
    if (syncFolder(fromFolder))
        return {};
    if (::link(to->c_str(), from->c_str()) != 0)
        return {FileFailure::other, true};
    if (::unlink(to->c_str()) == 0)
        syncFolders(fromFolder, toFolder);
    return {FileFailure::other};
}

} // namespace platform
