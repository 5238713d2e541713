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
#ifdef POWERCUT_FS
#include "PowerCutLayer.h"
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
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

    // The program in the suite's folder, where a user puts it.
    static fs::path placeIn(const Installation& suite) {
        const fs::path installed = suite.folder / "MIGRADOR.EXE";
        fs::copy_file(MIGRATOR_EXE, installed);
        return installed;
    }

    // The main window, once it shows, with "Iniciar" pressed in it.
    std::optional<xcb_window_t> pressIniciar() {
        const auto window = x.waitForWindow(mainCaption);
        if (window)
            x.pressEnter(*window);
        return window;
    }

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
    const fs::path installed = placeIn(suite);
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

#ifdef POWERCUT_FS
// Closed while its database is being copied, the program goes on to the end of the run, shows
// its success box and only then ends, with code 0. The database lies on a file system of the
// test's own, whose read of it stalls a while half way: the window is closed then.
TEST_F(Program, ClosedDuringTheCopyItFinishesTheRunAndEndsWithCodeZero) {
    if (!x.canPressEnter())
        SKIP_WITHOUT(Capability::xServer, "this X server cannot press keys (no XTEST)");
    if (::geteuid() != 0)
        SKIP_WITHOUT(Capability::root, "mounting a file system of the test's own needs root");
    TempFolder disk;
    constexpr std::uint64_t size = std::uint64_t{256} << 20;
    const LayeredFolder stalled(POWERCUT_FS, disk.path(),
                                {"stalled-read=" + std::to_string(size / 2) + ":3000"});
    const PowerCutLayer& layer = stalled.layer;
    if (!layer.mounted())
        SKIP_WITHOUT(Capability::fuse, "this machine refuses to mount a file system of FUSE");
    // On the layer, the move to the backup name reads the database through it.
    const LargeInstallation suite(size, disk.path());
    ChildProcess program = start(placeIn(suite), {});
    const auto window = pressIniciar();
    ASSERT_TRUE(window) << "the main window never showed";
    ASSERT_TRUE(layer.stallBegun(patience)) << "the database was never read";
    x.close(*window);

    const auto box = x.waitForWindow("Migrador");
    ASSERT_TRUE(box) << "no box after the run";
    x.close(*box);
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(suite.damage(), std::vector<std::string>{});
}
#endif

// A settings file that cannot be written leaves the window open with its error box; closed
// then, the program ends with code 0 all the same.
TEST_F(Program, ClosedAfterAFailedWriteItEndsWithCodeZero) {
    if (!x.canPressEnter())
        SKIP_WITHOUT(Capability::xServer, "this X server cannot press keys (no XTEST)");
    Installation suite;
    suite.addEverything();
    fs::remove_all(suite.folder / "Talbrix/Brenmoor");
    ChildProcess program = start(placeIn(suite), {});
    const auto window = pressIniciar();
    ASSERT_TRUE(window) << "the main window never showed";

    const auto box = x.waitForWindow("Migrador");
    ASSERT_TRUE(box) << "no error box";
    x.close(*box);
    ASSERT_TRUE(x.waitForWindow(mainCaption)) << "the window did not stay open";
    x.close(*window);
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_FALSE(suite.exists(kitchenIni.file));
}

} // namespace
