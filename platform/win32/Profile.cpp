#include "platform/PendingFileNames.h"
#include "platform/Platform.h"
#include "platform/ProfileValue.h"
#include "platform/Unicode.h"
#include "platform/win32/Access.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Names.h"
#include "platform/win32/PendingFile.h"
#include "platform/win32/Retry.h"

#include <algorithm>

namespace platform {

namespace {

using namespace win32;

// The profile functions are not among those that Windows lets take names beyond MAX_PATH,
// even where the machine allows long names; given one, some layers write a file of another
// name elsewhere and report success. The settings write also names a temporary beside the
// file. Names that long are refused here, as the file that cannot be opened they stand for.
bool tooLongForProfiles(const std::u16string& fileName) {
    return fileName.size() >= MAX_PATH ||
           folderPart(fileName).size() + pending::nameLength >= MAX_PATH;
}

} // namespace

std::size_t getProfileString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& defaultValue, char16_t* buffer, std::size_t size,
                             const std::u16string& fileName) {
    if (size == 0)
        return 0;
    if (holdsNul(section) || holdsNul(key) || holdsNul(fileName) || tooLongForProfiles(fileName))
        return profile::copyValue(profile::trimmedDefault(defaultValue), buffer, size);
    return GetPrivateProfileStringW(wide(section), wide(key), wide(defaultValue),
                                    reinterpret_cast<wchar_t*>(buffer), static_cast<DWORD>(size),
                                    wide(fileName));
}

bool profileReadable(const std::u16string& fileName) {
    // The profile functions read nothing under these names, and the write refuses them.
    if (holdsNul(fileName) || tooLongForProfiles(fileName))
        return true;
    const DWORD attributes = GetFileAttributesW(wide(fileName));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return true;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME || error == ERROR_INVALID_DRIVE)
            return true;
    }
    return retried([&] {
        return win32::closeAtOnce(CreateFileW(
            wide(fileName), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, 0, nullptr));
    });
}

bool writeProfileString(const std::u16string& section, const std::u16string& key,
                        const std::u16string& value, const std::u16string& fileName) {
    if (holdsNul(section) || holdsNul(key) || holdsNul(value) || holdsNul(fileName) ||
        tooLongForProfiles(fileName))
        return false;
    const DWORD attributes = GetFileAttributesW(wide(fileName));
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists ? !writableInPlace(fileName, attributes) : GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    const std::u16string finalName = exists ? nameAsItStands(fileName) : fileName;

    // The platform's own writer still decides every byte; it writes a copy, and only the
    // moment the new file appears is the tool's. The original stays where it is until one
    // rename replaces it, so no moment exists in which the settings are only in a temporary.
    PendingFile edited(fileName);
    if (!edited.create([&](const std::u16string& name) {
            if (exists)
                return CopyFileExW(wide(fileName), wide(name), nullptr, nullptr, nullptr,
                                   COPY_FILE_FAIL_IF_EXISTS) != 0;
            return win32::closeAtOnce(CreateFileW(wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                  FILE_ATTRIBUTE_HIDDEN, nullptr));
        }))
        return false;
    const std::u16string& temporary = edited.path();
    // Hidden until it takes the file's name, and with the file's own attributes then.
    if ((exists && !SetFileAttributesW(wide(temporary), (attributes & ~FILE_ATTRIBUTE_NORMAL) |
                                                            FILE_ATTRIBUTE_HIDDEN)) ||
        !WritePrivateProfileStringW(wide(section), wide(key), wide(value), wide(temporary)))
        return false;
    // The profile API's cache is written out before the file is flushed: what it kept back
    // would be missing from the file that takes the settings' name. Its answer tells nothing:
    // the function is documented to return zero when it flushes.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(temporary));
    if (!retried([&] { return flushFile(temporary); }))
        return false;

    DWORD finalAttributes = attributes;
    if (!exists) {
        const DWORD made = GetFileAttributesW(wide(temporary));
        if (made == INVALID_FILE_ATTRIBUTES)
            return false;
        finalAttributes = made & ~FILE_ATTRIBUTE_HIDDEN;
        if (finalAttributes == 0)
            finalAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    // A new file takes what its folder hands down, as the profile API's would.
    if (!SetFileAttributesW(wide(temporary), finalAttributes) ||
        (exists && !copyAccess(fileName, temporary)) || !moveIntoPlace(temporary, finalName))
        return false;
    edited.keep();
    return true;
}

void flushProfile(const std::u16string& fileName) {
    if (!holdsNul(fileName) && !tooLongForProfiles(fileName))
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(fileName));
}

} // namespace platform
