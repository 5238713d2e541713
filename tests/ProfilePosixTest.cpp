/*
 * Checks the INI file layer on POSIX against malformed content, huge files, special file kinds,
 * links, Windows-style names and the buffer copy of getProfileString. Each test builds files in
 * its own TempFolder, reads a key through TIniFile, writes it back, and then compares the exact
 * bytes on disk and the folder's listing. readKey and writeKey each build a fresh TIniFile from
 * the file name, so every step starts from the file as it lies on disk.
 */
#include "TempFolder.h"
#include "Text.h"
#include "migration/IniFiles.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads key from section S; "default" comes back when the key is not found.
std::u16string readKey(const std::u16string& file, const std::u16string& key) {
    TIniFile ini(file);
    return ini.ReadString(u"S", key, u"default");
}

// Writes key in section S; false when the write raised.
bool writeKey(const std::u16string& file, const std::u16string& key, const std::u16string& value) {
    TIniFile ini(file);
    try {
        ini.WriteString(u"S", key, value);
        return true;
    } catch (const EIniFileException&) {
        return false;
    }
}

// One row per case: content is written raw, then key is read and then written with value.
struct BadContent {
    const char* what;
    std::string content;
    std::u16string key;               // read, then written, in section S
    std::u16string reads;             // "default" when the key is not found
    std::u16string value;             // written
    // Holds the exact bytes expected after the write; when empty, writeKey must return false and
    // the file must still hold content byte for byte.
    std::optional<std::string> after; // nothing: the write fails and changes nothing
};

TEST(ProfileBadContent, ReadsGiveTheValueOrTheDefaultAndWritesKeepEveryOtherByte) {
    // 1 << 20 is 1048576 'a's after "X=", a line of 1048578 bytes; the "1 MB value" case expects
    // its read to give only the first 2047 units.
    const std::string megabyteLine = "X=" + std::string(1 << 20, 'a');
    const BadContent cases[] = {
        {"empty file", "", u"K", u"default", u"novo", "[S]\r\nK=novo\r\n"},
        // Appended, not added: with the precompiled headers GCC 12 takes the sum for an
        // overflow.
        {"NUL bytes only", std::string(4, '\0'), u"K", u"default", u"novo",
         std::string(4, '\0').append("\r\n[S]\r\nK=novo")},
        {"NUL inside a value", std::string("[S]\r\nK=a\0b\r\n", 12), u"K",
         std::u16string(u"a\0b", 3), u"novo", "[S]\r\nK=novo\r\n"},
        {"binary garbage around the section",
         "\xFF\xD8\xFF\xE0\x10JFIF\x01\r\n[S]\r\nK=v\x80\r\n\x1A\x9D", u"K", u"v€", u"novo",
         "\xFF\xD8\xFF\xE0\x10JFIF\x01\r\n[S]\r\nK=novo\r\n\x1A\x9D"},
        {"lone CR line breaks", "[S]\rK=velho\rL=x", u"K", u"velho", u"novo", "[S]\rK=novo\rL=x"},
        {"lone CR, new key", "[S]\rK=velho\rL=x", u"M", u"default", u"novo",
         "[S]\rK=velho\rL=x\rM=novo"},
        {"mixed line breaks, new key", "[S]\rK=v\n\n;end", u"M", u"default", u"novo",
         "[S]\rK=v\nM=novo\n\n;end"},
        {"a 1 MB line", "[S]\r\n" + megabyteLine + "\r\nK=velho\r\n", u"K", u"velho", u"novo",
         "[S]\r\n" + megabyteLine + "\r\nK=novo\r\n"},
        {"a 1 MB value", "[S]\r\n" + megabyteLine + "\r\n", u"X", std::u16string(2047, u'a'), u"b",
         "[S]\r\nX=b\r\n"},
        {"invalid UTF-8 reads as Windows-1252", "[S]\r\nK=\xC3\x28\r\n", u"K", u"Ã(", u"novo",
         "[S]\r\nK=novo\r\n"},
        {"invalid UTF-8 after a mark", "\xEF\xBB\xBF[S]\r\nK=\xFF\xFE\r\nL=\xC3\xA9\r\n", u"K",
         u"\uFFFD\uFFFD", u"ção", "\xEF\xBB\xBF[S]\r\nK=\xC3\xA7\xC3\xA3o\r\nL=\xC3\xA9\r\n"},
        {"UTF-16 of odd length", utf16le(u"[S]\r\nK=v\r\n") + "A", u"M", u"default", u"novo",
         utf16le(u"[S]\r\nK=v\r\nM=novo\r\n") + "A"},
        {"UTF-16 with an unpaired surrogate", utf16le(u"[S]\r\nK=\xD800x\r\n"), u"K", u"\xD800x",
         u"Ω\xDC00", utf16le(u"[S]\r\nK=Ω\xDC00\r\n")},
        {"UTF-16 big-endian", utf16be(u"[S]\r\nK=v\r\n"), u"K", u"v", u"ção",
         utf16be(u"[S]\r\nK=ção\r\n")},
        {"a mark and nothing else", "\xFF\xFE", u"K", u"default", u"novo",
         utf16le(u"[S]\r\nK=novo\r\n")},
        {"Windows-1252 that the write would turn into valid UTF-8",
         "[S]\r\nA=\xE3\r\nK=\xC3\xA3\r\n", u"A", u"ã", u"x", std::nullopt},
        {"a line break in the value", "[S]\r\nK=v\r\n", u"K", u"v", u"x\r\n[T]\r\nY=1",
         std::nullopt},
        {"a character Windows-1252 lacks", "[S]\r\nK=v\r\n", u"K", u"v", u"日本", std::nullopt},
        {"a key that would read as a comment", "[S]\r\nK=v\r\n", u";K", u"default", u"x",
         std::nullopt},
        {"a key with an equals sign", "[S]\r\nK=v\r\n", u"K=1", u"default", u"x", std::nullopt},
    };
    // Each case gets a new folder, so the listing check can show that the write left no extra file
    // beside x.ini.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        writeBytes(tmp / "x.ini", c.content);
        EXPECT_EQ(readKey(tmp.name(u"x.ini"), c.key), c.reads);
        // has_value turns "bytes expected" into "write expected to succeed".
        EXPECT_EQ(writeKey(tmp.name(u"x.ini"), c.key, c.value), c.after.has_value());
        // value_or makes a failed write compare against the untouched original content.
        EXPECT_EQ(readBytes(tmp / "x.ini"), c.after.value_or(c.content));
        EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"x.ini"});
    }
}

