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

// A copy starts the disk's writeback after every step of this many bytes, so that the disk
// writes one step while the next is read. With the source in the page cache, 64 MiB steps
// took about 0.65-0.8 of the time of a copy written out only by its fsync; 16 MiB did no
// better and 128 MiB or more gave part of the gain back.
inline constexpr std::size_t copyStep = std::size_t{64} << 20;

// A copy moves its bytes in pieces of this many bytes, and tells its caller how far it has
// come after each. With the source on the disk, 8 MiB pieces took the same time and 16 MiB
// ones longer.
inline constexpr std::size_t copyPiece = std::size_t{4} << 20;
static_assert(copyStep % copyPiece == 0);

// How far the disk's writeback may fall behind the copy before the copy waits for it, a step
// at a time: at most this and the step being written are not yet on the disk, and the final
// fsync has no more than that to write (under 320 MiB, about three seconds on a disk that
// writes 100 MB/s, told piece by piece). Against a lag of two steps, in two series of 15 and
// 21 runs at 1 GiB, four took about 5% less time with the source in the page cache and about
// 5% more with it on the disk, where the copy keeps a wide lead over cp and sync either way.
inline constexpr std::size_t writebackLag = 4 * copyStep;

// How far ahead of the copy the source is read, so that the disk goes on reading while the
// copy waits for its writes. With the source on the disk, reading ahead and letting both
// files' pages go once on the disk took a 4 GiB copy from about 9.7 s to 5.4 s, and a 1 GiB
// one from about 2.3 s to 1.3 s (medians of nine runs, on a disk that reads and writes about
// 1 GB/s). Its time in the kernel fell from about 8 s to 3 s at 4 GiB: it finds its pages
// among those it has just let go rather than taking fresh ones, which are dear on a virtual
// machine that hands freed memory back to its host. With the source in the page cache the
// copy took as long as before at 1 GiB, and half as long at 4 GiB. Read ahead by the copy
// itself, 32 to 512 MiB took the same time; read ahead by a thread of its own, 64 MiB took
// the same again, 128 MiB about 7% less and 256 MiB about 10% less.
inline constexpr std::size_t copyReadAhead = 4 * copyStep;

// Spells a Windows-style name as a POSIX path: "\" and "/" both separate components,
// and a component missing under its exact name takes the first entry of its folder (in
// byte order) that matches it without regard to case. A component that matches nothing
// keeps its spelling, so that a new file is created under the name asked for. Nothing
// for names that cannot exist here: those of another machine's files (namesAnotherMachine),
// and those that Windows would refuse: empty, holding a NUL, a control character, one of
// <>"|?* or an unpaired surrogate. The tool's own folder is taken as it stands.
std::optional<std::string> resolvePath(std::u16string_view path);

// A name that starts with a drive letter or a server's name: a file of a Windows machine,
// which is not here.
bool namesAnotherMachine(std::u16string_view path);

// Replaces the file at path (already resolved) with content, the pieces one after the
// other, atomically: a crash leaves either the old file or the new one. The new file takes
// mode, and keeps the owner of the file it replaces where the process may set it. On
// failure nothing is left behind.
bool replaceFile(const std::string& path, std::span<const std::string_view> content, mode_t mode);

} // namespace platform::posix
