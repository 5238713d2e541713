// The tool killed at many moments of a real run, as by a power cut or the task manager:
// whatever the moment, the database survives intact under one of its names, no settings
// file is torn, nothing is left that a later run could take for real, and a second run
// from there ends well.
//
// Each run is the real window and the real migration in a child process, on the offscreen
// platform, pressing "Iniciar" and answering its boxes itself.

#include "ExpectedTexts.h"
#include "Installation.h"
#include "Recorder.h"
#include "WindowDriver.h"
#include "migration/IniFiles.h"
#include "migration/MigrationRun.h"
#include "platform/posix/Names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t databaseSize = 200u << 20;
constexpr int timedKills = 41;

const std::string beforeTheMove = "before the move";
const std::string duringTheCopy = "between the move and the end of the copy";

std::string afterTheCopy(int rewritten) {
    return "after the copy, with " + std::to_string(rewritten) + " of 6 settings files rewritten";
}

// Where the child dies: after a delay, at a progress position, or at the closing box.
struct Moment {
    std::chrono::microseconds delay{0};
    int position = -1;
    bool atBox = false;
    std::string describe() const {
        if (position >= 0)
            return "at position " + std::to_string(position);
        if (atBox)
            return "with the closing box up";
        return "after " + std::to_string(delay.count() / 1000) + " ms";
    }
    // How far a run killed at a position or at the box has come: the database is moved and
    // copied before position 2, and each settings file is written before its position.
    std::string stage() const {
        if (atBox)
            return afterTheCopy(6);
        return position == 1 ? beforeTheMove : afterTheCopy(position - 2);
    }
};

// How a child run ended.
struct Ending {
    std::chrono::microseconds lived{0};
    // Killed by SIGKILL: its own at a position or at the box, or the test's after a delay.
    bool killed = false;
    // Killed by the test's kill, which came while the run was still going.
    bool interrupted = false;
};

bool sameBytes(const fs::path& a, const fs::path& b) {
    if (fs::equivalent(a, b))
        return true;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y || fs::file_size(a) != fs::file_size(b))
        return false;
    std::vector<char> p(1 << 20), q(1 << 20);
    while (x && y) {
        x.read(p.data(), p.size());
        y.read(q.data(), q.size());
        if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), x.gcount()) != 0)
            return false;
    }
    return true;
}

// The database every installation starts from: written once, then linked into each
// installation, which the run only renames and copies, never changes.
class Master {
public:
    Master() { writeBytes(folder / "master.gdb", Suite::databaseContent(databaseSize)); }
    fs::path file() const { return folder / "master.gdb"; }

private:
    TempFolder folder;
};

class CrashTest : public testing::Test {
protected:
    static void SetUpTestSuite() { master = new Master; }
    static void TearDownTestSuite() {
        delete master;
        master = nullptr;
    }

    static void layOut(Installation& suite) {
        suite.addModules(true, true, true);
        suite.linkDatabase(master->file());
        suite.addAllSettings(suite.databasePath());
    }

    // Runs the tool on suite in a child process that dies at the moment given.
    static Ending runUntil(const Installation& suite, const Moment& moment) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = startTool(
            suite.base(),
            [&](int position) {
                if (position == moment.position)
                    ::raise(SIGKILL);
            },
            [&](QMessageBox& box) {
                if (moment.atBox)
                    ::raise(SIGKILL);
                MessageBoxes::clickDefault(box);
            });
        int status = 0;
        bool sentKill = false;
        if (moment.delay > 0us) {
            const auto until = start + moment.delay;
            while (::waitpid(child, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() >= until) {
                    ::kill(child, SIGKILL);
                    ::waitpid(child, &status, 0);
                    sentKill = true;
                    break;
                }
                std::this_thread::sleep_for(200us);
            }
        } else {
            ::waitpid(child, &status, 0);
        }
        Ending ending;
        ending.lived = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        ending.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ending.interrupted = sentKill && ending.killed;
        return ending;
    }

    static inline Master* master = nullptr;
};

// The names the suite and the tool use; anything else found after a crash is a leftover.
std::set<fs::path> knownFiles(const Installation& suite) {
    std::set<fs::path> known = {suite / u"Talbrix/Talbrix.exe", suite / u"Zorp/Zorp.exe",
                                suite / u"Kestal/Ombrive.exe",  suite / Suite::databaseName,
                                suite / Suite::newDatabaseName, suite / Suite::backupName};
    for (const auto* s : allSettingsFiles)
        known.insert(suite / s->file);
    return known;
}

// How far the killed run had come, told by what it left.
std::string stageOf(const Installation& suite) {
    if (suite.exists(Suite::databaseName))
        return beforeTheMove;
    if (!suite.exists(Suite::newDatabaseName))
        return duringTheCopy;
    int rewritten = 0;
    for (const auto* s : allSettingsFiles)
        rewritten += suite.bytes(s->file) == settingsText(*s, suite.newDatabasePath());
    return afterTheCopy(rewritten);
}

