#include "platform/Platform.h"
#include "platform/posix/Names.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

bool fileExists(const std::u16string& path, bool followLink) {
    const auto resolved = posix::resolvePath(path);
    struct stat st;
    if (!resolved)
        return false;
    const int result =
        followLink ? ::stat(resolved->c_str(), &st) : ::lstat(resolved->c_str(), &st);
    return result == 0 && !S_ISDIR(st.st_mode);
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

} // namespace platform
