#pragma once

// The database's copy: the system's own (CopyFileExW), into a pending file beside its new
// name.

#include "platform/Platform.h"
#include "platform/win32/HeldSource.h"
#include "platform/win32/PendingFile.h"

#include <stop_token>
#include <string>

namespace platform::win32 {

// Copies the source held to a new temporary made by copy, as CopyFileW copies: the bytes and
// the other streams, the attributes and times, compression, sparseness and encryption; then
// gives it the source's access list and owner. The temporary is on the disk, whole, when this
// succeeds. A stop cancels the system's copy.
FileResult copyToPendingFile(const std::u16string& source, const HeldSource& held,
                             PendingFile& copy, const Progress& progress,
                             const std::stop_token& stop);

} // namespace platform::win32
