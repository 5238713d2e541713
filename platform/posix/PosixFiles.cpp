#include "platform/posix/PosixFiles.h"
#include "platform/Platform.h"
#include "platform/Temporaries.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <stop_token>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

using posix::FileDescriptor;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder's entries reach the disk only with a flush of their own. A file system that
// cannot flush a folder (EINVAL) keeps its names its own way; any other failure means a
// name just made may not survive a power cut.
bool syncFolder(const std::string& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && (::fsync(fd.get()) == 0 || errno == EINVAL);
}

bool syncFolders(const std::string& first, const std::string& second) {
    const bool firstSynced = syncFolder(first);
    return (first == second || syncFolder(second)) && firstSynced;
}

// Hidden temporaries that a crash left in folder, where the file system has no O_TMPFILE;
// each can be as large as the database. Only names of the tool's own form are touched.
void removeLeftovers(const std::string& folder) {
    const posix::FolderListing dir(::opendir(folder.c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat st;
        if (temporaries::isTemporaryName(std::string_view(entry->d_name)) &&
            ::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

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
        removeLeftovers(folder_);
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
    std::string temporaryName() const { return folder_ + "/" + temporaries::randomName(); }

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

// Advice on a file's pages. A file system that takes none (a memory file system takes none)
// only copies at its own pace, so its answer changes nothing.
void advise(int fd, off_t from, off_t length, int advice) {
    static_cast<void>(::posix_fadvise(fd, from, length, advice));
}

// Reads a source ahead of its copy, on a thread of its own: the disk goes on reading while the
// copy waits for its writes, and the kernel's share of the reading (taking pages, sending the
// requests) is done beside the copy rather than in its turn. Where no thread can be had the
// copy advises the reading itself.
class ReadAhead {
public:
    ReadAhead(int fd, off_t total) : fd_(fd), total_(total) {
        advise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        if (total_ > window)
            try {
                thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
                return;
            } catch (const std::system_error&) {
            }
        readUpTo(std::min(total_, window));
    }

    // The copy has come this far.
    void copied(off_t done) {
        if (!thread_.joinable()) {
            readUpTo(std::min(total_, done + window));
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            copied_ = done;
        }
        moved_.notify_one();
    }

private:
    static constexpr off_t window = static_cast<off_t>(posix::copyReadAhead);

    void run(std::stop_token stop) {
        while (advised_ < total_) {
            {
                std::unique_lock lock(mutex_);
                if (!moved_.wait(lock, stop, [&] { return advised_ - copied_ < window; }))
                    return;
                // Never what the copy has passed: its pages are let go behind it.
                advised_ = std::max(advised_, copied_);
            }
            readUpTo(std::min(total_, advised_ + static_cast<off_t>(posix::copyPiece)));
        }
    }

    void readUpTo(off_t until) {
        if (until <= advised_)
            return;
        advise(fd_, advised_, until - advised_, POSIX_FADV_WILLNEED);
        advised_ = until;
    }

    const int fd_;
    const off_t total_;
    off_t advised_ = 0; // the reading thread's own, or the copy's where there is none
    std::mutex mutex_;
    std::condition_variable_any moved_;
    off_t copied_ = 0;
    // Last, so that it stops and is joined before what it uses goes.
    std::jthread thread_;
};

// How a copy keeps pace with the disk. The source is read ahead of the copy. The writeback of
// each step is started as the step ends, so that the disk writes one step while the next is
// read; and the copy waits for the writeback of the step writebackLag behind, so that the data
// written but not yet on the disk stays bounded and the final fsync finds little left to write.
// The pages of the steps that are on the disk, the source's and the copy's, are then let go: a
// copy of many GB would otherwise fill the page cache and push out what other programs use. A
// wait reports a writeback error, as the fsync would have, and takes it from the fsync: so
// every answer is looked at, and an error fails the copy. Where the kernel refuses the calls
// the copy goes on, and the fsync writes everything, as it would without them.
class Pacing {
public:
    Pacing(int in, int out, off_t total) : in_(in), out_(out), readAhead_(in, total) {}

    // The most the next piece may take: pieces never straddle a step.
    std::size_t nextPiece() const { return std::min(posix::copyPiece, posix::copyStep - pending_); }

    // False on a writeback error. Waits a piece at a time, calling between after each, so that
    // what is on the disk is told as it gets there.
    bool wrote(std::size_t bytes, const std::function<void()>& between) {
        pending_ += bytes;
        readAhead_.copied(started_ + static_cast<off_t>(pending_));
        if (pending_ < posix::copyStep)
            return true;
        if (!start())
            return false;
        while (started_ - waited_ > static_cast<off_t>(posix::writebackLag)) {
            if (!waitFor(std::min(static_cast<off_t>(posix::copyPiece), started_ - waited_)))
                return false;
            between();
        }
        return true;
    }

    // After the last piece: writes out what is left, a piece at a time so that no call holds
    // the copy for long, and calls between pieces.
    bool finish(const std::function<void()>& between) {
        if (!start())
            return false;
        while (waited_ < started_) {
            if (!waitFor(std::min(static_cast<off_t>(posix::copyPiece), started_ - waited_)))
                return false;
            between();
        }
        return true;
    }

    // Of the bytes written, those known to be on the disk; all of them where the kernel tells
    // nothing of its writeback.
    std::uint64_t onDisk(std::uint64_t written) const {
        return refused_ ? written : static_cast<std::uint64_t>(waited_);
    }

private:
    bool start() {
        const off_t length = static_cast<off_t>(pending_);
        pending_ = 0;
        if (length == 0)
            return true;
        const off_t from = started_;
        started_ += length;
        if (!call(from, length, SYNC_FILE_RANGE_WRITE))
            return false;
        advise(in_, from, length, POSIX_FADV_DONTNEED);
        return true;
    }

    // The writeback of a range started long before is mostly done: the wait writes only what
    // the start left behind, if anything.
    bool waitFor(off_t length) {
        const off_t from = waited_;
        waited_ += length;
        if (!call(from, length,
                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER))
            return false;
        advise(out_, from, length, POSIX_FADV_DONTNEED);
        return true;
    }

    bool call(off_t from, off_t length, unsigned int flags) {
        if (refused_ || ::sync_file_range(out_, from, length, flags) == 0)
            return true;
        if (errno != ENOSYS && errno != EINVAL && errno != ESPIPE && errno != EOPNOTSUPP)
            return false;
        refused_ = true;
        return true;
    }

    int in_;
    int out_;
    bool refused_ = false;
    std::size_t pending_ = 0;
    off_t started_ = 0;
    off_t waited_ = 0;
    ReadAhead readAhead_;
};

bool writeAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Why a call failed, from its errno.
FileFailure failureOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return FileFailure::noRoom;
    case EEXIST:
        return FileFailure::exists;
    default:
        return FileFailure::other;
    }
}

// Moves the bytes from in to out, which must come to total, the size of the source when the
// copy began: a source cut short, or one that grew, was written meanwhile and fails the copy.
// The kernel moves them (sendfile), so that they never pass through our memory. Not
// copy_file_range: on file systems that share blocks (XFS, btrfs) it makes the new database
// share the backup's blocks, and one damaged block would then damage both. Progress tells
// what is on the disk, so that the bar does not stand at its end while the last steps are
// written out; never the whole, which the copy tells once it is in place.
FileFailure copyData(int in, int out, std::uint64_t total, const Progress& progress,
                     const std::stop_token& stop) {
    Pacing pacing(in, out, static_cast<off_t>(total));
    std::uint64_t done = 0, told = 0;
    const auto tell = [&] {
        const std::uint64_t onDisk = pacing.onDisk(done);
        if (progress && onDisk > told && onDisk < total) {
            told = onDisk;
            progress(onDisk, total);
        }
    };
    const auto moved = [&](std::size_t bytes) {
        done += bytes;
        if (!pacing.wrote(bytes, tell))
            return false;
        tell();
        return true;
    };
    const auto finish = [&] {
        if (done != total)
            return FileFailure::other;
        return pacing.finish(tell) ? FileFailure::none : failureOf(errno);
    };
    for (;;) {
        if (stop.stop_requested())
            return FileFailure::stopped;
        const ssize_t n = ::sendfile(out, in, nullptr, pacing.nextPiece());
        if (n > 0) {
            if (!moved(static_cast<std::size_t>(n)))
                return failureOf(errno);
            continue;
        }
        if (n == 0)
            return finish();
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != EBADF && errno != EPERM)
            return failureOf(errno);
        break;
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        if (stop.stop_requested())
            return FileFailure::stopped;
        const ssize_t n = ::read(in, buffer.data(), std::min(buffer.size(), pacing.nextPiece()));
        if (n == 0)
            return finish();
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failureOf(errno);
        }
        if (!writeAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n))) ||
            !moved(static_cast<std::size_t>(n)))
            return failureOf(errno);
    }
}

