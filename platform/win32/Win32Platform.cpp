#include "platform/Platform.h"
#include "platform/Temporaries.h"
#include "platform/Unicode.h"
#include "platform/win32/Handles.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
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

// The folder part of a name, delimiter included: a name may use either separator, or be
// relative to a drive's current folder.
std::u16string folderOf(const std::u16string& path) {
    const auto last = path.find_last_of(u"\\/:");
    return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}

// A virus scanner opens a file that was just written, to scan it; until it lets go, a
// rename of that file or over it, or its removal, fails with a sharing or lock violation, or
// access denied. Such a refusal is tried again, with growing pauses, for a while: about two
// seconds for the settings and for removals. A scanner reads a database of gigabytes for
// longer, so the rename that puts a finished copy of the database in place waits for up to
// half a minute; its caller works on a thread of its own, and the window answers meanwhile.
constexpr std::chrono::milliseconds aMoment{2000};
constexpr std::chrono::milliseconds aScanOfTheDatabase{30000};

bool momentaryRefusal(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Gives up once patience has passed, however long each attempt and pause took: a loaded
// machine makes them longer than asked. The pauses grow, up to a quarter of a second, so that
// a holder that lets go is found soon after.
template <class Attempt>
bool retried(Attempt attempt, std::chrono::milliseconds patience = aMoment) {
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + patience;
    for (std::chrono::milliseconds pause{10};;
         pause = std::min(pause * 2, std::chrono::milliseconds{250})) {
        if (attempt())
            return true;
        const DWORD error = GetLastError();
        const auto now = Clock::now();
        if (!momentaryRefusal(error) || now >= giveUp) {
            SetLastError(error);
            return false;
        }
        const auto nap =
            std::min(pause, std::chrono::ceil<std::chrono::milliseconds>(giveUp - now));
        Sleep(static_cast<DWORD>(nap.count()));
    }
}

// Why a file function failed, from the system's error.
FileFailure failureOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FileFailure::absent;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FileFailure::inUse;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return FileFailure::exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileFailure::noRoom;
    case ERROR_REQUEST_ABORTED:
        return FileFailure::stopped;
    default:
        return FileFailure::other;
    }
}

FileResult failed(DWORD error = GetLastError()) {
    return {failureOf(error)};
}

// Removes a file of the tool's own, whatever its attributes say, once a scanner lets it go.
bool removeFile(const std::u16string& path) {
    return retried([&] {
        SetFileAttributesW(wide(path), FILE_ATTRIBUTE_NORMAL);
        return DeleteFileW(wide(path)) != 0;
    });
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
            temporaries::isTemporaryName(name))
            removeFile(folder + std::u16string(name));
    } while (FindNextFileW(search.get(), &entry));
}

