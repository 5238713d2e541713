/*
 * Finds the Windows driver named in the environment, names folders the way the Windows build sees
 * them under Wine, and keeps one wineserver alive for as long as a WineServer lives.
 */
#include "WindowsDriver.h"
#include "TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

std::optional<std::string> windowsDriver() {
    const char* driver = std::getenv("MIGRATOR_WINDOWS_DRIVER");
    // Unset and empty both mean no driver.
    if (!driver || !*driver)
        return std::nullopt;
    return driver;
}

std::u16string wineFolderName(const std::filesystem::path& folder) {
    // /tmp/migrador-test-7 gives Z:\tmp\migrador-test-7\.
    std::u16string name = u"Z:" + u16(folder) + u"\\";
    std::replace(name.begin(), name.end(), u'/', u'\\');
    return name;
}

// wineserver runs in the foreground and persistent, so it stays between starts of the tool.
WineServer::WineServer() : server_({.argv = {"wineserver", "-f", "-p"}, .folder = "/"}) {}

WineServer::~WineServer() {
    // -k stops the running server; the wait is bounded at two minutes.
    ChildProcess stop({.argv = {"wineserver", "-k"}, .folder = "/"});
    stop.waitForExit(std::chrono::minutes(2));
}