// Opens a regular file for reading without blocking on a FIFO or a device; -1 with errno
// where it cannot, EINVAL for what is no regular file.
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

// The suite's other programs hold the database with a lock while they use it, as Windows
// would refuse to move a file open in another program: false where another process holds one.
// Otherwise the file is held with locks of our own until fd is closed, so that no program that
// takes one writes it while it is moved or copied.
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

FileFailure openFailure(int error) {
    return error == ENOENT || error == ENOTDIR ? FileFailure::absent : failureOf(error);
}

// Copies the regular file open as in, which holds sourceInfo, to destination.
FileResult copyOpen(int in, const struct stat& sourceInfo, const std::string& destination,
                    bool replace, const Progress& progress, const std::stop_token& stop) {
    struct stat destinationInfo;
    if (::stat(destination.c_str(), &destinationInfo) == 0) {
        if (!replace)
            return {FileFailure::exists};
        // A read-only destination is refused, as Windows refuses it, though a rename over it
        // would only ask the folder's permission.
        if (S_ISDIR(destinationInfo.st_mode) || (destinationInfo.st_mode & 0222) == 0 ||
            ::access(destination.c_str(), W_OK) != 0)
            return {FileFailure::other};
        if (destinationInfo.st_dev == sourceInfo.st_dev &&
            destinationInfo.st_ino == sourceInfo.st_ino)
            return {FileFailure::other};
    }
    const auto size = static_cast<std::uint64_t>(sourceInfo.st_size);
    PendingFile out(destination);
    if (!out.create())
        return {failureOf(errno)};
    if (const FileFailure failure = copyData(in, out.fd(), size, progress, stop);
        failure != FileFailure::none)
        return {failure};
    // Whoever could open the database can open its copy: its server runs as a user of its own,
    // and a copy made as root would be root's alone. Where this user may not give the file
    // away, it stays the user's, in the source's group where the user is one of it.
    if (::fchown(out.fd(), sourceInfo.st_uid, sourceInfo.st_gid) != 0)
        static_cast<void>(::fchown(out.fd(), static_cast<uid_t>(-1), sourceInfo.st_gid));
    // The copy carries its source's permissions and times, as CopyFileW's carries the
    // attributes and the last-write time: one that could not take them is not whole. The mode
    // comes after the owner, whose change takes away set-user and set-group bits.
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (::fchmod(out.fd(), sourceInfo.st_mode & 07777) != 0 || ::futimens(out.fd(), times) != 0)
        return {FileFailure::other};
    if (stop.stop_requested())
        return {FileFailure::stopped};
    if (!out.commit(replace))
        return {failureOf(errno)};
    if (progress)
        progress(size, size);
    return {};
}

