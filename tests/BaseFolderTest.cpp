// The tool started from folders whose names Linux allows and Windows-made installations
// bring along: it must find its installation there, as it is, and convert it.

#include "ChildProcess.h"
#include "ExpectedTexts.h"
#include "Installation.h"
#include "Recorder.h"
#include "TempFolder.h"
#include "migration/PathRules.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(BaseFolder, EveryFolderNameFindsItsInstallation) {
    struct Case {
        const char* what;
        std::string folder;
        // Whether the database lies in the folder: settings in Windows-1252 cannot name a
        // folder whose name is not text.
        bool databaseInside;
    };
    const Case cases[] = {
        {"a name that is not UTF-8, as unpacked from a Windows archive", "Gest\xE3o Comercial",
         false},
        {"a name with a backslash", "Suite\\Nova", true},
        {"a name with spaces and accents", "Minha Empresa Gest\xC3\xA3o", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const fs::path folder = tmp.path() / c.folder;
        const fs::path program = folder / "migrador";
        fs::create_directory(folder);
        fs::copy_file(MIGRATION_DRIVER, program);
        Suite suite(folder, u16(folder) + u"/");
        suite.addModules(true, true, true);
        const fs::path database =
            c.databaseInside ? suite / Suite::databaseName : tmp / "Dados/banco.gdb";
        const std::string content = Suite::databaseContent(64 * 1024);
        writeBytes(database, content);
        const std::u16string databasePath = u16(database);
        suite.addAllSettings(databasePath);

        ChildProcess tool(
            {.argv = {program.string()}, .folder = tmp.path(), .output = tmp / "output"});
        EXPECT_EQ(tool.waitForExit(60s), 0);

        EXPECT_EQ(readBytes(tmp / "output"), logLine("box", expected::success) + "\nterminate\n");
        EXPECT_FALSE(fs::exists(database));
        EXPECT_EQ(suite.bytes(Suite::backupName), content);
        EXPECT_EQ(readBytes(database.parent_path() / "BANCO.FDB"), content);
        for (const auto* s : allSettingsFiles)
            EXPECT_EQ(suite.bytes(s->file), settingsText(*s, NewDatabasePath(databasePath)))
                << utf8(s->file);
    }
}

} // namespace
