#pragma once

// A file written beside the one it is to become, flushed, and put in place in one rename, so
// that a power cut leaves the old file or the new one, never a torn one: the database's copy
// and every settings write go this way. A run that was stopped leaves only such files beside
// their final names, known by their names, and the next run removes them.

#include "platform/PendingFileNames.h"
#include "platform/posix/Handles.h"

#include <cerrno>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

// The folder that holds path, as open(2) takes it.
std::string folderOf(const std::string& path);

// A folder's entries reach the disk only with a flush of their own. A file system that
// cannot flush a folder (EINVAL) keeps its names its own way; any other failure means a
// name just made may not survive a power cut.
bool syncFolder(const std::string& folder);

// Both folders, once each.
bool syncFolders(const std::string& first, const std::string& second);

// What a run that was stopped left beside path, where the file system has no O_TMPFILE: the
// tool's own pending files, each as large as what it was to become, and nothing else.
void removeLeftoversBeside(const std::string& path);

// Writes all of bytes, or fails.
bool writeAll(int fd, std::string_view bytes);

// Where the file system allows, the file has no name until it is complete, so a crash
// while it is being filled leaves nothing behind. Otherwise it carries a hidden name that
// no name of the suite can match, and the next write in its folder removes it.
class PendingFile {
public:
    explicit PendingFile(std::string finalPath)
        : finalPath_(std::move(finalPath)), folder_(folderOf(finalPath_)) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (!tempName_.empty())
            ::unlink(tempName_.c_str());
    }

    bool create() {
        removeLeftoversBeside(finalPath_);
        fd_.reset(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (fd_)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
            const std::string name = temporaryName();
            fd_.reset(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (fd_)
                tempName_ = name;
            else if (errno != EEXIST)
                return false;
        }
        return static_cast<bool>(fd_);
    }

    int fd() const { return fd_.get(); }

    // Gives the finished file its final name, and makes the name last. Without replace an
    // existing file there makes this fail. When the folder cannot be flushed, a file that
    // stood at no name before is taken away again, so that the failure leaves things as
    // they were wherever that can be done.
    bool commit(bool replace) {
        if (::fsync(fd_.get()) != 0)
            return false;
        struct stat st;
        const bool nameWasFree = ::lstat(finalPath_.c_str(), &st) != 0;
        if (!place(replace))
            return false;
        if (syncFolder(folder_))
            return true;
        if (nameWasFree)
            ::unlink(finalPath_.c_str());
        return false;
    }

private:
    std::string temporaryName() const { return folder_ + "/" + pending::randomName(); }

    bool place(bool replace) {
        if (tempName_.empty()) {
            if (!replace)
                return linkInto(finalPath_);
            for (int attempt = 0; attempt < 100 && tempName_.empty(); ++attempt) {
                const std::string name = temporaryName();
                if (linkInto(name))
                    tempName_ = name;
                else if (errno != EEXIST)
                    return false;
            }
            if (tempName_.empty())
                return false;
        }
        if (replace) {
            if (::rename(tempName_.c_str(), finalPath_.c_str()) != 0)
                return false;
        } else {
            if (::link(tempName_.c_str(), finalPath_.c_str()) != 0)
                return false;
            ::unlink(tempName_.c_str());
        }
        tempName_.clear();
        return true;
    }

    bool linkInto(const std::string& name) {
        if (::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    std::string finalPath_;
    std::string folder_;
    std::string tempName_;
    FileDescriptor fd_;
};

// Replaces the file at path (already resolved) with content, the pieces one after the
// other, atomically: a crash leaves either the old file or the new one. The new file takes
// mode, and keeps the owner of the file it replaces where the process may set it. On
// failure nothing is left behind.
bool replaceFile(const std::string& path, std::span<const std::string_view> content, mode_t mode);

} // namespace platform::posix