TEST(ProfileBadContent, HundredMegabyteFile) {
    TempFolder tmp;
    const fs::path file = tmp / "big.ini";
    writeBytes(file, "[S]\r\nfiller=");
    // resize_file pads with zero bytes up to 104857600 bytes, so the filler value is mostly NULs,
    // and K is appended after it.
    fs::resize_file(file, 100 << 20);
    {
        std::FILE* out = std::fopen(file.c_str(), "ab");
        ASSERT_NE(out, nullptr);
        std::fputs("\r\nK=velho\r\n", out);
        std::fclose(out);
    }
    const auto size = fs::file_size(file);
    EXPECT_EQ(readKey(tmp.name(u"big.ini"), u"K"), u"velho");
    EXPECT_TRUE(writeKey(tmp.name(u"big.ini"), u"K", u"novo"));
    // "velho" has 5 units and "novo" has 4, so an exact rewrite shrinks the file by one byte; any
    // other size means other bytes changed.
    EXPECT_EQ(fs::file_size(file), size - 1);
    EXPECT_EQ(readKey(tmp.name(u"big.ini"), u"K"), u"novo");
}

TEST(ProfileFileKinds, WhatIsNotARegularFileReadsAsMissingAndIsNeverWritten) {
    TempFolder tmp;
    // Four names that are not regular files: a link to a target that never exists, a link to
    // /dev/zero, a FIFO with no writer and a directory.
    fs::create_symlink(tmp / "gone.ini", tmp / "dangling.ini");
    fs::create_symlink("/dev/zero", tmp / "zero.ini");
    ASSERT_EQ(::mkfifo((tmp / "fifo.ini").c_str(), 0644), 0);
    fs::create_directory(tmp / "folder.ini");
    // Listing taken before, so the later compare shows nothing was created beside or through any
    // of these names.
    const auto before = entries(tmp.path());
    for (const char16_t* name : {u"dangling.ini", u"zero.ini", u"fifo.ini", u"folder.ini"}) {
        SCOPED_TRACE(utf8(name));
        EXPECT_EQ(readKey(tmp.name(name), u"K"), u"default");
        EXPECT_FALSE(writeKey(tmp.name(name), u"K", u"v"));
    }
    EXPECT_EQ(entries(tmp.path()), before);
    EXPECT_TRUE(fs::is_symlink(tmp / "dangling.ini"));
    // Writing through the dangling link must not create its target.
    EXPECT_FALSE(fs::exists(tmp / "gone.ini"));
    EXPECT_TRUE(fs::is_fifo(tmp / "fifo.ini"));
}

