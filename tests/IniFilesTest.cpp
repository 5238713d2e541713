/*
 * Tests TIniFile's reads, writes, failing writes and its construction against byte fixtures, so
 * every check is on the exact bytes on disk rather than on parsed text. Each case gets a fresh
 * TempFolder holding a Talbrix subfolder, optionally with a fixture copied to the settings path.
 * It then opens TIniFile through tmp.name(settingsName) and compares both the returned value and
 * the file afterwards. Under Wine, underWine() switches a case to its Wine result where one is
 * given, with the reason added to the failure trace. Successful writes are read back through a new
 * TIniFile, and the folder is listed to prove nothing else was left in it.
 */
#include "migration/IniFiles.h"
#include "ExpectedTexts.h"
#include "TempFolder.h"
#include "Text.h"
#include "Wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the fixture as raw bytes in a std::string, so comparisons with the settings file are
// byte for byte, including line breaks, marks and code page bytes.
std::string fixture(const char* name) {
    return readBytes(fs::path(MIGRATOR_FIXTURES) / name);
}

// Appends ten-digit blocks until the size reaches 3000, which takes exactly 300 appends. The read
// case expects only its first 2047 characters back.
const std::u16string longValue = [] {
    std::u16string value;
    while (value.size() < 3000)
        value += u"0123456789";
    return value;
}();

// Builds the file name the way the run does: the base folder, then a relative name with
// forward slashes.
const char16_t* const settingsName = u"Talbrix/Quorvane.ini";

// The same file that settingsName names through tmp.name(), built here as a filesystem path so the
// tests can read and write its bytes without going through TIniFile.
fs::path settingsPath(const TempFolder& tmp) {
    return tmp / "Talbrix" / "Quorvane.ini";
}

// The Windows build runs under Wine, whose profile functions are a reimplementation that
// reads differently from Windows' rules, which this backend follows, in places; those cases
// carry Wine's result and the reason.
const char* const wineReadsCommentsAsKeys =
    "Wine takes a line starting with ';' for a key of that name; here it is a comment";
const char* const wineFoldsOnlyAscii =
    "Wine matches names without regard to case for ASCII letters only";
const char* const wineReadsAnsi =
    "Wine reads a file without a mark in the ANSI code page; here valid UTF-8 is read as UTF-8";

// The value a read gives under Wine, with the reason shown in the trace when that value is the one
// checked.
struct WineRead {
    const char* reason;
    std::u16string value;
};

// One read: the fixture copied to the settings path, the section, key and default passed to
// ReadString, and the value expected back.
struct ReadCase {
    const char* fixture; // nullptr: the file does not exist
    std::u16string section;
    std::u16string key;
    std::u16string defaultValue;
    std::u16string expected;
    // Defaulted so that a row names Wine only where Wine's result differs.
    std::optional<WineRead> wine = std::nullopt;
};

