/*
 * Removes the tool's own files, clears the pending files that a stopped run left beside a name,
 * flushes a file to the disk and puts one in place by a rename; each step that a scanner may
 * refuse for a moment goes through retried.
 */
#include "platform/win32/PendingFile.h"
#include "platform/Platform.h"
#include "platform/Unicode.h"
#include "platform/win32/Access.h"
#include "platform/win32/Handles.h"

namespace platform {

namespace win32 {

bool removeFile(const std::u16string& path) {
    return retried([&] {
        // Clearing the attributes first lets a read-only file be deleted; a failure here is left
        // for DeleteFileW to report.
        SetFileAttributesW(wide(path), FILE_ATTRIBUTE_NORMAL);
        return DeleteFileW(wide(path)) != 0;
    });
}

void removeLeftoversBeside(const std::u16string& path) {
    const std::u16string folder = folderPart(path);
    const std::u16string pattern =
        folder + std::u16string(pending::prefix.begin(), pending::prefix.end()) + u"*";
    WIN32_FIND_DATAW entry;
    const ScopedSearch search(FindFirstFileW(wide(pattern), &entry));
    if (!search)
        return;
    do {
        const std::u16string_view name(reinterpret_cast<const char16_t*>(entry.cFileName));
        // Only files whose whole name the pending scheme claims are removed; a folder, or another
        // file that merely matches the prefix, stays.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            pending::isPendingName(name))
            removeFile(folder + std::u16string(name));
    } while (FindNextFileW(search.get(), &entry));
}

bool flushFile(const std::u16string& path, DWORD attributes,
               const std::function<bool()>& whileOpen) {
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly &&
        !SetFileAttributesW(wide(path), settableAttributes(attributes & ~FILE_ATTRIBUTE_READONLY)))
        return false;
    const ScopedHandle file(CreateFileW(wide(path), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Attributes are given back through the handle only where the file was read-only or whileOpen
    // ran, so the flush writes them too.
    if (file && (!whileOpen || whileOpen()) &&
        (!(readOnly || whileOpen) || setAttributes(file.get(), attributes)) &&
        FlushFileBuffers(file.get()))
        return true;
    const DWORD error = GetLastError();
    // The read-only attribute is restored by name even when the handle never opened, and the first
    // error is kept for the caller.
    if (readOnly)
        SetFileAttributesW(wide(path), settableAttributes(attributes));
    SetLastError(error);
    return false;
}

bool moveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace,
                   std::chrono::milliseconds patience) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return retried([&] { return MoveFileExW(wide(from), wide(to), flags) != 0; }, patience);
}

} // namespace win32

using namespace win32;

void removeTemporaries(const std::u16string& path) {
    if (!win32::holdsNul(path))
        win32::removeLeftoversBeside(path);
}

} // namespace platform