FileResult copyResolved(const std::string& source, const std::string& destination, bool replace,
                        const Progress& progress, const std::stop_token& stop) {
    struct stat sourceInfo;
    FileDescriptor in(openRegularFile(source, sourceInfo));
    if (!in)
        return {errno == EINVAL ? FileFailure::other : openFailure(errno)};
    if (!holdAgainstOthers(in.get()))
        return {FileFailure::inUse};
    return copyOpen(in.get(), sourceInfo, destination, replace, progress, stop);
}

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

// The mount point of the file system that holds the folder at canonical (a path without links),
// as the system's table of mounts names it: the longest mount point that canonical lies under.
// A move between two of them has to copy, even on one device seen twice through a bind mount.
std::string mountPointOf(const std::string& canonical) {
    std::string best = "/";
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        // The fifth field; blanks and backslashes in it are written as octal escapes.
        std::size_t start = 0;
        for (int skipped = 0; skipped < 4 && start != std::string::npos; ++skipped) {
            start = line.find(' ', start);
            if (start != std::string::npos)
                ++start;
        }
        if (start == std::string::npos)
            continue;
        std::string point;
        for (std::size_t i = start; i < line.size() && line[i] != ' '; ++i) {
            const auto octal = [&](std::size_t at) {
                return at < line.size() && line[at] >= '0' && line[at] <= '7';
            };
            if (line[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
                point += static_cast<char>((line[i + 1] - '0') * 64 + (line[i + 2] - '0') * 8 +
                                           (line[i + 3] - '0'));
                i += 3;
            } else {
                point += line[i];
            }
        }
        const bool under = canonical == point || point == "/" ||
                           (canonical.starts_with(point) && canonical[point.size()] == '/');
        if (under && point.size() >= best.size())
            best = point;
    }
    return best;
}

} // namespace

