#pragma once

// The database's copy: a loop of our own, into a pending file beside its new name, that keeps
// pace with the disk. How each figure below was chosen, and the command that measures it
// again, are in bench/README.md.

#include "platform/Platform.h"

#include <cstddef>
#include <stop_token>
#include <string>
#include <sys/stat.h>

namespace platform::posix {

// The disk's writeback is started after every step of this many bytes, so that the disk writes
// one step while the next is read.
inline constexpr std::size_t copyStep = std::size_t{64} << 20;

// The bytes are moved in pieces of this many, and the progress told after each.
inline constexpr std::size_t copyPiece = std::size_t{4} << 20;
static_assert(copyStep % copyPiece == 0);

// How far the disk's writeback may fall behind the copy before the copy waits for it: the
// final fsync has no more than this and one step left to write.
inline constexpr std::size_t writebackLag = 4 * copyStep;

// How far ahead of the copy the source is read, so that the disk goes on reading while the
// copy waits for its writes.
inline constexpr std::size_t copyReadAhead = 4 * copyStep;

// Copies a file to destination, replacing what stands there when asked to.
FileResult copyResolved(const std::string& source, const std::string& destination, bool replace,
                        const Progress& progress, const std::stop_token& stop);

// Copies the regular file open as in, which holds sourceInfo, to destination.
FileResult copyOpen(int in, const struct stat& sourceInfo, const std::string& destination,
                    bool replace, const Progress& progress, const std::stop_token& stop);

} // namespace platform::posix