// A file beside the one it is to replace, under a name of the tool's own, removed again
// unless it took that file's name. CopyFileW and the profile API write in place and flush
// nothing, so a power cut would leave the file torn; this way it is written whole and
// flushed before it appears.
class Temporary {
public:
    explicit Temporary(const std::u16string& finalPath) : folder_(folderOf(finalPath)) {
        removeLeftovers(folder_);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (!path_.empty())
            removeFile(path_);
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
                removeFile(name);
                SetLastError(error);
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

// The attributes of those given that a program may set.
DWORD settableAttributes(DWORD attributes) {
    const DWORD settable =
        attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY);
    return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
}

// Gives the open file attributes, leaving its times as they are.
bool setAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = settableAttributes(attributes);
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Writes what the system holds of the file, which has the attributes given, to the disk. A
// virus scanner may have opened the file by now, as it does with every file just written; it
// shares everything. The flush needs a handle that may write, which a read-only file refuses:
// such a file loses the attribute for the moment and has it back, through the same handle,
// before the flush, which then writes the file to the disk as it is to stand. whileOpen, where
// given, runs once the handle is open, before the attributes are given.
bool flushFile(const std::u16string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL,
               const std::function<bool()>& whileOpen = {}) {
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly &&
        !SetFileAttributesW(wide(path), settableAttributes(attributes & ~FILE_ATTRIBUTE_READONLY)))
        return false;
    const ScopedHandle file(CreateFileW(wide(path), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file && (!whileOpen || whileOpen()) &&
        (!(readOnly || whileOpen) || setAttributes(file.get(), attributes)) &&
        FlushFileBuffers(file.get()))
        return true;
    const DWORD error = GetLastError();
    if (readOnly)
        SetFileAttributesW(wide(path), settableAttributes(attributes));
    SetLastError(error);
    return false;
}

// Puts a file of ours in place in one rename, replacing what stands there when asked to, and
// returns only once the rename is on the disk.
bool moveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace = true,
                   std::chrono::milliseconds patience = aMoment) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return retried([&] { return MoveFileExW(wide(from), wide(to), flags) != 0; }, patience);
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
// there, and its owner where the system lets this user give a file away. The settings hold the
// database's user and often its password, and the database server's account may have been let
// into the database alone: a file whose access was narrowed or widened must not come out with
// only what its folder hands down. The access list of a file that this process holds open is
// read through opened, which lets no other program in.
bool copyAccess(const std::u16string& from, const std::u16string& to, HANDLE opened = nullptr) {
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

// A file larger than this is copied past the system's cache (COPY_FILE_NO_BUFFERING), as the
// documentation recommends for very large copies: what the copy counts as done is then on its
// way to the disk, so the progress follows the disk and the flush after the copy has nothing
// large left to write, and gigabytes of a database do not push every other program's pages
// out of memory. Below it the cache costs nothing worth that: even on a disk that writes
// 100 MB/s, 64 MiB left in it are flushed in about half a second.
constexpr ULONGLONG unbufferedFrom = ULONGLONG{64} << 20;

// How often the size of a copy is looked at where the system tells nothing of its progress.
constexpr std::chrono::milliseconds sampleEvery{25};

// How far a copy by CopyFileExW has come, told to the caller's progress from wherever it is
// learnt: from the copy's routine where the system calls it, and otherwise from the size of
// the file that the copy writes, as a thread of its own samples it. Never two calls at once,
// and never one that tells less than the last. Once the routine has been called it alone
// tells: the system may set the size of the copy before it writes the bytes. An error that the
// progress throws cannot cross the system's copy nor end a thread: it stops the copy, and is
// thrown again to the caller once the copy has stopped.
class CopyProgress {
public:
    CopyProgress(const Progress& progress, ULONGLONG size) : progress_(progress), size_(size) {}
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    static DWORD CALLBACK routine(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER,
                                  LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID self) {
        auto& told = *static_cast<CopyProgress*>(self);
        const std::lock_guard lock(told.mutex_);
        told.routineTotal_ = static_cast<ULONGLONG>(total.QuadPart);
        return told.tell(static_cast<ULONGLONG>(done.QuadPart), *told.routineTotal_)
                   ? PROGRESS_CONTINUE
                   : PROGRESS_CANCEL;
    }

    // The size of the copy, as sampled; false once sampling has nothing more to say. Never
    // the whole: only the end of the copy tells that.
    bool sampled(ULONGLONG size) {
        const std::lock_guard lock(mutex_);
        if (routineTotal_ || error_)
            return false;
        if (size < size_)
            tell(size, size_);
        return true;
    }

    // The copy is whole.
    void finish() {
        const std::lock_guard lock(mutex_);
        const ULONGLONG total = routineTotal_.value_or(size_);
        tell(total, total);
    }

    BOOL* cancel() { return &cancel_; }
    // Cancels the system's copy, from any thread.
    void stop() { InterlockedExchange(reinterpret_cast<volatile LONG*>(&cancel_), TRUE); }

    // What the progress threw, on the caller's thread.
    void rethrow() const {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    // False once the progress has thrown.
    bool tell(ULONGLONG done, ULONGLONG total) {
        if (error_)
            return false;
        const double share =
            total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
        if (share <= told_)
            return true;
        told_ = share;
        try {
            progress_(done, total);
            return true;
        } catch (...) {
            error_ = std::current_exception();
            stop();
            return false;
        }
    }

    const Progress& progress_;
    const ULONGLONG size_;
    std::mutex mutex_;
    std::optional<ULONGLONG> routineTotal_;
    double told_ = -1;
    std::exception_ptr error_;
    BOOL cancel_ = FALSE;
};

// Samples the size of the file that a copy writes under name, every sampleEvery, on a thread
// of its own, from construction until it goes: the caller's thread makes no file call for it.
class SizeSampler {
public:
    SizeSampler(std::u16string name, CopyProgress& told)
        : name_(std::move(name)), told_(told), thread_([this] { run(); }) {}
    SizeSampler(const SizeSampler&) = delete;
    SizeSampler& operator=(const SizeSampler&) = delete;
    ~SizeSampler() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, sampleEvery, [this] { return done_; })) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (GetFileAttributesExW(wide(name_), GetFileExInfoStandard, &data) &&
                !told_.sampled(ULARGE_INTEGER{{data.nFileSizeLow, data.nFileSizeHigh}}.QuadPart))
                return;
        }
    }

    const std::u16string name_;
    CopyProgress& told_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    // Last: it starts once the rest is there.
    std::thread thread_;
};

