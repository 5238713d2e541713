#pragma once

// How the tool names its files and derives the new database path from the old one.
// The text rules are pure: every input, the empty text included, has a defined result.

#include <string>
#include <string_view>

// The substring rule behind every cut: a 1-based index below 1 counts as the start (and
// does not shorten the count), one past the end as the end; a negative count takes nothing.
std::u16string Copy(std::u16string_view text, long long index, long long count);

// Capitalises a to z only; accented letters keep their case, so the length never changes.
std::u16string UpperCase(std::u16string_view text);

// The folder part of a path: everything up to and including its last delimiter.
std::u16string ExtractFilePath(std::u16string_view path, std::u16string_view delimiters);

// The relative names are appended as they stand: Windows takes both separators.
std::u16string JoinPath(std::u16string_view baseFolder, std::u16string_view relativeName);

std::u16string DatabaseExtension(std::u16string_view databasePath);
bool HasGdbExtension(std::u16string_view databasePath);
// The path with its last three characters replaced by FDB, in capitals; where it names the
// database through its server and the path there is a POSIX one ("host:/dados/banco.gdb"), the
// rest keeps its case.
std::u16string NewDatabasePath(std::u16string_view databasePath);

// The file that a database path names on this machine. The settings of a suite spread over a
// server and its terminals name the database as its server is reached: "host:path",
// "host/port:path", "[IPv6]:path", "[IPv6]/port:path", "inet://host[:port]/path" (inet4, inet6),
// the older named pipe "\\host\C:\path", and "xnet://path" for this machine. For these it is
// the path after the host, whatever the host is: a server may be named by any of its names, of
// letters of any script, digits and "-_.". A single letter before the first colon is a drive,
// never a host; every other text, a share's name and a relative name included, names its file
// as it stands. Case does not matter in the
// prefixes, so a path and its NewDatabasePath name files alike.
std::u16string LocalDatabaseFile(std::u16string_view databasePath);
