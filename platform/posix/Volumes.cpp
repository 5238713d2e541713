#include "platform/Platform.h"
#include "platform/Unicode.h"
#include "platform/posix/Names.h"
#include "platform/posix/PendingFile.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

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

std::optional<DiskSpace> diskSpace(const std::u16string& path) {
    const auto resolved = posix::resolvePath(path);
    if (!resolved)
        return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> canonical(
        ::realpath(posix::folderOf(*resolved).c_str(), nullptr), &std::free);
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
