#pragma once

// The Windows build's console program of the migration (tests/tools/MigrationDriver.cpp), run
// under Wine by the native tests that make file systems of their own: scripts/test names it in
// MIGRATOR_WINDOWS_DRIVER, and Wine, which maps Z: to /, reaches those file systems through
// system calls.

#include "ChildProcess.h"

#include <filesystem>
#include <optional>
#include <string>

// The driver's path; nothing where scripts/test named none.
std::optional<std::string> windowsDriver();

// A folder of this machine as the Windows build names it under Wine, with its delimiter.
std::u16string wineFolderName(const std::filesystem::path& folder);

// One wineserver for a test's Wine part, started by the test so that it sees the test's own
// mounts and each start of the tool is quick; stopped when it goes.
class WineServer {
public:
    WineServer();
    WineServer(const WineServer&) = delete;
    WineServer& operator=(const WineServer&) = delete;
    ~WineServer();

private:
    ChildProcess server_;
};
