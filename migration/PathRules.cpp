#include "migration/PathRules.h"

#include <array>

std::u16string Copy(std::u16string_view text, long long index, long long count) {
    const auto length = static_cast<long long>(text.size());
    long long start = index < 1 ? 0 : index - 1;
    if (start > length)
        start = length;
    long long taken = count < 0 ? 0 : count;
    if (taken > length - start)
        taken = length - start;
    return std::u16string(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(taken)));
}

std::u16string UpperCase(std::u16string_view text) {
    std::u16string result(text);
    for (auto& unit : result)
        if (unit >= u'a' && unit <= u'z')
            unit -= 32;
    return result;
}

std::u16string ExtractFilePath(std::u16string_view path, std::u16string_view delimiters) {
    const auto last = path.find_last_of(delimiters);
    return last == std::u16string_view::npos ? std::u16string()
                                             : std::u16string(path.substr(0, last + 1));
}

std::u16string JoinPath(std::u16string_view baseFolder, std::u16string_view relativeName) {
    std::u16string result(baseFolder);
    result += relativeName;
    return result;
}

std::u16string DatabaseExtension(std::u16string_view databasePath) {
    return Copy(databasePath, static_cast<long long>(databasePath.size()) - 2, 3);
}

bool HasGdbExtension(std::u16string_view databasePath) {
    return UpperCase(DatabaseExtension(databasePath)) == u"GDB";
}

namespace {

bool isAsciiLetter(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

// A letter or a digit of any script, as far as a computer's name goes: Windows lets a machine be
// named "CAIXA-JOÃO". Outside ASCII, every unit but the blanks, controls, signs and punctuation
// of Latin-1 and the general punctuation counts; a character past the first plane comes as two
// surrogates, each of which counts.
bool isLetterOrDigit(char16_t unit) {
    if (unit < 0x80)
        return isAsciiLetter(unit) || (unit >= u'0' && unit <= u'9');
    if (unit < 0xC0)
        return unit == 0xAA || unit == 0xB5 || unit == 0xBA;
    return unit != 0xD7 && unit != 0xF7 && !(unit >= 0x2000 && unit <= 0x206F) &&
           !(unit >= 0x3000 && unit <= 0x3003) && unit != 0xFEFF && unit < 0xFFF0;
}

// Whether text is made of letters, digits and the others given, and holds a letter or a digit.
bool madeOf(std::u16string_view text, std::u16string_view others) {
    bool letterOrDigit = false;
    for (const char16_t unit : text) {
        if (isLetterOrDigit(unit))
            letterOrDigit = true;
        else if (others.find(unit) == std::u16string_view::npos)
            return false;
    }
    return letterOrDigit;
}

// A host's name or address. A single character before a colon is a drive, so a name has two
// at least.
bool isHostName(std::u16string_view text) {
    return text.size() >= 2 && madeOf(text, u".-_");
}

// A port: a number, or the name of a service.
bool isPort(std::u16string_view text) {
    return madeOf(text, u"-_");
}

// The inside of "[...]": an IPv6 address, with a zone where it has one.
bool isBracketedAddress(std::u16string_view text) {
    return madeOf(text, u":.%-_");
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && UpperCase(text.substr(0, prefix.size())) == prefix;
}

// The length of the host at the start of text, "[address]" or a name, optionally followed by
// a separator and a port; 0 when text does not start with one.
std::size_t hostLength(std::u16string_view text, char16_t portSeparator,
                       std::u16string_view portEnds) {
    std::size_t end = 0;
    if (text.starts_with(u'[')) {
        const std::size_t close = text.find(u']');
        if (close == std::u16string_view::npos || !isBracketedAddress(text.substr(1, close - 1)))
            return 0;
        end = close + 1;
    } else {
        end = std::min(
            text.find_first_of(std::u16string(1, portSeparator) + std::u16string(portEnds)),
            text.size());
        if (!isHostName(text.substr(0, end)))
            return 0;
    }
    if (end < text.size() && text[end] == portSeparator) {
        const std::size_t portEnd = std::min(text.find_first_of(portEnds, end + 1), text.size());
        if (!isPort(text.substr(end + 1, portEnd - end - 1)))
            return 0;
        end = portEnd;
    }
    return end;
}

// How many units of a database path name its host, separators included, in the forms of the
// database server's own connection strings: the path on the host follows them. 0 where the
// path names no host.
std::size_t hostPrefixLength(std::u16string_view path) {
    if (startsWithIgnoringCase(path, u"XNET://"))
        return 7;
    for (const std::u16string_view scheme : {u"INET://", u"INET4://", u"INET6://"}) {
        if (!startsWithIgnoringCase(path, scheme))
            continue;
        const std::u16string_view rest = path.substr(scheme.size());
        const std::size_t host = hostLength(rest, u':', u"/");
        return host > 0 && host < rest.size() && rest[host] == u'/' ? scheme.size() + host + 1 : 0;
    }
    // "\\host\C:\path": a share's name never holds a colon, so this is no share. Nor are
    // "\\?\" and "\\.\", the system's own prefixes, hosts.
    if (path.starts_with(u"\\\\")) {
        const std::size_t hostEnd = path.find(u'\\', 2);
        if (hostEnd == std::u16string_view::npos || !isHostName(path.substr(2, hostEnd - 2)))
            return 0;
        const std::u16string_view rest = path.substr(hostEnd + 1);
        return rest.substr(0, rest.find(u'\\')).find(u':') != std::u16string_view::npos
                   ? hostEnd + 1
                   : 0;
    }
    const std::size_t host = hostLength(path, u'/', u":");
    return host > 0 && host < path.size() && path[host] == u':' ? host + 1 : 0;
}

} // namespace

std::u16string NewDatabasePath(std::u16string_view databasePath) {
    const std::u16string kept =
        Copy(databasePath, 1, static_cast<long long>(databasePath.size()) - 3);
    // A database server on a POSIX system takes its names as they stand: in capitals, its path
    // would name a file that is not there. Windows takes names in any case, and the suite has
    // always had them in capitals.
    const std::size_t host = hostPrefixLength(databasePath);
    if (host > 0 && host < databasePath.size() && databasePath[host] == u'/')
        return kept + u"FDB";
    return UpperCase(kept + u"fdb");
}

std::u16string LocalDatabaseFile(std::u16string_view databasePath) {
    return std::u16string(databasePath.substr(hostPrefixLength(databasePath)));
}
