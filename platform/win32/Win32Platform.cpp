#include "platform/Platform.h"
#include "platform/Temporaries.h"
#include "platform/Unicode.h"
#include "platform/win32/Handles.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <windows.h>

#include <aclapi.h>

namespace platform {

namespace {

using win32::LocalMemory;
using win32::ScopedHandle;
using win32::ScopedSearch;

// The API reads names up to their first NUL; a name holding one would name another file.
bool holdsNul(const std::u16string& text) {
    return text.find(u'\0') != std::u16string::npos;
}

// The database is copied by a loop of our own, in pieces of this size, and the caller hears
// how far it has come after every piece. The system's copy tells nothing under every layer
// the tool runs on, and leaves gigabytes in the cache for one flush at the end that holds the
// window for minutes. A piece this small stays in the processor's cache between its read and
// its write: pieces of 1 MiB and more made the copy up to twice as slow under Wine.
constexpr DWORD copyPiece = DWORD{256} << 10;

// The copy is flushed as it goes, so that no flush has much to write: the bytes between two
// flushes follow the disk, so that a flush takes about flushFor, from 1 MiB on a slow disk up
// to 64 MiB on a fast one. On a disk that writes 100 MB/s a flush every 64 MiB would hold the
// caller for 0.6 s.
class FlushPace {
public:
    static constexpr ULONGLONG least = ULONGLONG{1} << 20;
    static constexpr ULONGLONG most = ULONGLONG{64} << 20;
    static constexpr double flushFor = 0.025;

    ULONGLONG every() const { return every_; }

