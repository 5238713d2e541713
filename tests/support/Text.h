#pragma once

// The encodings the tests write and compare text in.

#include <string>
#include <string_view>
#include <vector>

// UTF-8, for messages and for the lines the recorder logs; an unpaired surrogate shows as
// a mark of its own.
std::string utf8(std::u16string_view text);

// Latin-1 text as Windows-1252 bytes, the code page of the suite's settings files.
std::string ansi(std::u16string_view text);

// Text as UTF-16 bytes after their mark, code unit by code unit: unpaired surrogates are
// written as they stand.
std::string utf16le(std::u16string_view text);
std::string utf16be(std::u16string_view text);

// The lines that a program printed, each without its LF; an unfinished last line is left
// out.
std::vector<std::string> linesOf(std::string_view text);
