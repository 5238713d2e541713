#include "platform/Platform.h"
#include "platform/Unicode.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Names.h"

namespace platform {

using win32::folderEntry;
using win32::holdsNul;
using win32::ScopedHandle;

bool fileExists(const std::u16string& path, bool followLink) {
    if (holdsNul(path))
        return false;
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!followLink || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || directory)
            return !directory;
        // A link: what counts is its target.
        const ScopedHandle target(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        return target || GetLastError() == ERROR_SHARING_VIOLATION;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME)
        return false;
    // The attributes of a file locked by another program may be denied; its folder
    // entry still tells.
    const auto entry = folderEntry(path);
    return entry && (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool fileAbsent(const std::u16string& path) {
    // A name that the system refuses names nothing anywhere, which is no answer.
    if (holdsNul(path))
        return false;
    if (GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_DRIVE;
}

std::optional<std::uint64_t> fileSize(const std::u16string& path) {
    if (holdsNul(path))
        return std::nullopt;
    // Asking for no access to its contents, the size is had even of a file that another
    // program holds without sharing; a link is followed to its target.
    const ScopedHandle file(CreateFileW(wide(path), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size))
        return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::uint64_t> fileSpaceTaken(const std::u16string& path) {
    if (holdsNul(path))
        return std::nullopt;
    // The system's copy keeps a file compressed or sparse, on a volume that can hold it so.
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE)) == 0)
        return fileSize(path);
    DWORD high = 0;
    const DWORD low = GetCompressedFileSizeW(wide(path), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return fileSize(path);
    return ULARGE_INTEGER{{low, high}}.QuadPart;
}

} // namespace platform
