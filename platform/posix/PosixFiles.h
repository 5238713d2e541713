#pragma once

// Pieces of the POSIX backend that its names, its file functions and its profile files
// share.

#include "platform/Scoped.h"

#include <cstddef>
#include <dirent.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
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

// A copy starts the disk's writeback after every step of this many bytes. With the source
// in the page cache, as the database is right after the run has moved it, 64 MiB steps
// took about 0.65-0.8 of the time of a copy written out only by its fsync; 16 MiB did no
// better and 128 MiB or more gave part of the gain back. With the source still to be read
// from the disk, reads and writes share it and no step size gained.
inline constexpr std::size_t copyStep = std::size_t{64} << 20;

// A copy moves its bytes, and waits for the disk, in pieces of this many bytes, and tells
// its caller how far it has come after each: a piece takes some 40 ms on a disk that writes
// 100 MB/s, so a caller that keeps a window answering is never held for long.
inline constexpr std::size_t copyPiece = std::size_t{4} << 20;
static_assert(copyStep % copyPiece == 0);

// How far the disk's writeback may fall behind the copy before the copy waits for it, a piece
// at a time: far enough that a disk that keeps up never holds the copy (waiting a step behind
// cost about 5% of its time), near enough that the last flush has little left to write.
inline constexpr std::size_t writebackLag = 4 * copyStep;

// Spells a Windows-style name as a POSIX path: "\" and "/" both separate components,
// and a component missing under its exact name takes the first entry of its folder (in
// byte order) that matches it without regard to case. A component that matches nothing
// keeps its spelling, so that a new file is created under the name asked for. Nothing
// for names that cannot exist here: empty, holding a NUL or an unpaired surrogate, or
// starting with a drive letter or a server name.
std::optional<std::string> resolvePath(std::u16string_view path);

// Replaces the file at path (already resolved) with content, the pieces one after the
// other, atomically: a crash leaves either the old file or the new one. The new file takes
// mode, and keeps the owner of the file it replaces where the process may set it. On
// failure nothing is left behind.
bool replaceFile(const std::string& path, std::span<const std::string_view> content, mode_t mode);

} // namespace platform::posix
