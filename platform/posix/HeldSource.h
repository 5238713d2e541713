#pragma once

// A source held while it is moved or copied: opened for reading, and locked against the
// suite's programs, which take locks on the database while they use it.

#include <sys/stat.h>

#include <string>

namespace platform::posix {

// Opens a regular file for reading without blocking on a FIFO or a device; -1 with errno
// where it cannot, EINVAL for what is no regular file.
int openRegularFile(const std::string& path, struct stat& st);

// The suite's other programs hold the database with a lock while they use it, as Windows
// would refuse to move a file open in another program: false where another process holds one.
// Otherwise the file is held with locks of our own until fd is closed, so that no program that
// takes one writes it while it is moved or copied.
bool holdAgainstOthers(int fd);

} // namespace platform::posix
