#pragma once

// Why a file function failed, as the tool tells it, from the system's error.

#include "platform/Platform.h"

#include <windows.h>

namespace platform::win32 {

// Why a file function failed, from the system's error.
inline FileFailure failureOf(DWORD error) {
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

inline FileResult failed(DWORD error = GetLastError()) {
    return {failureOf(error)};
}

} // namespace platform::win32