TEST(IniFileRead, Cases) {
    // Beyond the basic lookup, the rows pin down several rules. Section and key names match
    // without regard to case. A key found only in another section gives the default, and a
    // default's trailing blanks are dropped ("padrão  " reads "padrão"). A value wrapped in a
    // matching pair of quotes loses them but keeps its inner blanks, while unmatched quotes stay.
    // The first of duplicate keys wins, and a value may hold '='. Only the first [Geral] is
    // searched, and a key before any section is never found.
    const ReadCase cases[] = {
        {"crlf.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"", u"C:\\DADOS\\BANCO.GDB"},
        {"crlf.ini", u"DADOS", u"BASEDADOS", u"", u"C:\\DADOS\\BANCO.GDB"},
        {"crlf.ini", u"configuracaolocal", u"CAMINHOBANCO", u"", u"C:\\DADOS\\BANCO.GDB"},
        {"crlf.ini", u"DADOS", u"CaminhoBanco", u"", u""}, // only in another section
        {"crlf.ini", u"Ausente", u"CaminhoBanco", u"padrão", u"padrão"},
        {"crlf.ini", u"DADOS", u"Ausente", u"padrão  ", u"padrão"},
        {nullptr, u"ConfiguracaoLocal", u"CaminhoBanco", u"", u""},
        {"lf-no-final-newline.ini", u"DADOS", u"BASEDADOS", u"", u"/dados/banco.gdb"},
        {"lf-no-final-newline.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"",
         u"/dados/banco.gdb"},
        {"quirks.ini", u"Geral", u"Nome", u"", u"Loja Central"},
        {"quirks.ini", u"GERAL", u"nome", u"", u"Loja Central"},
        {"quirks.ini", u"Geral", u"Aspas", u"", u"  entre aspas  "},
        {"quirks.ini", u"Geral", u"Simples", u"", u"simples"},
        {"quirks.ini", u"Geral", u"Mista", u"", u"\"aberta'"},
        {"quirks.ini", u"Geral", u"SoAspa", u"", u"\""},
        {"quirks.ini", u"Geral", u"Vazia", u"x", u""},
        {"quirks.ini", u"Geral", u";Comentada", u"x", u"x",
         WineRead{wineReadsCommentsAsKeys, u"sim"}},
        {"quirks.ini", u"Geral", u"Comentada", u"x", u"x"},
        {"quirks.ini", u"Geral", u"linha sem igual", u"x", u"x"},
        {"quirks.ini", u"Geral", u"Dup", u"", u"primeira"},
        {"quirks.ini", u"Geral", u"Formula", u"", u"a=b"},
        {"quirks.ini", u"Geral", u"Extra", u"x", u"x"}, // only in the second [Geral]
        {"quirks.ini", u"Geral", u"SoAqui", u"x", u"x"},
        {"quirks.ini", u"Outra", u"SoAqui", u"", u"outra"},
        {"quirks.ini", u"Geral", u"Orphan", u"x", u"x"},
        {"long-value.ini", u"Geral", u"Longa", u"", longValue.substr(0, 2047)},
        {"long-value.ini", u"Geral", u"Depois", u"", u"fim"},
        {"utf16le.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"",
         u"D:\\Gestão\\Dados\\Banco.gdb"},
        {"utf16le.ini", u"ConfiguracaoLocal", u"OBSERVAÇÃO", u"", u"日本",
         WineRead{wineFoldsOnlyAscii, u""}},
        {"utf8-bom.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"",
         u"D:\\Gestão\\Dados\\Banco.gdb"},
        {"utf8.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"", u"D:\\Gestão\\Dados\\Banco.gdb",
         WineRead{wineReadsAnsi, u"D:\\GestÃ£o\\Dados\\Banco.gdb"}},
        {"cp1252.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"", u"D:\\Gestão\\Dados\\Banco.gdb"},
        {"cp1252.ini", u"dados", u"PREÇO", u"", u"€ 10", WineRead{wineFoldsOnlyAscii, u""}},
    };
    // Asked once, since it decides for every row whether the Wine result is the one checked.
    const bool wine = underWine();
    for (const auto& c : cases) {
        // Labels every failure with the fixture and the section and key, so a failing row among
        // the many can be told apart.
        SCOPED_TRACE(std::string(c.fixture ? c.fixture : "no file") + " [" + utf8(c.section) +
                     "] " + utf8(c.key));
        // A new folder per row, so no row sees a file that an earlier row read or created.
        TempFolder tmp;
        // Made even when there is no fixture, so the missing-file row can check that the folder
        // stays empty.
        fs::create_directory(tmp / "Talbrix");
        if (c.fixture)
            writeBytes(settingsPath(tmp), fixture(c.fixture));
        std::u16string value;
        {
            // Kept in an inner scope so the object is destroyed before the file is checked:
            // anything its release writes is caught by the checks below.
            TIniFile ini(tmp.name(settingsName));
            value = ini.ReadString(c.section, c.key, c.defaultValue);
        }
        // The Wine result is used only when both conditions hold; otherwise Wine runs are held to
        // the same expectation as any other platform.
        const bool asWine = wine && c.wine;
        SCOPED_TRACE(asWine ? c.wine->reason : "");
        EXPECT_EQ(value, asWine ? c.wine->value : c.expected);
        // A read must leave the file byte for byte as it was, and with no file it must create
        // none.
        if (c.fixture)
            EXPECT_EQ(readBytes(settingsPath(tmp)), fixture(c.fixture));
        else
            EXPECT_TRUE(fs::is_empty(tmp / "Talbrix"));
    }
}

// bytes set to nullopt would mean that under Wine the write raises and changes nothing.
struct WineWrite {
    const char* reason;
    std::optional<std::string> bytes;
};

// One write: the fixture, the section, key and value passed to WriteString, and the whole file
// expected afterwards.
struct WriteCase {
    const char* fixture; // nullptr: the file does not exist
    std::u16string section;
    std::u16string key;
    std::u16string value;
    // The whole file afterwards; nothing when the write must raise EIniFileException and
    // leave the file byte for byte as it was.
    std::optional<std::string> expected;
    std::optional<WineWrite> wine = std::nullopt;
};

// Where Wine writes differently from Windows' rules that this backend follows.
const char* const wineRewrites =
    "Wine rewrites the whole file from what it parsed: blank lines go, names lose their outer "
    "blanks and values their leading ones, every line break becomes CR LF and the file "
    "ends with one";
const char* const wineRewritesAndMovesComments =
    "Wine rewrites the whole file (blank lines go) and puts a new key after the comment lines "
    "that end its section, which it counts as the section's";
const char* const wineBestFit =
    "Wine writes a look-alike ('O' for Omega) where the file's code page lacks the character; "
    "here the write fails and the file stays as it was";
const char* const wineAnsiOnly =
    "Wine writes a file without a mark in the ANSI code page, with a look-alike ('O' for "
    "Omega) for what it lacks; here the file keeps its UTF-8 and a new file its UTF-16";

TEST(IniFileWrite, Cases) {
    // The rows show that a write changes as little as it can. Line breaks, blank lines, comments
    // and a missing final newline are kept. A key that is replaced keeps its own spelling
    // (CaminhoBanco stays when written as CAMINHOBANCO) and loses its outer blanks. A new key goes
    // after the last key of the first matching section, before the blank line. A new section is
    // appended at the end. The file's encoding is kept, and a character the cp1252 file cannot
    // hold raises instead. A new file uses single bytes when every character fits, else UTF-16LE.
    const WriteCase cases[] = {
        {"crlf.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"C:\\DADOS\\BANCO.FDB",
         "; Back-office settings\r\n\r\n[ConfiguracaoLocal]\r\n"
         "CaminhoBanco=C:\\DADOS\\BANCO.FDB\r\n"
         "Servidor=localhost\r\n\r\n; database of the kitchen module\r\n[DADOS]\r\n"
         "BASEDADOS=C:\\DADOS\\BANCO.GDB\r\n",
         WineWrite{
             wineRewrites,
             "; Back-office settings\r\n[ConfiguracaoLocal]\r\n"
             "CaminhoBanco=C:\\DADOS\\BANCO.FDB\r\nServidor=localhost\r\n"
             "; database of the kitchen module\r\n[DADOS]\r\nBASEDADOS=C:\\DADOS\\BANCO.GDB\r\n"}},
        {"crlf.ini", u"configuracaolocal", u"CAMINHOBANCO", u"X",
         "; Back-office settings\r\n\r\n[ConfiguracaoLocal]\r\nCaminhoBanco=X\r\n"
         "Servidor=localhost\r\n\r\n; database of the kitchen module\r\n[DADOS]\r\n"
         "BASEDADOS=C:\\DADOS\\BANCO.GDB\r\n",
         WineWrite{wineRewrites,
                   "; Back-office settings\r\n[ConfiguracaoLocal]\r\nCaminhoBanco=X\r\n"
                   "Servidor=localhost\r\n; database of the kitchen module\r\n[DADOS]\r\n"
                   "BASEDADOS=C:\\DADOS\\BANCO.GDB\r\n"}},
        {"crlf.ini", u"ConfiguracaoLocal", u"Porta", u"3050",
         "; Back-office settings\r\n\r\n[ConfiguracaoLocal]\r\n"
         "CaminhoBanco=C:\\DADOS\\BANCO.GDB\r\n"
         "Servidor=localhost\r\nPorta=3050\r\n\r\n; database of the kitchen module\r\n[DADOS]\r\n"
         "BASEDADOS=C:\\DADOS\\BANCO.GDB\r\n",
         WineWrite{wineRewritesAndMovesComments,
                   "; Back-office settings\r\n[ConfiguracaoLocal]\r\n"
                   "CaminhoBanco=C:\\DADOS\\BANCO.GDB\r\nServidor=localhost\r\n"
                   "; database of the kitchen module\r\nPorta=3050\r\n[DADOS]\r\n"
                   "BASEDADOS=C:\\DADOS\\BANCO.GDB\r\n"}},
        {"crlf.ini", u"Novo", u"Chave", u"1",
         "; Back-office settings\r\n\r\n[ConfiguracaoLocal]\r\n"
         "CaminhoBanco=C:\\DADOS\\BANCO.GDB\r\n"
         "Servidor=localhost\r\n\r\n; database of the kitchen module\r\n[DADOS]\r\n"
         "BASEDADOS=C:\\DADOS\\BANCO.GDB\r\n[Novo]\r\nChave=1\r\n",
         WineWrite{
             wineRewrites,
             "; Back-office settings\r\n[ConfiguracaoLocal]\r\n"
             "CaminhoBanco=C:\\DADOS\\BANCO.GDB\r\nServidor=localhost\r\n"
             "; database of the kitchen module\r\n[DADOS]\r\nBASEDADOS=C:\\DADOS\\BANCO.GDB\r\n"
             "[Novo]\r\nChave=1\r\n"}},
        {"crlf.ini", u"ConfiguracaoLocal", u"Servidor", u"",
         "; Back-office settings\r\n\r\n[ConfiguracaoLocal]\r\n"
         "CaminhoBanco=C:\\DADOS\\BANCO.GDB\r\n"
         "Servidor=\r\n\r\n; database of the kitchen module\r\n[DADOS]\r\n"
         "BASEDADOS=C:\\DADOS\\BANCO.GDB\r\n",
         WineWrite{
             wineRewrites,
             "; Back-office settings\r\n[ConfiguracaoLocal]\r\n"
             "CaminhoBanco=C:\\DADOS\\BANCO.GDB\r\nServidor=\r\n"
             "; database of the kitchen module\r\n[DADOS]\r\nBASEDADOS=C:\\DADOS\\BANCO.GDB\r\n"}},

        {"lf-no-final-newline.ini", u"DADOS", u"BASEDADOS", u"/DADOS/BANCO.FDB",
         "[ConfiguracaoLocal]\nCaminhoBanco=/dados/banco.gdb\n\n[DADOS]\n"
         "BASEDADOS=/DADOS/BANCO.FDB",
         WineWrite{wineRewrites,
                   "[ConfiguracaoLocal]\r\nCaminhoBanco=/dados/banco.gdb\r\n[DADOS]\r\n"
                   "BASEDADOS=/DADOS/BANCO.FDB\r\n"}},
        {"lf-no-final-newline.ini", u"DADOS", u"Nova", u"1",
         "[ConfiguracaoLocal]\nCaminhoBanco=/dados/banco.gdb\n\n[DADOS]\n"
         "BASEDADOS=/dados/banco.gdb\nNova=1",
         WineWrite{wineRewrites,
                   "[ConfiguracaoLocal]\r\nCaminhoBanco=/dados/banco.gdb\r\n[DADOS]\r\n"
                   "BASEDADOS=/dados/banco.gdb\r\nNova=1\r\n"}},
        {"lf-no-final-newline.ini", u"ConfiguracaoLocal", u"Porta", u"3050",
         "[ConfiguracaoLocal]\nCaminhoBanco=/dados/banco.gdb\nPorta=3050\n\n[DADOS]\n"
         "BASEDADOS=/dados/banco.gdb",
         WineWrite{wineRewrites,
                   "[ConfiguracaoLocal]\r\nCaminhoBanco=/dados/banco.gdb\r\nPorta=3050\r\n"
                   "[DADOS]\r\nBASEDADOS=/dados/banco.gdb\r\n"}},
        {"lf-no-final-newline.ini", u"Novo", u"Chave", u"1",
         "[ConfiguracaoLocal]\nCaminhoBanco=/dados/banco.gdb\n\n[DADOS]\n"
         "BASEDADOS=/dados/banco.gdb\n[Novo]\nChave=1",
         WineWrite{wineRewrites,
                   "[ConfiguracaoLocal]\r\nCaminhoBanco=/dados/banco.gdb\r\n[DADOS]\r\n"
                   "BASEDADOS=/dados/banco.gdb\r\n[Novo]\r\nChave=1\r\n"}},

        {"quirks.ini", u"Geral", u"nome", u"Nova",
         "Orphan=before any section\r\n[Geral]\r\nNome=Nova\r\nAspas=\"  entre aspas  \"\r\n"
         "Simples='simples'\r\nMista=\"aberta'\r\nSoAspa=\"\r\nVazia=\r\n;Comentada=sim\r\n"
         "linha sem igual\r\nDup=primeira\r\nDUP=segunda\r\nFormula=a=b\r\n\r\n"
         "; the same section again\r\n[ geral ]\r\nExtra=da segunda\r\nNome=segunda\r\n"
         "[Outra]\r\nSoAqui=outra\r\n",
         WineWrite{
             wineRewrites,
             "Orphan=before any section\r\n[Geral]\r\nNome=Nova\r\nAspas=\"  entre aspas  \"\r\n"
             "Simples='simples'\r\nMista=\"aberta'\r\nSoAspa=\"\r\nVazia=\r\n;Comentada=sim\r\n"
             "linha sem igual\r\nDup=primeira\r\nDUP=segunda\r\nFormula=a=b\r\n"
             "; the same section again\r\n[geral]\r\nExtra=da segunda\r\nNome=segunda\r\n"
             "[Outra]\r\nSoAqui=outra\r\n"}},
        {"quirks.ini", u"GERAL", u"dup", u"x",
         "Orphan=before any section\r\n[Geral]\r\n  Nome  =  Loja Central  \r\n"
         "Aspas=\"  entre aspas  \"\r\nSimples='simples'\r\nMista=\"aberta'\r\nSoAspa=\"\r\n"
         "Vazia=\r\n;Comentada=sim\r\nlinha sem igual\r\nDup=x\r\nDUP=segunda\r\nFormula=a=b\r\n"
         "\r\n; the same section again\r\n[ geral ]\r\nExtra=da segunda\r\nNome=segunda\r\n"
         "[Outra]\r\nSoAqui=outra\r\n",
         WineWrite{
             wineRewrites,
             "Orphan=before any section\r\n[Geral]\r\nNome=Loja Central\r\n"
             "Aspas=\"  entre aspas  \"\r\nSimples='simples'\r\nMista=\"aberta'\r\nSoAspa=\"\r\n"
             "Vazia=\r\n;Comentada=sim\r\nlinha sem igual\r\nDup=x\r\nDUP=segunda\r\n"
             "Formula=a=b\r\n; the same section again\r\n[geral]\r\nExtra=da segunda\r\n"
             "Nome=segunda\r\n[Outra]\r\nSoAqui=outra\r\n"}},
        {"quirks.ini", u"Geral", u"Extra", u"nova",
         "Orphan=before any section\r\n[Geral]\r\n  Nome  =  Loja Central  \r\n"
         "Aspas=\"  entre aspas  \"\r\nSimples='simples'\r\nMista=\"aberta'\r\nSoAspa=\"\r\n"
         "Vazia=\r\n;Comentada=sim\r\nlinha sem igual\r\nDup=primeira\r\nDUP=segunda\r\n"
         "Formula=a=b\r\nExtra=nova\r\n\r\n; the same section again\r\n[ geral ]\r\n"
         "Extra=da segunda\r\nNome=segunda\r\n[Outra]\r\nSoAqui=outra\r\n",
         WineWrite{
             wineRewritesAndMovesComments,
             "Orphan=before any section\r\n[Geral]\r\nNome=Loja Central\r\n"
             "Aspas=\"  entre aspas  \"\r\nSimples='simples'\r\nMista=\"aberta'\r\nSoAspa=\"\r\n"
             "Vazia=\r\n;Comentada=sim\r\nlinha sem igual\r\nDup=primeira\r\nDUP=segunda\r\n"
             "Formula=a=b\r\n; the same section again\r\nExtra=nova\r\n[geral]\r\n"
             "Extra=da segunda\r\nNome=segunda\r\n[Outra]\r\nSoAqui=outra\r\n"}},
        {"quirks.ini", u"Outra", u"Nova", u"  com brancos  ",
         "Orphan=before any section\r\n[Geral]\r\n  Nome  =  Loja Central  \r\n"
         "Aspas=\"  entre aspas  \"\r\nSimples='simples'\r\nMista=\"aberta'\r\nSoAspa=\"\r\n"
         "Vazia=\r\n;Comentada=sim\r\nlinha sem igual\r\nDup=primeira\r\nDUP=segunda\r\n"
         "Formula=a=b\r\n\r\n; the same section again\r\n[ geral ]\r\nExtra=da segunda\r\n"
         "Nome=segunda\r\n[Outra]\r\nSoAqui=outra\r\nNova=  com brancos  \r\n",
         WineWrite{
             wineRewrites,
             "Orphan=before any section\r\n[Geral]\r\nNome=Loja Central\r\n"
             "Aspas=\"  entre aspas  \"\r\nSimples='simples'\r\nMista=\"aberta'\r\nSoAspa=\"\r\n"
             "Vazia=\r\n;Comentada=sim\r\nlinha sem igual\r\nDup=primeira\r\nDUP=segunda\r\n"
             "Formula=a=b\r\n; the same section again\r\n[geral]\r\nExtra=da segunda\r\n"
             "Nome=segunda\r\n[Outra]\r\nSoAqui=outra\r\nNova=com brancos  \r\n"}},

        {"utf16le.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"D:\\GESTãO\\DADOS\\BANCO.FDB",
         utf16le(u"[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\GESTãO\\DADOS\\BANCO.FDB\r\n"
                 u"Observação=日本\r\n")},
        {"utf16le.ini", u"ConfiguracaoLocal", u"Símbolo", u"Ω",
         utf16le(u"[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\Gestão\\Dados\\Banco.gdb\r\n"
                 u"Observação=日本\r\nSímbolo=Ω\r\n")},
        {"utf8-bom.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"D:\\GESTãO\\DADOS\\BANCO.FDB",
         "\xEF\xBB\xBF[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\GEST\xC3\xA3O\\DADOS\\BANCO.FDB\r\n"},
        {"utf8.ini", u"ConfiguracaoLocal", u"Símbolo", u"Ω",
         "[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\Gest\xC3\xA3o\\Dados\\Banco.gdb\r\n"
         "S\xC3\xADmbolo=\xCE\xA9\r\n",
         WineWrite{wineAnsiOnly,
                   "[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\Gest\xC3\xA3o\\Dados\\Banco.gdb\r\n"
                   "S\xEDmbolo=O\r\n"}},
        {"cp1252.ini", u"ConfiguracaoLocal", u"CaminhoBanco", u"D:\\GESTãO\\DADOS\\BANCO.FDB",
         "[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\GEST\xE3O\\DADOS\\BANCO.FDB\r\n[DADOS]\r\n"
         "Pre\xE7o=\x80 10\r\n"},
        {"cp1252.ini", u"DADOS", u"preço", u"€ 20",
         "[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\Gest\xE3o\\Dados\\Banco.gdb\r\n[DADOS]\r\n"
         "Pre\xE7o=\x80 20\r\n"},
        {"cp1252.ini", u"DADOS", u"Preço", u"Ω 10", std::nullopt,
         WineWrite{wineBestFit,
                   "[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\Gest\xE3o\\Dados\\Banco.gdb\r\n"
                   "[DADOS]\r\nPre\xE7o=O 10\r\n"}},

        {nullptr, u"ConfiguracaoLocal", u"CaminhoBanco", u"FDB",
         "[ConfiguracaoLocal]\r\nCaminhoBanco=FDB\r\n"},
        {nullptr, u"ConfiguracaoLocal", u"CaminhoBanco", u"D:\\GESTãO\\BANCO.FDB",
         "[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\GEST\xE3O\\BANCO.FDB\r\n"},
        {nullptr, u"ConfiguracaoLocal", u"CaminhoBanco", u"D:\\Ω\\BANCO.FDB",
         utf16le(u"[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\Ω\\BANCO.FDB\r\n"),
         WineWrite{wineAnsiOnly, "[ConfiguracaoLocal]\r\nCaminhoBanco=D:\\O\\BANCO.FDB\r\n"}},
    };
    // Asked once, as in the read test.
    const bool wine = underWine();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture ? c.fixture : "no file") + " [" + utf8(c.section) +
                     "] " + utf8(c.key));
        const bool asWine = wine && c.wine;
        SCOPED_TRACE(asWine ? c.wine->reason : "");
        // Chosen before the file is prepared so that both the raise check and the byte check use
        // the same expectation.
        const std::optional<std::string> expected = asWine ? c.wine->bytes : c.expected;
        TempFolder tmp;
        fs::create_directory(tmp / "Talbrix");
        // Kept so that a failed write can be compared with the exact bytes the file held before
        // it.
        const std::string before = c.fixture ? fixture(c.fixture) : std::string();
        if (c.fixture)
            writeBytes(settingsPath(tmp), before);
        bool raised = false;
        {
            // Destroyed at the end of the block, so any flush on release is on disk before the
            // bytes are compared.
            TIniFile ini(tmp.name(settingsName));
            try {
                ini.WriteString(c.section, c.key, c.value);
            } catch (const EIniFileException&) {
                raised = true;
            }
        }
        // A raise is right exactly when no bytes are expected, and wrong otherwise.
        EXPECT_EQ(raised, !expected.has_value());
        // On failure an existing file must keep its bytes and a missing one must not appear;
        // nothing further is checked for that row.
        if (!expected) {
            if (c.fixture)
                EXPECT_EQ(readBytes(settingsPath(tmp)), before);
            else
                EXPECT_FALSE(fs::exists(settingsPath(tmp)));
            continue;
        }
        // ASSERT ends the row here, so readBytes is not called on a file that is not there.
        ASSERT_TRUE(fs::exists(settingsPath(tmp)));
        EXPECT_EQ(readBytes(settingsPath(tmp)), *expected);
        // The read-back below checks this backend's own round trip; under Wine the bytes were
        // already checked against Wine's rewrite.
        if (asWine)
            continue;
        // A fresh object, so the value comes from the bytes on disk and not from anything held by
        // the writer.
        TIniFile ini(tmp.name(settingsName));
        // The value read back is the written one without outer blanks. For "  com brancos  ",
        // blank is 2 and the last non-blank is at 12, so substr(2, 11) gives "com brancos". An
        // empty or all-blank value reads back empty.
        const auto blank = c.value.find_first_not_of(u' ');
        EXPECT_EQ(ini.ReadString(c.section, c.key, u"absent"),
                  blank == std::u16string::npos
                      ? std::u16string()
                      : c.value.substr(blank, c.value.find_last_not_of(u' ') + 1 - blank));
        // Listing the whole folder catches any temporary file a write left beside the settings
        // file.
        EXPECT_EQ(entries(tmp.path()),
                  (std::vector<std::string>{"Talbrix", "Talbrix/Quorvane.ini"}))
            << "nothing but the settings file is left behind";
    }
}