TEST(ProfileFileKinds, ALinkStaysALinkAndItsTargetIsRewritten) {
    TempFolder tmp;
    writeBytes(tmp / "real" / "x.ini", "[S]\r\nK=v\r\n");
    fs::create_symlink(tmp / "real" / "x.ini", tmp / "link.ini");
    EXPECT_TRUE(writeKey(tmp.name(u"link.ini"), u"K", u"novo"));
    EXPECT_TRUE(fs::is_symlink(tmp / "link.ini"));
    EXPECT_EQ(readBytes(tmp / "real" / "x.ini"), "[S]\r\nK=novo\r\n");
    EXPECT_EQ(entries(tmp / "real"), std::vector<std::string>{"x.ini"});
}

TEST(ProfileFileKinds, NamesResolveAsOnWindowsAndPermissionsStay) {
    TempFolder tmp;
    writeBytes(tmp / "Talbrix" / "Quorvane.ini", "[S]\r\nK=v\r\n");
    fs::permissions(tmp / "Talbrix" / "Quorvane.ini", fs::perms(0640));
    // The name differs in case and uses a backslash, yet must resolve to the existing
    // Talbrix/Quorvane.ini; the listing check shows no second file in the typed case.
    EXPECT_TRUE(writeKey(tmp.name(u"TALBRIX\\quorvane.INI"), u"K", u"novo"));
    EXPECT_EQ(entries(tmp / "Talbrix"), std::vector<std::string>{"Quorvane.ini"});
    EXPECT_EQ(readBytes(tmp / "Talbrix" / "Quorvane.ini"), "[S]\r\nK=novo\r\n");
    // A rewrite must keep the file's 0640 mode.
    EXPECT_EQ(fs::status(tmp / "Talbrix" / "Quorvane.ini").permissions(), fs::perms(0640));

    // umask 027 clears group write and every bit for others: 0666 & ~027 gives 0640 for the new
    // file. The old mask is restored at once, before any assertion can leave the test.
    const mode_t previous = ::umask(027);
    const bool created = writeKey(tmp.name(u"talbrix/Novo.ini"), u"K", u"v");
    ::umask(previous);
    EXPECT_TRUE(created);
    EXPECT_EQ(fs::status(tmp / "Talbrix" / "Novo.ini").permissions(), fs::perms(0640));
}

TEST(ProfileBuffer, CopiesAtMostSizeLessOneUnitsAndTerminates) {
    TempFolder tmp;
    writeBytes(tmp / "x.ini", "[S]\r\nK=velho\r\n");
    // 0 writes nothing, 1 only the terminator, 4 a cut "vel", 6 exactly "velho" plus its
    // terminator, and 7 more room than needed.
    for (const std::size_t size : {0, 1, 4, 6, 7}) {
        char16_t buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const std::size_t count =
            platform::getProfileString(u"S", u"K", u"", buffer, size, tmp.name(u"x.ini"));
        // Example: size 4 gives min(3, 5) = 3, so "vel" and a NUL at buffer[3]; size 0 gives 0 and
        // leaves buffer[0] as '#'.
        const std::size_t expected = size == 0 ? 0 : std::min<std::size_t>(size - 1, 5);
        EXPECT_EQ(count, expected) << "size " << size;
        EXPECT_EQ(std::u16string(buffer, count), std::u16string(u"velho").substr(0, expected));
        EXPECT_EQ(buffer[count], size == 0 ? u'#' : u'\0') << "size " << size;
        // Index size (at most 7) is the unit just past the allowed space and must still hold '#'.
        EXPECT_EQ(buffer[size == 0 ? 0 : size], u'#') << "nothing written past the buffer";
    }
}

} // namespace
