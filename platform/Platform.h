#pragma once

// The operating system as the tool sees it. Two backends implement this header:
// platform/win32 calls the Win32 API, platform/posix gives the same results
// on POSIX systems (names resolved as Windows would, profile files read and written
// the way Windows does). Every function reports by its result and never throws.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The characters that end a folder in a path of this platform: backslash and colon on
// Windows, slash on POSIX.
std::u16string_view pathDelimiters();

// Full path of the running executable; empty when it cannot be had whole.
std::u16string executablePath();

// The longest full name, in UTF-16 units, that the file and profile functions take here,
// with room beside it for the temporary of a write. A folder so deep that the tool's own
// names would not fit cannot be worked in: a module's executable that cannot be named would
// be taken for one that is not installed.
std::size_t longestPathName();

// True for an existing path that is not a folder; links are followed when asked.
bool fileExists(const std::u16string& path, bool followLink);

// True only where the system says that nothing stands at path: no such file, or no such folder
// on its way. A file that cannot be looked at, or a folder in its place, is not absent.
bool fileAbsent(const std::u16string& path);

// The size of a file, links followed; nothing where it cannot be had.
std::optional<std::uint64_t> fileSize(const std::u16string& path);

// The volume that holds a file, or would hold it, from the file's folder: its root as the
// system shows it to a user ("C:\", a mount point), which also tells two volumes apart, and
// the bytes free on it that this user may take.
struct DiskSpace {
    std::u16string volume;
    std::uint64_t available = 0;
};
std::optional<DiskSpace> diskSpace(const std::u16string& path);

// Told how far a copy has come, as it goes: bytes done of bytes in all. A copy of a large
// database takes minutes on a slow disk, so its caller works on a thread of its own, and the
// window's thread reads what this recorded. It may be called from a thread other than the
// caller's, never twice at once, and it only records: the copy waits for it, so it does
// nothing slow and no window work. The copy returns only after every call has returned. An
// error that it throws stops the copy, which then leaves nothing behind, and reaches the
// caller. Byte counts pass 4 GiB: they are 64-bit everywhere.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Renames or moves a file. Never replaces an existing destination. A move to another volume
// copies the file and then removes it, telling progress while it copies; a rename tells
// nothing.
bool moveFile(const std::u16string& source, const std::u16string& destination,
              const Progress& progress = {});

// Copies a file's contents and attributes. With failIfExists false an existing
// destination is replaced; a failed copy leaves the destination as it was.
bool copyFile(const std::u16string& source, const std::u16string& destination, bool failIfExists,
              const Progress& progress = {});

// Reads one key of a profile (settings) file into buffer, which holds size units. The
// result is the number of units copied, without the terminating zero that follows them.
// A missing file, section or key copies the default.
std::size_t getProfileString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& defaultValue, char16_t* buffer, std::size_t size,
                             const std::u16string& fileName);

// Writes one key of a profile file, creating the key, the section or the file as needed.
bool writeProfileString(const std::u16string& section, const std::u16string& key,
                        const std::u16string& value, const std::u16string& fileName);

// Asks the platform to write out what it holds cached for the file.
void flushProfile(const std::u16string& fileName);

} // namespace platform