    // Flushes file and paces the next flush by how long this one took.
    bool flush(HANDLE file) {
        LARGE_INTEGER frequency, before, after;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&before);
        if (!FlushFileBuffers(file))
            return false;
        QueryPerformanceCounter(&after);
        const double took = std::max(1e-3, static_cast<double>(after.QuadPart - before.QuadPart) /
                                               static_cast<double>(frequency.QuadPart));
        // Gently: a flush that happens to be slow once halves the pace at most, and a fast
        // one doubles it at most.
        const double scale = std::clamp(flushFor / took, 0.5, 2.0);
        every_ =
            std::clamp(static_cast<ULONGLONG>(static_cast<double>(every_) * scale), least, most);
        return true;
    }

private:
    ULONGLONG every_ = ULONGLONG{8} << 20;
};

// The folder part of a name, delimiter included: a name may use either separator, or be
// relative to a drive's current folder.
std::u16string folderOf(const std::u16string& path) {
    const auto last = path.find_last_of(u"\\/:");
    return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}

// A virus scanner opens a file that was just written, to scan it; until it lets go, a
// rename of that file or over it fails with a sharing or lock violation, or access denied.
// Such a refusal is tried again, with growing pauses, for about two seconds in all.
constexpr DWORD retryFor = 2000;

bool momentaryRefusal(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

template <class Attempt> bool retried(Attempt attempt) {
    DWORD waited = 0;
    for (DWORD pause = 10;; pause *= 2) {
        if (attempt())
            return true;
        if (!momentaryRefusal(GetLastError()) || waited >= retryFor)
            return false;
        const DWORD nap = std::min(pause, retryFor - waited);
        Sleep(nap);
        waited += nap;
    }
}

// What a power cut during an earlier run left in folder: the tool's own temporaries only.
void removeLeftovers(const std::u16string& folder) {
    const std::u16string pattern =
        folder + std::u16string(temporaries::prefix.begin(), temporaries::prefix.end()) + u"*";
    WIN32_FIND_DATAW entry;
    const ScopedSearch search(FindFirstFileW(wide(pattern), &entry));
    if (!search)
        return;
    do {
        const std::u16string_view name(reinterpret_cast<const char16_t*>(entry.cFileName));
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            temporaries::isTemporaryName(name)) {
            const std::u16string path = folder + std::u16string(name);
            SetFileAttributesW(wide(path), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(wide(path));
        }
    } while (FindNextFileW(search.get(), &entry));
}

// A hidden file beside the one it is to replace, removed again unless it took that file's
// name. CopyFileW and the profile API write in place and flush nothing, so a power cut
// would leave the file torn; this way it is written whole and flushed before it appears.
class Temporary {
public:
    explicit Temporary(const std::u16string& finalPath) : folder_(folderOf(finalPath)) {
        removeLeftovers(folder_);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (!path_.empty()) {
            SetFileAttributesW(wide(path_), FILE_ATTRIBUTE_NORMAL);
            retried([&] { return DeleteFileW(wide(path_)) != 0; });
        }
    }

    // make(name) creates the file under name, and fails with ERROR_FILE_EXISTS when the
    // name is taken.
    template <class Make> bool create(Make make) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string random = temporaries::randomName();
            const std::u16string name = folder_ + std::u16string(random.begin(), random.end());
            if (make(name)) {
                path_ = name;
                return true;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                SetFileAttributesW(wide(name), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(wide(name));
                return false;
            }
        }
        return false;
    }

    const std::u16string& path() const { return path_; }
    // It has its final name now.
    void keep() { path_.clear(); }

private:
    std::u16string folder_;
    std::u16string path_;
};

// Writes what the system holds of the file to the disk. A virus scanner may have opened
// the file by now, as it does with every file just written; it shares everything.
bool flushFile(const std::u16string& path) {
    const ScopedHandle file(CreateFileW(wide(path), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && FlushFileBuffers(file.get());
}

// Puts a file of ours in place in one rename, replacing what stands there when asked to, and
// returns only once the rename is on the disk.
bool moveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace = true) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return retried([&] { return MoveFileExW(wide(from), wide(to), flags) != 0; });
}

// The entry of its folder that a name stands for, as a search of the folder finds it.
std::optional<WIN32_FIND_DATAW> folderEntry(const std::u16string& path) {
    WIN32_FIND_DATAW entry;
    const ScopedSearch search(FindFirstFileW(wide(path), &entry));
    if (!search)
        return std::nullopt;
    return entry;
}

// The name under which an existing file stands in its folder: Windows matches names without
// regard to case, and a rename onto the name as the tool spells it would change the name's
// case, or, where the folder is shared with a system that tells case apart, make it another
// file.
std::u16string nameAsItStands(const std::u16string& fileName) {
    const auto entry = folderEntry(fileName);
    return entry ? folderOf(fileName) + reinterpret_cast<const char16_t*>(entry->cFileName)
                 : fileName;
}

// Whether the volume that holds path keeps access lists at all; FAT keeps none.
bool keepsSecurity(const std::u16string& path) {
    std::vector<wchar_t> volume(path.size() + 2);
    DWORD flags = 0;
    if (!GetVolumePathNameW(wide(path), volume.data(), static_cast<DWORD>(volume.size())) ||
        !GetVolumeInformationW(volume.data(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return true;
    return (flags & FS_PERSISTENT_ACLS) != 0;
}

// Gives file "to" the access list of file "from", protected from inheritance or not as it is
// there. The settings hold the database's user and often its password: a file whose access
// was narrowed must not come out with only what its folder hands down.
bool copyAccess(const std::u16string& from, const std::u16string& to) {
    // The access list lies inside the descriptor, which owns it.
    PACL access = nullptr;
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (GetNamedSecurityInfoW(wide(from), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &access, nullptr, descriptor.receive()) != ERROR_SUCCESS)
        return !keepsSecurity(from);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    DWORD result = ERROR_INVALID_SECURITY_DESCR;
    if (GetSecurityDescriptorControl(descriptor.get(), &control, &revision)) {
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                : UNPROTECTED_DACL_SECURITY_INFORMATION);
        std::u16string target = to;
        result = SetNamedSecurityInfoW(reinterpret_cast<LPWSTR>(target.data()), SE_FILE_OBJECT,
                                       what, nullptr, nullptr, access, nullptr);
    }
    return result == ERROR_SUCCESS || !keepsSecurity(to);
}

// Whether the file may be written and replaced: not a folder, not read-only, and open to
// writing and to removal by this user. A rename over it would ask only the second, and the
// profile API in place would ask only the first; the tool asks both before it creates
// anything. Another program that holds the file open without sharing its removal (a
// scanner) refuses the sharing, not the access: the rename is tried again for that.
bool writableInPlace(const std::u16string& fileName, DWORD attributes) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return false;
    const ScopedHandle file(CreateFileW(wide(fileName), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file || GetLastError() == ERROR_SHARING_VIOLATION;
}

// The profile functions are not among those that Windows lets take names beyond MAX_PATH,
// even where the machine allows long names; given one, some layers write a file of another
// name elsewhere and report success. The settings write also names a temporary beside the
// file. Names that long are refused here, as the file that cannot be opened they stand for.
bool tooLongForProfiles(const std::u16string& fileName) {
    return fileName.size() >= MAX_PATH ||
           folderOf(fileName).size() + temporaries::nameLength >= MAX_PATH;
}

// What CopyFileW gives a copy of its source's attributes: those a program may set.
DWORD copiedAttributes(DWORD source) {
    const DWORD kept =
        source & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                  FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY);
    return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

// Copies the bytes of in, from where it stands, to out, flushing as it goes and telling
// progress after every read, write and flush; what the last flush leaves is no more than
// its pace. False unless all of in's size bytes came across.
bool copyBytes(HANDLE in, HANDLE out, ULONGLONG size, const Progress& progress) {
    const win32::PageMemory memory(
        VirtualAlloc(nullptr, copyPiece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!memory)
        return false;
    char* const buffer = static_cast<char*>(memory.get());
    ULONGLONG done = 0, flushed = 0;
    FlushPace pace;
    const auto tell = [&] {
        if (progress)
            progress(done, size);
    };
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(in, buffer, copyPiece, &read, nullptr))
            return false;
        if (read == 0)
            return done == size;
        tell();
        DWORD written = 0;
        if (!WriteFile(out, buffer, read, &written, nullptr) || written != read)
            return false;
        done += read;
        tell();
        if (done - flushed >= pace.every()) {
            if (!pace.flush(out))
                return false;
            flushed = done;
            tell();
        }
    }
}

// Copies the open file in to a new hidden temporary, made by copy, with what CopyFileW gives
// a copy: the bytes, the attributes of the source and its last-write time. The temporary is
// on the disk, whole, when this returns true.
bool copyToTemporary(HANDLE in, DWORD attributes, Temporary& copy, const Progress& progress) {
    ScopedHandle out;
    if (!copy.create([&](const std::u16string& name) {
            out.reset(CreateFileW(wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            return static_cast<bool>(out);
        }))
        return false;
    LARGE_INTEGER size;
    FILETIME lastWrite;
    if (!GetFileSizeEx(in, &size) || !GetFileTime(in, nullptr, nullptr, &lastWrite) ||
        !copyBytes(in, out.get(), static_cast<ULONGLONG>(size.QuadPart), progress) ||
        !SetFileTime(out.get(), nullptr, nullptr, &lastWrite) || !FlushFileBuffers(out.get()))
        return false;
    out.reset();
    return SetFileAttributesW(wide(copy.path()), copiedAttributes(attributes)) != 0;
}

// A move to another volume: the copy is made whole on the disk under the new name before the
// source goes. The source is held from the start, sharing only reading, so that a database
// that another program has open is refused, as a rename would be refused, before anything is
// copied; and it can still be removed at the end, which MoveFileExW's own copy does not
// promise: where the source cannot be removed, it leaves the copy and reports success.
bool moveAcrossVolumes(const std::u16string& source, const std::u16string& destination,
                       DWORD attributes, const Progress& progress) {
    const ScopedHandle in(CreateFileW(wide(source), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in)
        return false;
    if (GetFileAttributesW(wide(destination)) != INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    Temporary copy(destination);
    if (!copyToTemporary(in.get(), attributes, copy, progress) ||
        !moveIntoPlace(copy.path(), destination, false))
        return false;
    copy.keep();
    FILE_DISPOSITION_INFO remove{TRUE};
    if (SetFileInformationByHandle(in.get(), FileDispositionInfo, &remove, sizeof remove))
        return true;
    // The file stays where it was, and so the move did not happen.
    const DWORD error = GetLastError();
    SetFileAttributesW(wide(destination), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide(destination));
    SetLastError(error);
    return false;
}

} // namespace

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
    return MAX_PATH - 1 - temporaries::nameLength;
}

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
    if (holdsNul(path))
        return true;
    if (GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_INVALID_DRIVE;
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

std::optional<DiskSpace> diskSpace(const std::u16string& path) {
    if (holdsNul(path))
        return std::nullopt;
    // A name without a folder, or with a drive alone, lies in the current folder.
    std::u16string folder = folderOf(path);
    if (folder.empty() || folder.back() == u':')
        folder += u'.';
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(wide(folder), &available, nullptr, nullptr))
        return std::nullopt;
    std::vector<wchar_t> volume(std::max<std::size_t>(folder.size() + 2, MAX_PATH + 1));
    if (!GetVolumePathNameW(wide(folder), volume.data(), static_cast<DWORD>(volume.size())))
        return std::nullopt;
    return DiskSpace{reinterpret_cast<const char16_t*>(volume.data()),
                     static_cast<std::uint64_t>(available.QuadPart)};
}

bool moveFile(const std::u16string& source, const std::u16string& destination,
              const Progress& progress) {
    if (holdsNul(source) || holdsNul(destination))
        return false;
    // The tool moves files only; a folder standing at the database's name stays put.
    const DWORD attributes = GetFileAttributesW(wide(source));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    if (MoveFileExW(wide(source), wide(destination), MOVEFILE_WRITE_THROUGH))
        return true;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE || attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A link moves as a link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return MoveFileExW(wide(source), wide(destination),
                           MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != 0;
    return moveAcrossVolumes(source, destination, attributes, progress);
}

bool copyFile(const std::u16string& source, const std::u16string& destination, bool failIfExists,
              const Progress& progress) {
    if (holdsNul(source) || holdsNul(destination))
        return false;
    const DWORD attributes = GetFileAttributesW(wide(source));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    // What CopyFileW refuses to overwrite: anything when asked not to, and a folder, a
    // read-only file or a hidden one.
    const DWORD existing = GetFileAttributesW(wide(destination));
    if (existing != INVALID_FILE_ATTRIBUTES &&
        (failIfExists || (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                                      FILE_ATTRIBUTE_HIDDEN)) != 0))
        return false;
    const ScopedHandle in(CreateFileW(wide(source), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in)
        return false;
    Temporary copy(destination);
    if (!copyToTemporary(in.get(), attributes, copy, progress) ||
        !moveIntoPlace(copy.path(), destination))
        return false;
    copy.keep();
    return true;
}

std::size_t getProfileString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& defaultValue, char16_t* buffer, std::size_t size,
                             const std::u16string& fileName) {
    if (size == 0)
        return 0;
    if (holdsNul(section) || holdsNul(key) || holdsNul(fileName) || tooLongForProfiles(fileName)) {
        // As the API does with a default: its trailing blanks are not part of it.
        const std::size_t blanksFrom = defaultValue.find_last_not_of(u' ') + 1;
        const std::size_t count = std::min(blanksFrom, size - 1);
        defaultValue.copy(buffer, count);
        buffer[count] = u'\0';
        return count;
    }
    return GetPrivateProfileStringW(wide(section), wide(key), wide(defaultValue),
                                    reinterpret_cast<wchar_t*>(buffer), static_cast<DWORD>(size),
                                    wide(fileName));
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
    Temporary edited(fileName);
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
    if (!flushFile(temporary))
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
