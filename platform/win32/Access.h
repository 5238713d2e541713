#pragma once

// Who may open a file, and how it stands: its attributes and its access list.

#include <string>
#include <windows.h>

namespace platform::win32 {

// The attributes of those given that a program may set.
DWORD settableAttributes(DWORD attributes);

// Gives the open file attributes, leaving its times as they are.
bool setAttributes(HANDLE file, DWORD attributes);

// Whether the volume that holds path keeps access lists at all; FAT keeps none.
bool keepsSecurity(const std::u16string& path);

// Gives file "to" the access list of file "from", protected from inheritance or not as it is
// there, and its owner where the system lets this user give a file away. The settings hold the
// database's user and often its password, and the database server's account may have been let
// into the database alone: a file whose access was narrowed or widened must not come out with
// only what its folder hands down. The access list of a file that this process holds open is
// read through opened, which lets no other program in.
bool copyAccess(const std::u16string& from, const std::u16string& to, HANDLE opened = nullptr);

// Whether the file may be written and replaced: not a folder, not read-only, and open to
// writing and to removal by this user. A rename over it would ask only the second, and the
// profile API in place would ask only the first; the tool asks both before it creates
// anything. Another program that holds the file open without sharing its removal (a
// scanner) refuses the sharing, not the access: the rename is tried again for that.
bool writableInPlace(const std::u16string& fileName, DWORD attributes);

} // namespace platform::win32