// Opens a file that a copy is to read by name: for reading, sharing only reading and its
// removal, so that a program that has it open for writing refuses it, and none can write it
// while the handle stays. It asks only to read, which the copy's own open has to let in as it
// lets in any reader. Its size and attributes are the file's, a link's target's for a link.
struct HeldSource {
    ScopedHandle handle;
    BY_HANDLE_FILE_INFORMATION information{};

    explicit HeldSource(const std::u16string& path)
        : handle(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr)) {
        if (handle && !GetFileInformationByHandle(handle.get(), &information))
            handle.reset();
    }
    explicit operator bool() const { return static_cast<bool>(handle); }
    ULONGLONG size() const {
        return ULARGE_INTEGER{{information.nFileSizeLow, information.nFileSizeHigh}}.QuadPart;
    }
};

// Copies the source held to a new temporary made by copy, as CopyFileW copies: the bytes and
// the other streams, the attributes and times, compression, sparseness and encryption; then
// gives it the source's access list and owner. The temporary is on the disk, whole, when this
// succeeds. A stop cancels the system's copy.
FileResult copyToTemporary(const std::u16string& source, const HeldSource& held, Temporary& copy,
                           const Progress& progress, const std::stop_token& stop) {
    if (stop.stop_requested())
        return {FileFailure::stopped};
    const DWORD flags =
        COPY_FILE_FAIL_IF_EXISTS | (held.size() > unbufferedFrom ? COPY_FILE_NO_BUFFERING : 0);
    CopyProgress told(progress, held.size());
    const std::stop_callback cancel(stop, [&] { told.stop(); });
    const bool copied = copy.create([&](const std::u16string& name) {
        if (!progress)
            return CopyFileExW(wide(source), wide(name), nullptr, nullptr, told.cancel(), flags) !=
                   0;
        const SizeSampler sampler(name, told);
        return CopyFileExW(wide(source), wide(name), &CopyProgress::routine, &told, told.cancel(),
                           flags) != 0;
    });
    const DWORD error = GetLastError();
    told.rethrow();
    // Where the system's copy does not look at its cancel, it ends whole, and goes all the same.
    if (stop.stop_requested())
        return {FileFailure::stopped};
    if (!copied)
        return failed(error);
    // Nobody could write the source while it was held: a copy of another size is not whole.
    WIN32_FILE_ATTRIBUTE_DATA made;
    if (!GetFileAttributesExW(wide(copy.path()), GetFileExInfoStandard, &made) ||
        ULARGE_INTEGER{{made.nFileSizeLow, made.nFileSizeHigh}}.QuadPart != held.size())
        return {FileFailure::other};
    if (progress)
        told.finish();
    told.rethrow();
    if (stop.stop_requested())
        return {FileFailure::stopped};
    // A scanner reads the finished copy of a database of gigabytes for a while, and may not
    // share its writing meanwhile. The access list is given while the flush's handle is open:
    // one that lets this user only read the database would refuse the handle. Some layers keep
    // the read-only attribute in the access list, so the attributes are given again after it.
    if (!retried(
            [&] {
                return flushFile(copy.path(), held.information.dwFileAttributes, [&] {
                    return copyAccess(source, copy.path(), held.handle.get());
                });
            },
            aScanOfTheDatabase))
        return failed();
    return {};
}

