/*
 * Reads and sets what a Windows file allows and how it is marked, as the copy code needs it.
 * setAttributes passes settableAttributes through a file handle. copyAccess moves the access list
 * and, where allowed, the owner from one file to another. It uses keepsSecurity so that a failure
 * counts only on volumes that keep access lists. writableInPlace checks write and delete access
 * before anything is replaced.
 */
#include "platform/win32/Access.h"
#include "platform/Unicode.h"
#include "platform/win32/Handles.h"

#include <vector>

#include <aclapi.h>

namespace platform::win32 {

DWORD settableAttributes(DWORD attributes) {
    const DWORD settable =
        attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY);
    // Zero in FILE_BASIC_INFO would leave the attributes unchanged, so a folder-only mask such as
    // FILE_ATTRIBUTE_DIRECTORY, which gives 0 here, becomes NORMAL and clears them.
    return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
}

bool setAttributes(HANDLE file, DWORD attributes) {
    // Zeroed times tell the system to leave each time as it is.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = settableAttributes(attributes);
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool keepsSecurity(const std::u16string& path) {
    // The volume path is at most the path itself plus a closing backslash and a NUL.
    std::vector<wchar_t> volume(path.size() + 2);
    DWORD flags = 0;
    if (!GetVolumePathNameW(wide(path), volume.data(), static_cast<DWORD>(volume.size())) ||
        !GetVolumeInformationW(volume.data(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return true;
    return (flags & FS_PERSISTENT_ACLS) != 0;
}

bool copyAccess(const std::u16string& from, const std::u16string& to, HANDLE opened) {
    // The access list and the owner lie inside the descriptor, which owns them.
    PACL access = nullptr;
    PSID owner = nullptr;
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    const SECURITY_INFORMATION wanted = DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION;
    const DWORD read = opened
                           ? GetSecurityInfo(opened, SE_FILE_OBJECT, wanted, &owner, nullptr,
                                             &access, nullptr, descriptor.receive())
                           : GetNamedSecurityInfoW(wide(from), SE_FILE_OBJECT, wanted, &owner,
                                                   nullptr, &access, nullptr, descriptor.receive());
    if (read != ERROR_SUCCESS)
        return !keepsSecurity(from);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    DWORD result = ERROR_INVALID_SECURITY_DESCR;
    // A writable copy, because SetNamedSecurityInfoW takes a non-const name.
    std::u16string target = to;
    if (GetSecurityDescriptorControl(descriptor.get(), &control, &revision)) {
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                : UNPROTECTED_DACL_SECURITY_INFORMATION);
        result = SetNamedSecurityInfoW(reinterpret_cast<LPWSTR>(target.data()), SE_FILE_OBJECT,
                                       what, nullptr, nullptr, access, nullptr);
    }
    // Only an administrator with the right to restore files may name another owner; anyone
    // else's file stays theirs, which the access list already lets in.
    if (result == ERROR_SUCCESS && owner)
        SetNamedSecurityInfoW(reinterpret_cast<LPWSTR>(target.data()), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
    // The owner step's result is ignored; only the access list decides.
    return result == ERROR_SUCCESS || !keepsSecurity(to);
}

bool writableInPlace(const std::u16string& fileName, DWORD attributes) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return false;
    const ScopedHandle file(CreateFileW(wide(fileName), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A sharing violation means the access was granted and only the sharing was refused.
    return file || GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace platform::win32
