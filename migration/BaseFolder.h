#pragma once

// Where the tool finds the installation: the folder that holds its own executable. Unlike
// the path rules, these ask the system.

#include <string>
#include <string_view>

// The full path of the running executable; empty when it cannot be had whole.
std::u16string GetExeName();

// The characters that end a folder in a path of this system: backslash and colon on
// Windows, slash on POSIX.
std::u16string_view PathDelimiters();

// The folder of the running executable, ending with its delimiter; empty without one.
std::u16string BaseFolder();
