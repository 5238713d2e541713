/*
 * Tests the database path rules: reading and replacing the last three characters as an extension,
 * when a path is upper-cased, finding the file a server connection string names on this machine, a
 * substring helper with 1-based indexes, folder extraction by delimiter set, joining, and locating
 * the executable's folder.
 */
#include "migration/PathRules.h"
#include "Text.h"
#include "migration/BaseFolder.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace {

// One case holds the input, the DatabaseExtension expected for it, whether HasGdbExtension accepts
// it, and the expected NewDatabasePath.
struct DatabasePathCase {
    std::u16string path;
    std::u16string extension;
    bool passes;
    std::u16string newPath;
};

TEST(PathRules, DatabasePathRules) {
    // The extension is always the last three code units, with or without a dot: "C:\Dados\BANCO"
    // gives "NCO" and becomes "C:\DADOS\BAFDB", while anything shorter than three units is its own
    // extension and becomes just "FDB". HasGdbExtension accepts "gdb" in any letter case. After a
    // host, a POSIX path keeps its case and only the last three units change; a Windows path after
    // a host is upper-cased whole, host included. Without a host the whole path is upper-cased; a
    // single letter before the colon counts as a drive, and a name with a space counts as no host.
    const DatabasePathCase cases[] = {
        {u"C:\\Suite\\Dados\\banco.gdb", u"gdb", true, u"C:\\SUITE\\DADOS\\BANCO.FDB"},
        {u"C:\\Suite\\Dados\\BANCO.GDB", u"GDB", true, u"C:\\SUITE\\DADOS\\BANCO.FDB"},
        {u"C:\\Suite\\Dados\\Banco.Gdb", u"Gdb", true, u"C:\\SUITE\\DADOS\\BANCO.FDB"},
        {u"C:\\Suite\\Dados\\BANCO.FDB", u"FDB", false, u"C:\\SUITE\\DADOS\\BANCO.FDB"},
        {u"c:\\dados\\banco.fdb", u"fdb", false, u"C:\\DADOS\\BANCO.FDB"},
        {u"D:\\Gestão\\Dados\\Banco.gdb", u"gdb", true, u"D:\\GESTãO\\DADOS\\BANCO.FDB"},
        {u"C:\\Dados\\BANCO", u"NCO", false, u"C:\\DADOS\\BAFDB"},
        {u".gdb", u"gdb", true, u".FDB"},
        {u"gdb", u"gdb", true, u"FDB"},
        {u"GD", u"GD", false, u"FDB"},
        {u"g", u"g", false, u"FDB"},
        {u"", u"", false, u"FDB"},
        {u"/srv/Razão/banco.gDb", u"gDb", true, u"/SRV/RAZãO/BANCO.FDB"},
        // Lone surrogates are code units like any other.
        {u"\xD800.gdb", u"gdb", true, u"\xD800.FDB"},
        {u"x\xDC00gdb", u"gdb", true,
         u"X\xDC00"
         u"FDB"},
        {u"ab\xD800", u"ab\xD800", false, u"FDB"},
        {u"zab\xD800", u"ab\xD800", false, u"ZFDB"},
        // Through a database server: a Windows path is upper-cased, a POSIX one keeps its case.
        {u"servidor:c:\\dados\\banco.gdb", u"gdb", true, u"SERVIDOR:C:\\DADOS\\BANCO.FDB"},
        {u"servidor:/srv/Dados/banco.gdb", u"gdb", true, u"servidor:/srv/Dados/banco.FDB"},
        {u"localhost:/srv/Razão/banco.fdb", u"fdb", false, u"localhost:/srv/Razão/banco.FDB"},
        {u"Servidor/3050:/srv/banco.Gdb", u"Gdb", true, u"Servidor/3050:/srv/banco.FDB"},
        {u"[::1]:/srv/banco.gdb", u"gdb", true, u"[::1]:/srv/banco.FDB"},
        {u"inet://servidor:3050//srv/banco.gdb", u"gdb", true,
         u"inet://servidor:3050//srv/banco.FDB"},
        {u"inet://servidor/c:\\dados\\banco.gdb", u"gdb", true,
         u"INET://SERVIDOR/C:\\DADOS\\BANCO.FDB"},
        {u"CAIXA-JOÃO:/srv/banco.gdb", u"gdb", true, u"CAIXA-JOÃO:/srv/banco.FDB"},
        {u"\\\\servidor\\c:\\dados\\banco.gdb", u"gdb", true,
         u"\\\\SERVIDOR\\C:\\DADOS\\BANCO.FDB"},
        // No host: in capitals, whatever the path.
        {u"c:/srv/banco.gdb", u"gdb", true, u"C:/SRV/BANCO.FDB"},
        {u"x:/srv/banco.gdb", u"gdb", true, u"X:/SRV/BANCO.FDB"},
        {u"serv idor:/srv/banco.gdb", u"gdb", true, u"SERV IDOR:/SRV/BANCO.FDB"},
    };
    for (const auto& c : cases) {
        // Cases are told apart in failure output by their length instead of their text.
        SCOPED_TRACE(testing::Message() << "case of length " << c.path.size());
        EXPECT_EQ(DatabaseExtension(c.path), c.extension);
        EXPECT_EQ(HasGdbExtension(c.path), c.passes);
        EXPECT_EQ(NewDatabasePath(c.path), c.newPath);
    }
}