// Checks every invariant of an installation after a crash; returns how many hidden
// temporaries of the tool were left (they can never be taken for a file of the suite).
int expectIntact(const Installation& suite, const fs::path& master, const std::string& when) {
    SCOPED_TRACE(when);
    int database = 0;
    for (const auto name : {Suite::databaseName, Suite::backupName, Suite::newDatabaseName}) {
        const fs::path file = suite / name;
        if (fs::exists(file)) {
            EXPECT_TRUE(sameBytes(file, master)) << "a damaged database at " << file;
            ++database;
        }
    }
    EXPECT_GE(database, 1) << "the database is gone";

    for (const auto* s : allSettingsFiles) {
        const std::string bytes = suite.bytes(s->file);
        EXPECT_TRUE(bytes == settingsText(*s, suite.databasePath()) ||
                    bytes == settingsText(*s, suite.newDatabasePath()))
            << "torn: " << utf8(s->file);
    }

    int temporaries = 0;
    const auto known = knownFiles(suite);
    for (const auto& entry : fs::recursive_directory_iterator(suite.path())) {
        if (entry.is_directory() || known.count(entry.path()))
            continue;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind(".migtmp-", 0), 0u) << "left over: " << entry.path();
        ++temporaries;
    }
    return temporaries;
}

// A second, uninterrupted run from the state a crash left. A kill holds nothing open, and no
// earlier backup lies in the way: the run completes the work, whatever the moment of the kill.
void expectSecondRunEndsWell(const Installation& suite, const fs::path& master) {
    Recorder window;
    RunMigration(window, suite.base());
    ASSERT_GE(window.calls.size(), 2u);
    EXPECT_EQ(window.calls[window.calls.size() - 2], logLine("box", expected::success));
    for (const auto* s : allSettingsFiles) {
        TIniFile settings(suite.base() + s->file);
        const std::u16string database = settings.ReadString(s->section, s->key, u"");
        EXPECT_EQ(database, suite.newDatabasePath()) << utf8(s->file);
        const auto file = platform::posix::resolvePath(database);
        ASSERT_TRUE(file);
        EXPECT_TRUE(sameBytes(*file, master)) << "no intact database at " << *file;
    }
}

TEST_F(CrashTest, KilledAtFiftyMomentsTheInstallationSurvives) {
    std::vector<Moment> moments;
    for (int position = 1; position <= 8; ++position)
        moments.push_back({0us, position, false});
    moments.push_back({0us, -1, true});

    // Whole runs first, to spread the timed kills over the time a run takes once the program
    // and its libraries are in memory: the shorter of two.
    std::chrono::microseconds duration = std::chrono::hours(1);
    for (int run = 0; run < 2; ++run) {
        Installation whole;
        layOut(whole);
        const Ending ending = runUntil(whole, {});
        ASSERT_FALSE(ending.killed);
        expectIntact(whole, master->file(), "after an uninterrupted run");
        EXPECT_TRUE(whole.exists(Suite::newDatabaseName));
        duration = std::min(duration, ending.lived);
    }
    for (int i = 0; i < timedKills; ++i)
        moments.push_back({duration * (i + 1) / (timedKills + 1), -1, false});

    int killed = 0, interrupted = 0, leftovers = 0;
    std::map<std::string, int> stages, timedStages;
    for (const auto& moment : moments) {
        SCOPED_TRACE("killed " + moment.describe());
        Installation suite;
        layOut(suite);
        const Ending ending = runUntil(suite, moment);
        const std::string stage = stageOf(suite);
        killed += ending.killed;
        ++stages[stage];
        if (moment.delay > 0us) {
            // A timed kill that came after the run had ended tests nothing.
            interrupted += ending.interrupted;
            if (ending.interrupted)
                ++timedStages[stage];
        } else {
            EXPECT_TRUE(ending.killed) << "the run ended before it came to its kill";
            EXPECT_EQ(stage, moment.stage());
        }
        leftovers += expectIntact(suite, master->file(), "killed " + moment.describe());
        expectSecondRunEndsWell(suite, master->file());
        if (HasFailure())
            break;
    }
    std::printf("[          ] %d kills over a run of %lld ms (%d of %d timed kills in time), %d "
                "hidden temporaries left\n",
                killed, static_cast<long long>(duration.count() / 1000), interrupted, timedKills,
                leftovers);
    for (const auto& [stage, count] : stages)
        std::printf("[          ] %3d killed %s\n", count, stage.c_str());
    EXPECT_GE(interrupted, timedKills / 2) << "most timed kills came after the run had ended";
    EXPECT_GT(timedStages[beforeTheMove], 0) << "no timed kill landed before the move";
    EXPECT_GT(timedStages[duringTheCopy], 0) << "no timed kill landed during the copy";
}

} // namespace

int main(int argc, char** argv) {
    // A kill leaves the page cache as it was, so memory serves as well as a disk here, and
    // spares the disk some twenty gigabytes of writes.
    if (::access("/dev/shm", W_OK) == 0)
        ::setenv("TMPDIR", "/dev/shm", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