namespace posix {

bool replaceFile(const std::string& path, std::span<const std::string_view> content, mode_t mode) {
    PendingFile out(path);
    if (!out.create())
        return false;
    for (const std::string_view piece : content)
        if (!writeAll(out.fd(), piece))
            return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        // Another user's file stays theirs where the process may say so; where it may
        // not, the contents are still what the suite needs.
        const int owned = ::fchown(out.fd(), st.st_uid, st.st_gid);
        static_cast<void>(owned);
    }
    if (::fchmod(out.fd(), mode) != 0)
        return false;
    return out.commit(true);
}

} // namespace posix

bool fileExists(const std::u16string& path, bool followLink) {
    const auto resolved = posix::resolvePath(path);
    struct stat st;
    if (!resolved)
        return false;
    const int result =
        followLink ? ::stat(resolved->c_str(), &st) : ::lstat(resolved->c_str(), &st);
    return result == 0 && !S_ISDIR(st.st_mode);
}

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

FileResult copyFile(const std::u16string& source, const std::u16string& destination,
                    bool failIfExists, const Progress& progress, std::stop_token stop) {
    const auto from = posix::resolvePath(source);
    const auto to = posix::resolvePath(destination);
    if (!from || !to)
        return {FileFailure::other};
    return copyResolved(*from, *to, !failIfExists, progress, stop);
}

bool fileAbsent(const std::u16string& path) {
    const auto resolved = posix::resolvePath(path);
    struct stat st;
    // A file of another machine's drive or server is not here; a name that Windows refuses
    // names nothing anywhere, which is no answer.
    if (!resolved)
        return posix::namesAnotherMachine(path);
    return ::stat(resolved->c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::optional<std::uint64_t> fileSize(const std::u16string& path) {
    const auto resolved = posix::resolvePath(path);
    struct stat st;
    if (!resolved || ::stat(resolved->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// A copy writes every byte, holes too: it takes the file's size.
std::optional<std::uint64_t> fileSpaceTaken(const std::u16string& path) {
    return fileSize(path);
}

void removeTemporaries(const std::u16string& path) {
    if (const auto resolved = posix::resolvePath(path))
        removeLeftovers(folderOf(*resolved));
}

std::optional<DiskSpace> diskSpace(const std::u16string& path) {
    const auto resolved = posix::resolvePath(path);
    if (!resolved)
        return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> canonical(
        ::realpath(folderOf(*resolved).c_str(), nullptr), &std::free);
    if (!canonical)
        return std::nullopt;
    const std::string folder = canonical.get();
    struct statvfs st;
    if (::statvfs(folder.c_str(), &st) != 0)
        return std::nullopt;
    // Root may take the blocks kept back from other users.
    const std::uint64_t blocks = ::geteuid() == 0 ? st.f_bfree : st.f_bavail;
    return DiskSpace{fileNameToUtf16(mountPointOf(folder)),
                     blocks * static_cast<std::uint64_t>(st.f_frsize)};
}

} // namespace platform
