#pragma once

// Names as the Win32 functions take them.

#include <optional>
#include <string>
#include <windows.h>

namespace platform::win32 {

// The API reads names up to their first NUL; a name holding one would name another file.
bool holdsNul(const std::u16string& text);

// The folder part of a name, delimiter included: a name may use either separator, or be
// relative to a drive's current folder.
std::u16string folderPart(const std::u16string& path);

// The entry of its folder that a name stands for, as a search of the folder finds it.
std::optional<WIN32_FIND_DATAW> folderEntry(const std::u16string& path);

// The name under which an existing file stands in its folder: Windows matches names without
// regard to case, and a rename onto the name as the tool spells it would change the name's
// case, or, where the folder is shared with a system that tells case apart, make it another
// file.
std::u16string nameAsItStands(const std::u16string& fileName);

} // namespace platform::win32
