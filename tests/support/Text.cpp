/*
 * Turns the tests' UTF-16 text into the bytes that files and logs hold: UTF-8 through the platform
 * library, Latin-1 one byte per unit, and UTF-16 after a byte-order mark in either order; linesOf
 * splits what a program printed.
 */
#include "Text.h"

#include "platform/Unicode.h"

#include <stdexcept>

namespace {

std::string utf16(std::u16string_view text, bool bigEndian) {
    // u"A" gives FF FE 41 00 little-endian and FE FF 00 41 big-endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

} // namespace

std::string utf8(std::u16string_view text) {
    // An empty result from the conversion becomes the fixed mark.
    return platform::utf16ToUtf8(text).value_or("<unpaired surrogate>");
}

std::string ansi(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        // Any unit above 0xFF throws, so none is cut down to a byte.
        if (unit > 0xFF)
            throw std::invalid_argument("not a Latin-1 text");
        bytes += static_cast<char>(unit);
    }
    return bytes;
}

std::string utf16le(std::u16string_view text) {
    return utf16(text, false);
}

std::string utf16be(std::u16string_view text) {
    return utf16(text, true);
}

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    // Each LF ends a line and text after the last one is dropped: "a\nb" gives {"a"}. A CR stays
    // in its line.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != text.npos; start = end + 1)
        lines.emplace_back(text.substr(start, end - start));
    return lines;
}