// The file that a database path names on this machine. Forms of the database server's own
// connection strings name it after their host; everything else, forms that only look like
// a host included, names it as it stands.
TEST(PathRules, LocalDatabaseFile) {
    // Each pair gives a database path and the file it names on this machine. A host prefix is
    // stripped only when it is well formed, with an optional port or service after a slash, a
    // bracketed IPv6 address, an inet, inet4, inet6 or xnet scheme, or two leading backslashes. A
    // single character before the colon is a drive, and a prefix with a space, an unclosed
    // bracket, an empty port or a character like "*", a no-break space or an en dash leaves the
    // path whole.
    const std::pair<std::u16string, std::u16string> cases[] = {
        // A file of this machine, as it stands.
        {u"C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"c:\\dados\\banco.gdb", u"c:\\dados\\banco.gdb"},
        {u"C:banco.gdb", u"C:banco.gdb"},
        {u"C:/Dados/banco.gdb", u"C:/Dados/banco.gdb"},
        {u"\\\\servidor\\dados\\banco.gdb", u"\\\\servidor\\dados\\banco.gdb"},
        {u"\\\\?\\C:\\Dados\\banco.gdb", u"\\\\?\\C:\\Dados\\banco.gdb"},
        {u"\\\\.\\C:\\Dados\\banco.gdb", u"\\\\.\\C:\\Dados\\banco.gdb"},
        {u"\\\\?\\UNC\\servidor\\dados\\banco.gdb", u"\\\\?\\UNC\\servidor\\dados\\banco.gdb"},
        {u"Dados\\banco.gdb", u"Dados\\banco.gdb"},
        {u"banco.gdb", u"banco.gdb"},
        {u"/dados/banco.gdb", u"/dados/banco.gdb"},
        {u"./dados:banco.gdb", u"./dados:banco.gdb"},
        {u":C:\\banco.gdb", u":C:\\banco.gdb"},
        {u"", u""},
        // Through the database server: the path after the host.
        {u"servidor:C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"localhost:C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"LOCALHOST:C:\\DADOS\\BANCO.FDB", u"C:\\DADOS\\BANCO.FDB"},
        {u"127.0.0.1:C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"192.168.0.10:C:\\Talbrix\\Database\\BANCO.GDB", u"C:\\Talbrix\\Database\\BANCO.GDB"},
        {u"servidor-01.loja.local:D:\\banco.gdb", u"D:\\banco.gdb"},
        {u"127.0.0.1/3050:C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"servidor/gds_db:C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"[::1]:C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"[fe80::1%eth0]/3051:C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"inet://servidor/C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"INET4://127.0.0.1:3050/C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"inet6://[::1]:3050/C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"xnet://C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"\\\\servidor\\C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"servidor:/dados/banco.gdb", u"/dados/banco.gdb"},
        {u"localhost:", u""},
        // A computer's name may hold letters of any script, and the underscore.
        {u"CAIXA-JOÃO:C:\\Talbrix\\Database\\BANCO.GDB", u"C:\\Talbrix\\Database\\BANCO.GDB"},
        {u"SERVIDOR_01:C:\\Dados\\banco.gdb", u"C:\\Dados\\banco.gdb"},
        {u"ΣΕΡΒΕΡ/3050:D:\\banco.gdb", u"D:\\banco.gdb"},
        {u"inet://caixa-joão/C:\\banco.gdb", u"C:\\banco.gdb"},
        {u"\\\\CAIXA-JOÃO\\C:\\banco.gdb", u"C:\\banco.gdb"},
        // A single character is a drive, whatever its script.
        {u"Ã:\\banco.gdb", u"Ã:\\banco.gdb"},
        {u"1:C:\\banco.gdb", u"1:C:\\banco.gdb"},
        // Not quite a host: as it stands.
        {u"[::1:C:\\banco.gdb", u"[::1:C:\\banco.gdb"},
        {u"servidor/:C:\\banco.gdb", u"servidor/:C:\\banco.gdb"},
        {u"inet://servidor", u"inet://servidor"},
        {u"serv idor:C:\\banco.gdb", u"serv idor:C:\\banco.gdb"},
        // Characters that no computer's name holds, nor Windows in a file's name.
        {u"CAIXA*JOÃO:C:\\banco.gdb", u"CAIXA*JOÃO:C:\\banco.gdb"},
        {u"CAIXA\u00A0JOÃO:C:\\banco.gdb", u"CAIXA\u00A0JOÃO:C:\\banco.gdb"},
        {u"CAIXA\u2013JOÃO:C:\\banco.gdb", u"CAIXA\u2013JOÃO:C:\\banco.gdb"},
    };
    for (const auto& [path, file] : cases) {
        EXPECT_EQ(LocalDatabaseFile(path), file) << utf8(path);
        // The value written back keeps its host, and names the new file here; a POSIX path
        // after a host keeps its case.
        if (file.size() >= 3) {
            // Round trip: "servidor:/dados/banco.gdb" becomes "servidor:/dados/banco.FDB", whose
            // local file is "/dados/banco.FDB"; upper-cased, that equals
            // NewDatabasePath("/dados/banco.gdb"), which is "/DADOS/BANCO.FDB" because it has no
            // host.
            const std::u16string newFile = LocalDatabaseFile(NewDatabasePath(path));
            EXPECT_EQ(UpperCase(newFile), NewDatabasePath(file)) << utf8(path);
            // A POSIX file shorter than its path means a host was stripped, so the new file must
            // keep its case exactly and change only the extension.
            if (file.starts_with(u'/') && file.size() < path.size()) {
                EXPECT_EQ(newFile, file.substr(0, file.size() - 3) + u"FDB") << utf8(path);
            }
        }
    }
}

TEST(PathRules, UpperCaseChangesOnlyAToZ) {
    // Only ASCII a to z change; accented letters, ß and a lone surrogate pass through as they are.
    EXPECT_EQ(UpperCase(u"azAZ09 çãéÿ\xD800ß"), u"AZAZ09 çãéÿ\xD800ß");
    EXPECT_EQ(UpperCase(u""), u"");
}

TEST(PathRules, SubstringRule) {
    struct Case {
        // Wide integers let the cases use indexes far below zero, such as minus one trillion.
        long long index, count;
        std::u16string expected;
    };
    // Copy counts from 1 and treats an index below 1 as 1, so {0, 2} gives "ab"; a count past the
    // end is cut to the end, so {3, 10} gives "c"; a count of zero or less, or an index past the
    // end, gives an empty string.
    const Case cases[] = {
        {1, 3, u"abc"},
        {-1, 3, u"abc"},
        {0, 2, u"ab"},
        {2, 1, u"b"},
        {3, 10, u"c"},
        {4, 1, u""},
        {100, 1, u""},
        {1, -5, u""},
        {1, 0, u""},
        {2, 2, u"bc"},
        {-1000000000000, 1, u"a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Copy(u"abc", c.index, c.count), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(Copy(u"", 1, 3), u"");
}

TEST(PathRules, ExtractFilePathWithWindowsDelimiters) {
    // The folder runs through the last character found in the delimiter set, so "C:migrar.exe"
    // gives "C:" because the colon is in the set, and no delimiter at all gives an empty folder.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\Suite\\migrar.exe", u"C:\\Suite\\"},
        {u"\\\\servidor\\share\\Suite\\migrar.exe", u"\\\\servidor\\share\\Suite\\"},
        {u"C:migrar.exe", u"C:"},
        {u"migrar.exe", u""},
        {u"", u""},
        // A forward slash is no delimiter.
        {u"C:\\Suite/sub/migrar.exe", u"C:\\"},
        {u"/opt/suite/migrar", u""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(ExtractFilePath(path, u"\\:"), folder);
}

TEST(PathRules, ExtractFilePathWithPosixDelimiters) {
    // With only "/" in the set, a backslash is an ordinary character, so "/opt/Suite\migrar.exe"
    // cuts at the slash after "opt".
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/opt/Suite/migrar", u"/opt/Suite/"}, {u"/migrar", u"/"}, {u"migrar", u""}, {u"", u""},
        {u"/opt/Suite\\migrar.exe", u"/opt/"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(ExtractFilePath(path, u"/"), folder);
}

TEST(PathRules, JoinKeepsBothSeparators) {
    // The two parts are simply concatenated with no separator added or changed, and an empty
    // folder leaves the name as it is.
    EXPECT_EQ(JoinPath(u"C:\\Sistema\\", u"Talbrix/Quorvane.ini"),
              u"C:\\Sistema\\Talbrix/Quorvane.ini");
    EXPECT_EQ(JoinPath(u"", u"Talbrix/Quorvane.ini"), u"Talbrix/Quorvane.ini");
}

TEST(PathRules, BaseFolderIsTheRunningExecutablesFolder) {
    const std::u16string exe = GetExeName();
    ASSERT_FALSE(exe.empty());
    const std::u16string base = BaseFolder();
    ASSERT_FALSE(base.empty());
    // The base folder must be a prefix of the executable's name that ends in a delimiter, with no
    // delimiter after it, so it is exactly the folder that holds the executable.
    EXPECT_EQ(exe.substr(0, base.size()), base);
    EXPECT_NE(platform::pathDelimiters().find(base.back()), std::u16string_view::npos);
    EXPECT_EQ(exe.substr(base.size()).find_first_of(platform::pathDelimiters()),
              std::u16string::npos);
    EXPECT_TRUE(platform::fileExists(exe, true));
}

} // namespace
