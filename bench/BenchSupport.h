#pragma once

// Shared by the benchmark programs on POSIX. Every figure is taken the same way (Rounds.h):
// whole processes, ours and the peers, timed from the start of the process to its end, and the
// peak memory of our process alone.

#include "ChildProcess.h"
#include "Rounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace bench {

// Waits for the end of a process started for a figure: the time from its start to its end,
// its peak resident memory, and whether it ended with code 0.
inline Run finish(ChildProcess& process) {
    const auto code = process.waitForExit();
    return {seconds(process.lifetime()), process.peakMiB(), code == 0};
}

// A process of its own, started the way a shell starts one, its output silenced.
inline Run run(const std::vector<std::string>& argv) {
    ChildProcess process({.argv = argv, .output = "/dev/null", .outputTakesErrors = false});
    return finish(process);
}

// Processes one after the other, as a shell's "a && b" runs them, timed as one.
inline Run runInTurn(const std::vector<std::vector<std::string>>& commands) {
    Run total{0, 0, true};
    for (const auto& argv : commands) {
        const Run one = run(argv);
        total.seconds += one.seconds;
        total.ok = total.ok && one.ok;
        if (!total.ok)
            break;
    }
    return total;
}

// Free bytes on the file system that holds path.
inline double freeBytes(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return 0;
    return static_cast<double>(st.f_bavail) * st.f_frsize;
}

// Writes size bytes of a pattern to path a megabyte at a time, so that this process stays
// small: a child it starts begins with its resident memory.
inline bool writePattern(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::vector<char> block(1 << 20);
    bool ok = true;
    for (std::size_t done = 0; ok && done < size;) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((done + i) * 7919 % 251 ^ (done >> 20));
        const std::size_t n = std::min(block.size(), size - done);
        ok = ::write(fd, block.data(), n) == static_cast<ssize_t>(n);
        done += n;
    }
    return ::close(fd) == 0 && ok;
}

// Reads path through to its end, so that the next copy finds it in the page cache, as the
// database is right after the run has moved it.
inline bool readThrough(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> block(1 << 20);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) {
    }
    return ::close(fd) == 0 && n == 0;
}

// Drops every clean page of the page cache once the dirty ones are written out, as a restart
// would: the next read of any file comes from the disk. Only root may. Empty when done,
// otherwise why not.
inline std::string dropCaches() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    const bool dropped = fd >= 0 && ::write(fd, "3\n", 2) == 2;
    const std::string why = dropped ? "" : std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return why;
}

// Takes path's pages out of the page cache, after a flush: the kernel keeps dirty pages.
inline bool evict(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool evicted = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    return ::close(fd) == 0 && evicted;
}

} // namespace bench
