// The shipped program itself, on a real X server of its own (Xvfb) with no window manager:
// the test plays the window manager's part and closes windows the way a close box does,
// with a WM_DELETE_WINDOW message.
#include "Capabilities.h"
#include "ChildProcess.h"
#include "ExpectedTexts.h"
#include "Installation.h"
#include "LargeDatabase.h"
#include "TempFolder.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string mainCaption = utf8(expected::caption);
// Generous bounds for a busy machine; nothing is measured against them.
constexpr auto patience = 60s;

class Program : public testing::Test {
protected:
    void SetUp() override {
        if (!x.running())
            SKIP_WITHOUT(Capability::xServer, "no Xvfb to run the program on");
        // Named as on Windows: the title rule must make "Migrador" of it.
        fs::copy_file(MIGRATOR_EXE, exe);
    }

    ChildProcess start(const std::vector<std::string>& arguments) { return start(exe, arguments); }

    ChildProcess start(const fs::path& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return ChildProcess(
            {.argv = argv,
             .env = environmentWith({"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb"},
                                    {"WAYLAND_DISPLAY"}),
             .folder = program.parent_path()});
    }

    XServer x{patience};
    TempFolder folder;
    fs::path exe = folder / "MIGRADOR.EXE";
};

TEST_F(Program, ClosingTheIdleWindowEndsWithCodeZeroAndTouchesNothing) {
    ChildProcess program = start({});
    const auto window = x.waitForWindow(mainCaption);
    ASSERT_TRUE(window) << "the main window never showed";

    const auto geometry = x.geometry(*window);
    EXPECT_EQ(geometry.width, 668);
    EXPECT_EQ(geometry.height, 169);
    // Fixed size: the smallest and the largest size asked of the window manager agree.
    const auto hints = x.property(*window, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9 * sizeof(std::uint32_t));
    std::uint32_t sizes[9];
    std::memcpy(sizes, hints.data(), sizeof sizes);
    EXPECT_EQ(sizes[5], 668u);
    EXPECT_EQ(sizes[6], 169u);
    EXPECT_EQ(sizes[7], 668u);
    EXPECT_EQ(sizes[8], 169u);

    x.close(*window);
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"MIGRADOR.EXE"});
}

TEST_F(Program, ClosingBeforeAPressLeavesTheInstallationAlone) {
    Installation suite;
    suite.addEverything();
    const fs::path installed = suite.folder / "MIGRADOR.EXE";
    fs::copy_file(MIGRATOR_EXE, installed);
    const auto before = suite.snapshot();

    ChildProcess program = start(installed, {});
    const auto window = x.waitForWindow(mainCaption);
    ASSERT_TRUE(window) << "the main window never showed";
    x.close(*window);

    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(suite.snapshot(), before);
}

TEST_F(Program, VersionSwitchShowsTheLibraryBoxBeforeTheWindow) {
    ChildProcess program = start({"-x", "/VexLonVer", "/vexlonver"});
    const auto box = x.waitForWindow("Migrador");
    ASSERT_TRUE(box) << "no version box captioned with the title";
    for (const auto& [window, title] : x.windows())
        EXPECT_NE(title, mainCaption) << "the window showed before the box was answered";
    x.close(*box);

    // Only the first switch counts: the next window is the main one.
    const auto window = x.waitForWindow(mainCaption);
    ASSERT_TRUE(window);
    for (const auto& [other, title] : x.windows())
        EXPECT_NE(title, "Migrador") << "a second version box showed";
    x.close(*window);
    EXPECT_EQ(program.waitForExit(patience), 0);
}

// Closed while its database is being copied, the program goes on to the end of the run, shows
// its success box and only then ends, with code 0.
TEST_F(Program, ClosedDuringTheCopyItFinishesTheRunAndEndsWithCodeZero) {
    if (!x.canPressEnter())
        SKIP_WITHOUT(Capability::xServer, "this X server cannot press keys (no XTEST)");
    const LargeInstallation suite(std::uint64_t{512} << 20, std::nullopt);
    const fs::path installed = suite.folder / "MIGRADOR.EXE";
    fs::copy_file(MIGRATOR_EXE, installed);
    ChildProcess program = start(installed, {});
    const auto window = x.waitForWindow(mainCaption);
    ASSERT_TRUE(window) << "the main window never showed";
    x.pressEnter(*window);
    // The copy goes on from the moment the database has left its name until the new one
    // appears.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (suite.exists(Installation::databaseName) ||
           suite.exists(Installation::newDatabaseName)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the copy was never seen";
        std::this_thread::sleep_for(5ms);
    }
    x.close(*window);

    const auto box = x.waitForWindow("Migrador");
    ASSERT_TRUE(box) << "no box after the run";
    x.close(*box);
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(suite.damage(), std::vector<std::string>{});
}

} // namespace
