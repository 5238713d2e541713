#include "platform/posix/Copy.h"
#include "platform/posix/Access.h"
#include "platform/posix/Failures.h"
#include "platform/posix/HeldSource.h"
#include "platform/posix/Names.h"
#include "platform/posix/PendingFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/sendfile.h>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace posix {

namespace {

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
    static constexpr off_t window = static_cast<off_t>(copyReadAhead);

    void run(std::stop_token stop) {
        while (advised_ < total_) {
            {
                std::unique_lock lock(mutex_);
                if (!moved_.wait(lock, stop, [&] { return advised_ - copied_ < window; }))
                    return;
                // Never what the copy has passed: its pages are let go behind it.
                advised_ = std::max(advised_, copied_);
            }
            readUpTo(std::min(total_, advised_ + static_cast<off_t>(copyPiece)));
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
    std::size_t nextPiece() const { return std::min(copyPiece, copyStep - pending_); }

    // False on a writeback error. Waits a step at a time, calling between after each, so that
    // what is on the disk is told as it gets there; finer waits cost time (bench/README.md).
    bool wrote(std::size_t bytes, const std::function<void()>& between) {
        pending_ += bytes;
        readAhead_.copied(started_ + static_cast<off_t>(pending_));
        if (pending_ < copyStep)
            return true;
        if (!start())
            return false;
        while (started_ - waited_ > static_cast<off_t>(writebackLag)) {
            if (!waitFor(std::min(static_cast<off_t>(copyStep), started_ - waited_)))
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
            if (!waitFor(std::min(static_cast<off_t>(copyPiece), started_ - waited_)))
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

} // namespace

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
    // and a copy made as root would be root's alone. The copy carries its source's permissions
    // and times too, as CopyFileW's carries the attributes and the last-write time: one that
    // could not take them is not whole.
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (!keepWhoMayOpen(out.fd(), sourceInfo.st_uid, sourceInfo.st_gid,
                        sourceInfo.st_mode & 07777) ||
        ::futimens(out.fd(), times) != 0)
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

} // namespace posix

FileResult copyFile(const std::u16string& source, const std::u16string& destination,
                    bool failIfExists, const Progress& progress, std::stop_token stop) {
    const auto from = posix::resolvePath(source);
    const auto to = posix::resolvePath(destination);
    if (!from || !to)
        return {FileFailure::other};
    return posix::copyResolved(*from, *to, !failIfExists, progress, stop);
}

} // namespace platform
