#include "platform/win32/Names.h"
#include "platform/PendingFileNames.h"
#include "platform/Platform.h"
#include "platform/Unicode.h"
#include "platform/win32/Handles.h"

#include <vector>

namespace platform {

namespace win32 {

bool holdsNul(const std::u16string& text) {
    return text.find(u'\0') != std::u16string::npos;
}

std::u16string folderPart(const std::u16string& path) {
    const auto last = path.find_last_of(u"\\/:");
    return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}

std::optional<WIN32_FIND_DATAW> folderEntry(const std::u16string& path) {
    WIN32_FIND_DATAW entry;
    const ScopedSearch search(FindFirstFileW(wide(path), &entry));
    if (!search)
        return std::nullopt;
    return entry;
}

std::u16string nameAsItStands(const std::u16string& fileName) {
    const auto entry = folderEntry(fileName);
    return entry ? folderPart(fileName) + reinterpret_cast<const char16_t*>(entry->cFileName)
                 : fileName;
}

} // namespace win32

using namespace win32;

std::u16string_view pathDelimiters() {
    return u"\\:";
}

std::u16string executablePath() {
    // The call cuts a path that does not fit without a word but for the count it returns,
    // which then fills the buffer: grow it until the path fits. A path that cannot be had
    // whole names some other folder and is not used.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD count =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (count == 0)
            return {};
        if (count < buffer.size())
            break;
        // Windows names end at 32767 units.
        if (buffer.size() > 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    std::u16string path(reinterpret_cast<const char16_t*>(buffer.data()));
    // A program started by its extended-length name gets that name back, and in such a name a
    // forward slash separates nothing: the tool's own names use it. Without the prefix the
    // name is the same file's wherever the system takes a name that long.
    if (path.starts_with(u"\\\\?\\UNC\\"))
        path = u"\\\\" + path.substr(8);
    else if (path.starts_with(u"\\\\?\\"))
        path = path.substr(4);
    return path;
}

std::size_t longestPathName() {
    return MAX_PATH - 1 - pending::nameLength;
}

} // namespace platform
