#pragma once

// The operating system as the tool sees it. Two backends implement this header:
// platform/win32 calls the Win32 API, platform/posix gives the same results
// on POSIX systems (names resolved as Windows would, profile files read and written
// the way Windows does). Every function reports by its result and never throws.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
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
// on its way. A file that cannot be looked at, a folder in its place, or a name that the system
// refuses, is not absent.
bool fileAbsent(const std::u16string& path);

// The size of a file, links followed; nothing where it cannot be had.
std::optional<std::uint64_t> fileSize(const std::u16string& path);

// The bytes that a copy of the file takes on its own volume, where the copy keeps how the file
// is stored: a compressed or sparse file's size on the disk, any other's size. Nothing where it
// cannot be had.
std::optional<std::uint64_t> fileSpaceTaken(const std::u16string& path);

// Removes what a run that was stopped (a power cut, a process ended) left beside path: the
// tool's own temporaries in its folder, known by their names, each as large as what it was to
// become. Nothing else is touched.
void removeTemporaries(const std::u16string& path);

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

// Why a move or a copy failed, as far as its caller acts on it.
enum class FileFailure {
    none,
    absent,  // the source is not there
    inUse,   // another program holds the source
    exists,  // the destination is taken, where it may not be replaced
    noRoom,  // the disk is full
    stopped, // the caller asked it to stop
    other,
};

// What a move or a copy did.
struct FileResult {
    FileFailure failure = FileFailure::none;
    // A move's source no longer stands under its name: the file was moved, though something
    // after it (a flush of the source's folder) failed.
    bool sourceGone = false;

    explicit operator bool() const { return failure == FileFailure::none; }
};

// Renames or moves a file. Never replaces an existing destination. A move to another volume
// copies the file and then removes it, telling progress while it copies; a rename tells
// nothing. Where the source cannot be removed after its copy, and the copy cannot be removed
// either, the file stands whole under both names and the move counts as made, as the system's
// own move across volumes counts it. A stop asked for while it copies ends it as a failure,
// with the file where it was.
FileResult moveFile(const std::u16string& source, const std::u16string& destination,
                    const Progress& progress = {}, std::stop_token stop = {});

// Copies a file's contents, attributes, times and who may open it (owner, group and mode on
// POSIX, the access list and, where the system lets this user set it, the owner on Windows).
// With failIfExists false an existing destination is replaced. The copy fails unless it copied
// exactly as many bytes as the source held when it began; nobody may write the source while it
// goes. A failed or stopped copy leaves the destination as it was and nothing beside it.
FileResult copyFile(const std::u16string& source, const std::u16string& destination,
                    bool failIfExists, const Progress& progress = {}, std::stop_token stop = {});

// Reads one key of a profile (settings) file into buffer, which holds size units. The
// result is the number of units copied, without the terminating zero that follows them.
// A missing file, section or key copies the default.
std::size_t getProfileString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& defaultValue, char16_t* buffer, std::size_t size,
                             const std::u16string& fileName);

// Whether a profile file can be read now: true for a file that opens for reading, and for a
// name where no file stands (nothing there, a folder), whose keys read as the default. False for
// a file that stands there and does not open: another program holds it without sharing its
// reading, its access is denied, or it is no file of text. A refusal of the moment, as a virus
// scanner's, is waited for as a write waits for it.
bool profileReadable(const std::u16string& fileName);

// Writes one key of a profile file, creating the key, the section or the file as needed.
bool writeProfileString(const std::u16string& section, const std::u16string& key,
                        const std::u16string& value, const std::u16string& fileName);

// Asks the platform to write out what it holds cached for the file.
void flushProfile(const std::u16string& fileName);

} // namespace platform
