#pragma once

// Why a file function failed, as the tool tells it, from errno.

#include "platform/Platform.h"

#include <cerrno>

namespace platform::posix {

// Why a call failed, from its errno.
inline FileFailure failureOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return FileFailure::noRoom;
    case EEXIST:
        return FileFailure::exists;
    default:
        return FileFailure::other;
    }
}

// The same for an open or a look-up of the source: nothing there is absent.
inline FileFailure openFailure(int error) {
    return error == ENOENT || error == ENOTDIR ? FileFailure::absent : failureOf(error);
}

} // namespace platform::posix
