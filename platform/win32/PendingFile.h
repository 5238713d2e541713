#pragma once

// A file written beside the one it is to become, flushed, and put in place in one rename, so
// that a power cut leaves the old file or the new one, never a torn one: the database's copy
// and every settings write go this way. A run that was stopped leaves only such files beside
// their final names, known by their names, and the next run removes them.

#include "platform/PendingFileNames.h"
#include "platform/win32/Names.h"
#include "platform/win32/Retry.h"

#include <chrono>
#include <functional>
#include <string>
#include <windows.h>

namespace platform::win32 {

// Removes a file of the tool's own, whatever its attributes say, once a scanner lets it go.
bool removeFile(const std::u16string& path);

// What a run that was stopped left beside path: the tool's own pending files, nothing else.
void removeLeftoversBeside(const std::u16string& path);

// A file beside the one it is to replace, under a name of the tool's own, removed again
// unless it took that file's name. CopyFileW and the profile API write in place and flush
// nothing, so a power cut would leave the file torn; this way it is written whole and
// flushed before it appears.
class PendingFile {
public:
    explicit PendingFile(const std::u16string& finalPath) : folder_(folderPart(finalPath)) {
        removeLeftoversBeside(finalPath);
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (!path_.empty())
            removeFile(path_);
    }

    // make(name) creates the file under name, and fails with ERROR_FILE_EXISTS when the
    // name is taken.
    template <class Make> bool create(Make make) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string random = pending::randomName();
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

// Writes what the system holds of the file, which has the attributes given, to the disk. A
// virus scanner may have opened the file by now, as it does with every file just written; it
// shares everything. The flush needs a handle that may write, which a read-only file refuses:
// such a file loses the attribute for the moment and has it back, through the same handle,
// before the flush, which then writes the file to the disk as it is to stand. whileOpen, where
// given, runs once the handle is open, before the attributes are given.
bool flushFile(const std::u16string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL,
               const std::function<bool()>& whileOpen = {});

// Puts a file of ours in place in one rename, replacing what stands there when asked to, and
// returns only once the rename is on the disk.
bool moveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace = true,
                   std::chrono::milliseconds patience = aMoment);

} // namespace platform::win32