// A write that cannot be made raises, names the file as it was passed, and leaves the
// folder as it was: no file half written, none created, nothing left behind.
TEST(IniFileErrors, AFailedWriteRaisesNamesTheFileAndChangesNothing) {
    // The length is given explicitly because a literal ends at its first NUL. Twelve letters, the
    // NUL and "X" make 14.
    const std::u16string withNul(u"CaminhoBanco\0X", 14);
    struct Case {
        const char* what;
        // Sets up the folder for the row before anything is snapshotted.
        std::function<void(const TempFolder&)> prepare;
        // As the run passes it, from the folder.
        const char16_t* file;
        std::u16string section, key, value;
        // What a read of the key gives afterwards, with "padrão " as the default.
        std::u16string reads;
    };
    // Copies crlf.ini into place, so the rows holding a NUL start from a file with known values.
    const auto settings = [](const TempFolder& tmp) {
        writeBytes(settingsPath(tmp), fixture("crlf.ini"));
    };
    // The rows cover a file under a folder that does not exist, a folder sitting where the file
    // should be, a file without write permission, and a key or value holding NUL. The reads column
    // gives the fixture's value where the file exists, and the trimmed default otherwise.
    const Case cases[] = {
        {"into a missing folder", [](const TempFolder&) {}, u"Talbrix/Brenmoor\\Plessgard.ini",
         u"DADOS", u"BASEDADOS", u"FDB", u"padrão"},
        {"where a folder stands",
         [](const TempFolder& tmp) { writeBytes(settingsPath(tmp) / "inside.txt", "kept"); },
         settingsName, u"ConfiguracaoLocal", u"CaminhoBanco", u"FDB", u"padrão"},
        {"into a read-only file",
         [&](const TempFolder& tmp) {
             settings(tmp);
             // Removes every write bit, so the write must fail on permissions while a read of the
             // same file still works.
             fs::permissions(settingsPath(tmp),
                             fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write,
                             fs::perm_options::remove);
         },
         settingsName, u"ConfiguracaoLocal", u"CaminhoBanco", u"FDB", u"C:\\DADOS\\BANCO.GDB"},
        // The platform reads names up to a NUL: "Caminho\0X" would name another key.
        {"a key holding NUL", settings, settingsName, u"ConfiguracaoLocal", withNul, u"FDB",
         u"padrão"},
        {"a value holding NUL", settings, settingsName, u"ConfiguracaoLocal", u"CaminhoBanco",
         withNul, u"C:\\DADOS\\BANCO.GDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        c.prepare(tmp);
        // Taken after prepare, so the row's own setup is part of what must be left unchanged.
        const auto before = snapshot(tmp.path());
        // Compared afterwards so that a write may not restore or change the permission bits as a
        // way to get through.
        const auto permissions = fs::status(settingsPath(tmp)).permissions();
        TIniFile ini(tmp.name(c.file));
        try {
            ini.WriteString(c.section, c.key, c.value);
            // Reaching this line is a failure, since every row here must raise.
            ADD_FAILURE() << "the write succeeded";
        } catch (const EIniFileException& error) {
            // The message must carry the name exactly as the caller passed it, mixed slashes
            // included.
            EXPECT_EQ(error.Message(), expected::unableToWrite(tmp.name(c.file)));
        }
        // The folder must match the snapshot: no half-written file, no created file, no temporary
        // left behind.
        EXPECT_EQ(snapshot(tmp.path()), before);
        EXPECT_EQ(fs::status(settingsPath(tmp)).permissions(), permissions);
        // The default ends in a blank, so a default that is returned comes back trimmed as
        // "padrão". The NUL rows find no such key or read the old value, which shows that nothing
        // partial was written.
        EXPECT_EQ(ini.ReadString(c.section, c.key, u"padrão "), c.reads);
    }
}

// Creating and destroying a TIniFile, with no read or write, must change no file and create none.
TEST(IniFileLifetime, CreatingAndReleasingTouchesNothing) {
    TempFolder tmp;
    writeBytes(settingsPath(tmp), fixture("crlf.ini"));
    // Set an hour back so that a rewrite during the loop would show in the time even when it keeps
    // the same bytes.
    const auto stamp = fs::last_write_time(settingsPath(tmp)) - std::chrono::hours(1);
    fs::last_write_time(settingsPath(tmp), stamp);
    // Covers an existing file, a missing file in an existing folder, and a missing folder.
    for (const char16_t* name : {settingsName, u"Talbrix/Ausente.ini", u"Ausente/Ausente.ini"}) {
        TIniFile ini(tmp.name(name));
        // FileName returns the name as passed, without resolving or changing it.
        EXPECT_EQ(ini.FileName(), tmp.name(name));
    }
    EXPECT_EQ(readBytes(settingsPath(tmp)), fixture("crlf.ini"));
    EXPECT_EQ(fs::last_write_time(settingsPath(tmp)), stamp);
    // Proves that no file or folder was created for either missing name.
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"Talbrix", "Talbrix/Quorvane.ini"}));
}

} // namespace
