#include "platform/win32/Copy.h"
#include "platform/Unicode.h"
#include "platform/win32/Access.h"
#include "platform/win32/Failures.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

namespace win32 {

namespace {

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
        auto& copy = *static_cast<CopyProgress*>(self);
        const std::lock_guard lock(copy.mutex_);
        copy.routineTotal_ = static_cast<ULONGLONG>(total.QuadPart);
        return copy.tell(static_cast<ULONGLONG>(done.QuadPart), *copy.routineTotal_)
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
        if (share <= shownShare_)
            return true;
        shownShare_ = share;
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
    // The share last told, which no later call goes below.
    double shownShare_ = -1;
    std::exception_ptr error_;
    BOOL cancel_ = FALSE;
};

// Samples the size of the file that a copy writes under name, every sampleEvery, on a thread
// of its own, from construction until it goes: the caller's thread makes no file call for it.
class SizeSampler {
public:
    SizeSampler(std::u16string name, CopyProgress& progress)
        : name_(std::move(name)), progress_(progress), thread_([this] { run(); }) {}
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
                !progress_.sampled(
                    ULARGE_INTEGER{{data.nFileSizeLow, data.nFileSizeHigh}}.QuadPart))
                return;
        }
    }

    const std::u16string name_;
    CopyProgress& progress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    // Last: it starts once the rest is there.
    std::thread thread_;
};

} // namespace

FileResult copyToPendingFile(const std::u16string& source, const HeldSource& held,
                             PendingFile& copy, const Progress& progress,
                             const std::stop_token& stop) {
    if (stop.stop_requested())
        return {FileFailure::stopped};
    const DWORD flags =
        COPY_FILE_FAIL_IF_EXISTS | (held.size() > unbufferedFrom ? COPY_FILE_NO_BUFFERING : 0);
    CopyProgress copyProgress(progress, held.size());
    const std::stop_callback cancel(stop, [&] { copyProgress.stop(); });
    const bool copied = copy.create([&](const std::u16string& name) {
        if (!progress)
            return CopyFileExW(wide(source), wide(name), nullptr, nullptr, copyProgress.cancel(),
                               flags) != 0;
        const SizeSampler sampler(name, copyProgress);
        return CopyFileExW(wide(source), wide(name), &CopyProgress::routine, &copyProgress,
                           copyProgress.cancel(), flags) != 0;
    });
    const DWORD error = GetLastError();
    copyProgress.rethrow();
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
        copyProgress.finish();
    copyProgress.rethrow();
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

} // namespace win32

using namespace win32;

FileResult copyFile(const std::u16string& source, const std::u16string& destination,
                    bool failIfExists, const Progress& progress, std::stop_token stop) {
    DWORD attributes = 0;
    if (const FileResult looked = lookAtSource(source, destination, attributes); !looked)
        return looked;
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
    PendingFile copy(destination);
    if (const FileResult copied = copyToPendingFile(source, held, copy, progress, stop); !copied)
        return copied;
    if (!moveIntoPlace(copy.path(), destination, true, aScanOfTheDatabase))
        return failed();
    copy.keep();
    return {};
}

} // namespace platform
