#pragma once

// The owners of what the POSIX system hands out and wants back.

#include "platform/Scoped.h"

#include <dirent.h>
#include <unistd.h>

namespace platform::posix {

// A file descriptor, given back by close; -1 holds nothing. The backend holds every
// descriptor in a FileDescriptor.
struct Descriptor {
    using Type = int;
    static int invalid() noexcept { return -1; }
    static bool valid(int fd) noexcept { return fd >= 0; }
    static void close(int fd) noexcept { ::close(fd); }
};
using FileDescriptor = Scoped<Descriptor>;

// A folder's listing from opendir or fdopendir, given back by closedir (which closes the
// descriptor under it too).
struct Listing {
    using Type = DIR*;
    static DIR* invalid() noexcept { return nullptr; }
    static bool valid(DIR* dir) noexcept { return dir != nullptr; }
    static void close(DIR* dir) noexcept { ::closedir(dir); }
};
using FolderListing = Scoped<Listing>;

} // namespace platform::posix
