#include "platform/posix/Names.h"
#include "platform/PendingFileNames.h"
#include "platform/Platform.h"
#include "platform/Unicode.h"
#include "platform/posix/Handles.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Names as Windows would take them: both separators, and each component that does not
// exist under its exact spelling matched without regard to case. The suite's folders may
// have been copied with names in any case, and the new database path is the old one in
// capitals.

namespace platform {

namespace {

bool isSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// Characters that Windows refuses in a file's name, the drive's colon aside, which the
// suite's programs could never have named a file with.
bool refusedByWindows(std::u16string_view path) {
    return std::any_of(path.begin(), path.end(), [](char16_t c) {
        return c < 0x20 || std::u16string_view(u"<>\"|?*").find(c) != std::u16string_view::npos;
    });
}

// The entry of folder that stands for component: itself when it exists under that exact
// spelling, else the first case variant in byte order, else the spelling given.
std::string matchComponent(const std::string& folder, const std::string& component) {
    struct stat st;
    const std::string listed = folder.empty() ? "." : folder;
    const std::string exact =
        folder.empty() || folder.back() == '/' ? folder + component : folder + "/" + component;
    if (component == "." || component == ".." || ::lstat(exact.c_str(), &st) == 0)
        return component;
    const std::u16string wanted = fileNameToUtf16(component);
    const posix::FolderListing dir(::opendir(listed.c_str()));
    if (!dir)
        return component;
    std::string best;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() < wanted.size() || (!best.empty() && name >= best))
            continue;
        if (equalsIgnoringCase(fileNameToUtf16(name), wanted))
            best = name;
    }
    return best.empty() ? component : best;
}

// The folder that holds the running executable, as the tool names it and as the file
// system spells it.
struct OwnFolder {
    std::u16string name;
    std::string bytes;
};

std::string executableLink() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

const OwnFolder& ownFolder() {
    static const OwnFolder folder = [] {
        OwnFolder own;
        const std::string exe = executableLink();
        const auto slash = exe.rfind('/');
        if (slash != std::string::npos) {
            own.bytes = exe.substr(0, slash + 1);
            own.name = fileNameToUtf16(own.bytes);
        }
        return own;
    }();
    return folder;
}

} // namespace

namespace posix {

bool namesAnotherMachine(std::u16string_view path) {
    const bool driveLetter =
        path.size() >= 2 && path[1] == u':' &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    const bool serverName = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    return driveLetter || serverName;
}

std::optional<std::string> resolvePath(std::u16string_view path) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos || namesAnotherMachine(path))
        return std::nullopt;

    // The tool's own folder is taken as it stands: a Linux folder name may hold a
    // backslash, which is no separator there.
    std::string resolved;
    const OwnFolder& own = ownFolder();
    if (!own.name.empty() && path.size() >= own.name.size() &&
        equalsIgnoringCase(path.substr(0, own.name.size()), own.name)) {
        resolved = own.bytes;
        path.remove_prefix(own.name.size());
    } else if (isSeparator(path.front())) {
        resolved.push_back('/');
    }
    if (refusedByWindows(path))
        return std::nullopt;
    const auto bytes = fileNameFromUtf16(path);
    if (!bytes)
        return std::nullopt;

    for (std::size_t start = 0; start <= bytes->size();) {
        const std::size_t end = std::min(bytes->find_first_of("/\\", start), bytes->size());
        const std::string component = bytes->substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        const std::string match = matchComponent(resolved, component);
        if (!resolved.empty() && resolved.back() != '/')
            resolved += '/';
        resolved += match;
    }
    if (!path.empty() && isSeparator(path.back()) && resolved.back() != '/')
        resolved += '/';
    return resolved;
}

} // namespace posix

std::u16string_view pathDelimiters() {
    return u"/";
}

std::u16string executablePath() {
    return fileNameToUtf16(executableLink());
}

std::size_t longestPathName() {
    // The kernel's limit counts bytes; a unit of UTF-16 takes up to three of them in UTF-8.
    return (PATH_MAX - 1 - pending::nameLength) / 3;
}

} // namespace platform