// Removes the source of a move once its copy stands under the new name. A read-only file
// refuses its removal: it loses the attribute for it, and has it back if it stays all the same.
bool removeSource(const std::u16string& source, DWORD attributes) {
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    const ScopedHandle file(
        CreateFileW(wide(source), DELETE | (readOnly ? FILE_WRITE_ATTRIBUTES : 0),
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file || (readOnly && !setAttributes(file.get(), attributes & ~FILE_ATTRIBUTE_READONLY)))
        return false;
    FILE_DISPOSITION_INFO remove{TRUE};
    if (SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove))
        return true;
    const DWORD error = GetLastError();
    if (readOnly)
        setAttributes(file.get(), attributes);
    SetLastError(error);
    return false;
}

// A move to another volume: the copy is made whole on the disk under the new name before the
// source goes. The source is held from the start for reading, so that no program writes it
// meanwhile; the copy reads it by name, and whether the system's copy lets in a handle of ours
// that may remove it is not documented, so the removal asks for its own. Where the source
// cannot be removed, the move does not happen: the copy goes. Where that cannot go either, the
// file stands whole under both names and the move counts as made, as MoveFileExW's own copy
// counts it: a database left under both names would stop every later run with the warning.
FileResult moveAcrossVolumes(const std::u16string& source, const std::u16string& destination,
                             const Progress& progress, const std::stop_token& stop) {
    const HeldSource held(source);
    if (!held)
        return failed();
    // A database that another program has open, as its server has, is refused before anything
    // is copied, as a rename would refuse it: one open for writing refuses the handle above,
    // one that does not share the file's removal refuses this one.
    if (!win32::closeAtOnce(CreateFileW(wide(source), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr)))
        return failed();
    if (GetFileAttributesW(wide(destination)) != INVALID_FILE_ATTRIBUTES)
        return {FileFailure::exists};
    Temporary copy(destination);
    if (const FileResult copied = copyToTemporary(source, held, copy, progress, stop); !copied)
        return copied;
    if (!moveIntoPlace(copy.path(), destination, false, aScanOfTheDatabase))
        return failed();
    copy.keep();
    if (retried([&] { return removeSource(source, held.information.dwFileAttributes); },
                aScanOfTheDatabase))
        return {};
    const DWORD error = GetLastError();
    if (retried([&] { return removeFile(destination); }, aScanOfTheDatabase))
        return failed(error);
    return {};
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

void removeTemporaries(const std::u16string& path) {
    if (!holdsNul(path))
        removeLeftovers(folderOf(path));
}

FileResult moveFile(const std::u16string& source, const std::u16string& destination,
                    const Progress& progress, std::stop_token stop) {
    if (holdsNul(source) || holdsNul(destination))
        return {FileFailure::other};
    // The tool moves files only; a folder standing at the database's name stays put.
    const DWORD attributes = GetFileAttributesW(wide(source));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {FileFailure::other};
    if (MoveFileExW(wide(source), wide(destination), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_SAME_DEVICE)
        return failed(error);
    // A link moves as a link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return MoveFileExW(wide(source), wide(destination),
                           MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)
                   ? FileResult{}
                   : failed();
    return moveAcrossVolumes(source, destination, progress, stop);
}

FileResult copyFile(const std::u16string& source, const std::u16string& destination,
                    bool failIfExists, const Progress& progress, std::stop_token stop) {
    if (holdsNul(source) || holdsNul(destination))
        return {FileFailure::other};
    const DWORD attributes = GetFileAttributesW(wide(source));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {FileFailure::other};
    // What CopyFileW refuses to overwrite: anything when asked not to, and a folder, a
    // read-only file or a hidden one.
    const DWORD existing = GetFileAttributesW(wide(destination));
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (failIfExists)
            return {FileFailure::exists};
        if ((existing &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) != 0)
            return {FileFailure::other};
    }
    const HeldSource held(source);
    if (!held)
        return failed();
    Temporary copy(destination);
    if (const FileResult copied = copyToTemporary(source, held, copy, progress, stop); !copied)
        return copied;
    if (!moveIntoPlace(copy.path(), destination, true, aScanOfTheDatabase))
        return failed();
    copy.keep();
    return {};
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
