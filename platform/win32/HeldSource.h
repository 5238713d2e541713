#pragma once

#include "platform/Platform.h"
#include "platform/win32/Handles.h"

#include <string>
#include <windows.h>

namespace platform::win32 {

// Looks at what a move or a copy takes from, which must be a file under a name the system
// takes, its attributes into attributes: a folder at the database's name stays put.
FileResult lookAtSource(const std::u16string& source, const std::u16string& destination,
                        DWORD& attributes);

// Opens a file that a copy is to read by name: for reading, sharing only reading and its
// removal, so that a program that has it open for writing refuses it, and none can write it
// while the handle stays. It asks only to read, which the copy's own open has to let in as it
// lets in any reader. Its size and attributes are the file's, a link's target's for a link.
struct HeldSource {
    ScopedHandle handle;
    BY_HANDLE_FILE_INFORMATION information{};

    explicit HeldSource(const std::u16string& path);
    explicit operator bool() const { return static_cast<bool>(handle); }
    ULONGLONG size() const {
        return ULARGE_INTEGER{{information.nFileSizeLow, information.nFileSizeHigh}}.QuadPart;
    }
};

} // namespace platform::win32
