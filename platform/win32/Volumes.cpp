/*
 * Reports the free space open to this user on the volume that holds a file, together with that
 * volume's root as the system names it.
 */
#include "platform/Platform.h"
#include "platform/Unicode.h"
#include "platform/win32/Names.h"

#include <algorithm>
#include <vector>

namespace platform {

using win32::folderPart;
using win32::holdsNul;

std::optional<DiskSpace> diskSpace(const std::u16string& path) {
    if (holdsNul(path))
        return std::nullopt;
    // A name without a folder, or with a drive alone, lies in the current folder.
    std::u16string folder = folderPart(path);
    if (folder.empty() || folder.back() == u':')
        folder += u'.';
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(wide(folder), &available, nullptr, nullptr))
        return std::nullopt;
    // The buffer takes the folder's length plus a separator and the NUL, and never less than
    // MAX_PATH + 1 units.
    std::vector<wchar_t> volume(std::max<std::size_t>(folder.size() + 2, MAX_PATH + 1));
    if (!GetVolumePathNameW(wide(folder), volume.data(), static_cast<DWORD>(volume.size())))
        return std::nullopt;
    return DiskSpace{reinterpret_cast<const char16_t*>(volume.data()),
                     static_cast<std::uint64_t>(available.QuadPart)};
}

} // namespace platform
