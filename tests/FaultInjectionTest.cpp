// Real faults under a real migration: a full disk, settings that cannot be written, a
// database on another file system. Each test needs what only root may do (mounts, other
// users) and says so when it skips.

#include "Capabilities.h"
#include "ExpectedTexts.h"
#include "Installation.h"
#include "Recorder.h"
#include "WindowsDriver.h"
#include "migration/PathRules.h"
#include "platform/Unicode.h"
#ifdef POWERCUT_FS
#include "PowerCutLayer.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string errorBox = logLine("box", expected::conversionError);
const std::string successBox = logLine("box", expected::success);

bool isRoot() {
    return ::geteuid() == 0;
}

// A file system mounted for one test and gone after it.
class Mount {
public:
    Mount(const fs::path& target, const char* type, const char* source, unsigned long flags,
          const char* data)
        : target_(target) {
        mounted_ = ::mount(source, target.c_str(), type, flags, data) == 0;
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() {
        if (mounted_)
            ::umount2(target_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path target_;
    bool mounted_ = false;
};

struct Outcome {
    std::vector<std::string> calls;
    std::u16string error; // the message of a settings write that failed
};

Outcome migrate(const Suite& suite, std::function<void(const std::string&)> onCall = {}) {
    Recorder window;
    window.onCall = std::move(onCall);
    const std::u16string error = recordRun(window, suite.base());
    return {window.calls, error};
}

// Runs the migration as another user, as a customer without administrator rights would,
// and hands back what the window was told.
Outcome migrateAs(uid_t user, gid_t group, const Installation& suite) {
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
            ::_exit(3);
        const Outcome outcome = migrate(suite);
        std::string report = utf8(outcome.error) + "\n";
        for (const auto& call : outcome.calls)
            report += call + '\n';
        static_cast<void>(::write(channel[1], report.data(), report.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the migration as another user did not finish");
    Outcome outcome;
    std::size_t line = report.find('\n');
    outcome.error = platform::utf8ToUtf16(report.substr(0, line)).value_or(u"?");
    for (std::size_t next; (next = report.find('\n', line + 1)) != std::string::npos; line = next)
        outcome.calls.push_back(report.substr(line + 1, next - line - 1));
    return outcome;
}

void giveTo(const fs::path& root, uid_t user, gid_t group) {
    ::chown(root.c_str(), user, group);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ::lchown(entry.path().c_str(), user, group);
}

// Bytes free on the file system that holds folder, to its users.
std::uint64_t freeBytes(const fs::path& folder) {
    struct statvfs st {};
    return ::statvfs(folder.c_str(), &st) == 0 ? std::uint64_t{st.f_bfree} * st.f_frsize : 0;
}

// A disk that fills up while the database is copied, after the run found room for the copy:
// the database goes back under its name and nothing of the copy stays.
TEST(FaultInjection, NoSpaceLeftDuringTheCopyPutsTheDatabaseBack) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting a small file system needs root");
    Installation suite;
    Mount disk(suite.folder.path(), "tmpfs", "migrador-full", 0, "size=64m");
    if (!disk.mounted())
        SKIP_WITHOUT(Capability::mount, "this machine refuses to mount a tmpfs");
    suite.addEverything(8 << 20);
    const auto before = suite.snapshot();
    const fs::path filler = suite.folder / "filler";
    const auto fill = [&](const std::string& call) {
        // Another program takes the disk once the copy is due, leaving room for half of it.
        if (call == logLine("status", expected::converting))
            writeBytes(filler, std::string(freeBytes(suite.folder.path()) - (4 << 20), 'f'));
    };

    const Outcome outcome = migrate(suite, fill);

    ASSERT_FALSE(outcome.calls.empty());
    EXPECT_EQ(outcome.calls.back(), "terminate");
    EXPECT_EQ(outcome.calls[outcome.calls.size() - 2], errorBox);
    fs::remove(filler);
    EXPECT_EQ(suite.snapshot(), before) << "the database is back and no partial file remains";
}

// A suite in a temporary folder of its own, named as the tool under test names folders.
struct NamedInstallation : OwnTempFolder, Suite {
    explicit NamedInstallation(const std::function<std::u16string(const fs::path&)>& nameOf)
        : Suite(folder.path(), nameOf(folder.path())) {}
};

// How one build of the tool runs, and how it names what the test lays out.
struct Build {
    // What a run told its window; the Windows build's console program tells only its boxes.
    std::function<std::vector<std::string>(const Suite&)> run;
    std::function<std::u16string(const fs::path&)> folderName;
    // The volume that a folder lies on, as the build names it to its user.
    std::function<std::u16string(const fs::path&)> volumeName;
};

// A database that fits once on its disk but not twice is not touched: nothing is moved or
// copied and no settings file written, and the box says where room lacks and how much.
void expectNoStartWithoutRoom(const Build& build) {
    NamedInstallation suite(build.folderName);
    Mount disk(suite.path(), "tmpfs", "migrador-small", 0, "size=40m");
    if (!disk.mounted())
        SKIP_WITHOUT(Capability::mount, "this machine refuses to mount a tmpfs");
    suite.addEverything(20 << 20);
    const auto before = suite.snapshot();

    const std::vector<std::string> calls = build.run(suite);

    // 20 MiB and what the file system needs beside them; 40 MiB less the suite's files.
    const std::vector<std::string> ending = {
        logLine("box", expected::insufficientSpace(build.volumeName(suite.path()), u"36,1 MB",
                                                   u"19,9 MB")),
        "terminate"};
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), ending);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), logLine("status", expected::movingToBackup)),
              0);
    EXPECT_EQ(suite.snapshot(), before);

    // A backup name taken by an earlier backup stops the move whatever the room: the box says
    // so, rather than asking for room that would not help.
    writeBytes(suite / Suite::backupName, "an earlier backup");
    const auto taken = suite.snapshot();
    const std::vector<std::string> warned = build.run(suite);
    ASSERT_GE(warned.size(), 2u);
    EXPECT_EQ(warned[warned.size() - 2], logLine("box", expected::warning));
    EXPECT_EQ(suite.snapshot(), taken);
}

TEST(FaultInjection, AConversionThatCannotFitDoesNotStart) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting a small file system needs root");
    expectNoStartWithoutRoom({[](const Suite& suite) {
                                  Recorder window;
                                  recordRun(window, suite.base());
                                  return window.calls;
                              },
                              [](const fs::path& folder) { return u16(folder) + u"/"; },
                              [](const fs::path& folder) { return u16(folder); }});
}

// The Windows build takes its free space from the system, through Wine's drive Z:.
TEST(FaultInjection, AConversionThatCannotFitDoesNotStartUnderWine) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting a small file system needs root");
    const auto driver = windowsDriver();
    if (!driver)
        SKIP_WITHOUT(Capability::wine,
                     "no Windows build named in MIGRATOR_WINDOWS_DRIVER (scripts/test names it)");
    const WineServer server;
    TempFolder output;
    expectNoStartWithoutRoom({[&](const Suite& suite) {
                                  ChildProcess tool({.argv = {"wine", *driver, utf8(suite.base())},
                                                     .output = output / "boxes.txt",
                                                     .outputTakesErrors = false});
                                  tool.waitForExit(std::chrono::minutes(2));
                                  std::vector<std::string> lines;
                                  std::istringstream text(readBytes(output / "boxes.txt"));
                                  for (std::string line; std::getline(text, line);)
                                      lines.push_back(line);
                                  return lines;
                              },
                              // Wine names the mount folder as a volume of its own.
                              wineFolderName, wineFolderName});
}

// Where the database lies on a volume of its own, its move to the backup name copies it to the
// installation's volume, which must have the room; the database's volume has its room back
// for the copy to the new name.
TEST(FaultInjection, TheRoomIsLookedForWhereTheMoveCopies) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting small file systems needs root");
    for (const bool roomForTheBackup : {true, false}) {
        SCOPED_TRACE(roomForTheBackup ? "room for the backup" : "no room for the backup");
        Installation suite;
        std::optional<Mount> installationDisk;
        if (!roomForTheBackup) {
            installationDisk.emplace(suite.folder.path(), "tmpfs", "migrador-small", 0, "size=24m");
            if (!installationDisk->mounted())
                SKIP_WITHOUT(Capability::mount, "this machine refuses to mount a tmpfs");
        }
        suite.addModules(true, true, true);
        // Room for the database once, not for its copy beside it.
        Mount databaseDisk(suite.folder / u"Talbrix/Database/Gestão", "tmpfs", "migrador-db", 0,
                           "size=40m");
        if (!databaseDisk.mounted())
            SKIP_WITHOUT(Capability::mount, "this machine refuses to mount a tmpfs");
        suite.addDatabase(20 << 20);
        suite.addAllSettings(suite.databasePath());
        const auto before = suite.snapshot();

        const Outcome outcome = migrate(suite);

        ASSERT_GE(outcome.calls.size(), 2u);
        if (roomForTheBackup) {
            EXPECT_EQ(outcome.calls[outcome.calls.size() - 2], successBox);
            EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
        } else {
            EXPECT_EQ(outcome.calls[outcome.calls.size() - 2],
                      logLine("box", expected::insufficientSpace(u16(suite.folder.path()),
                                                                 u"36,1 MB", u"23,9 MB")));
            EXPECT_EQ(suite.snapshot(), before);
        }
    }
}

// The database server runs as a user of its own: a database converted by root, as with sudo,
// must still open for it. The new file has the old one's owner, group, mode and times; the
// backup, a rename, keeps its own.
TEST(FaultInjection, TheNewDatabaseOpensForWhoeverCouldOpenTheOld) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "giving a file to another user needs root");
    const uid_t server = 65534;
    const gid_t serverGroup = 65534;
    Installation suite;
    suite.addEverything();
    const fs::path database = suite / Suite::databaseName;
    ASSERT_EQ(::chown(database.c_str(), server, serverGroup), 0);
    ASSERT_EQ(::chmod(database.c_str(), 0640), 0);
    const struct timespec times[2] = {{1700000000, 123456789}, {1600000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, database.c_str(), times, 0), 0);

    const Outcome outcome = migrate(suite);

    ASSERT_GE(outcome.calls.size(), 2u);
    EXPECT_EQ(outcome.calls[outcome.calls.size() - 2], successBox);
    EXPECT_EQ(suite.bytes(Suite::newDatabaseName), suite.database);
    for (const auto* name : {&Suite::newDatabaseName, &Suite::backupName}) {
        SCOPED_TRACE(utf8(*name));
        struct stat st {};
        ASSERT_EQ(::stat((suite / *name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, server);
        EXPECT_EQ(st.st_gid, serverGroup);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
    }
}

#ifdef POWERCUT_FS

// A move to another file system that removed its source has moved the database, though the
// flush of the source's folder after it failed. So when the copy after it fails, the database
// goes back under its name: the settings still name it.
TEST(FaultInjection, AMoveThatRemovedItsSourceCountsAsMade) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting a file system of the test's own needs root");
    Installation suite;
    suite.addModules(true, true, true);
    // The database's folder on the layer, whose first folder flush, the one after the database
    // leaves it, fails.
    LayeredFolder database(POWERCUT_FS, suite / u"Talbrix/Database/Gestão", {"failing-fsyncdir=1"});
    if (!database.layer.mounted())
        SKIP_WITHOUT(Capability::fuse, "this machine refuses to mount a file system of FUSE");
    suite.addDatabase(4 << 20);
    suite.addAllSettings(suite.databasePath());
    // A folder at the new name: the copy fails.
    fs::create_directory(suite / Suite::newDatabaseName);
    const auto before = suite.snapshot();

    const Outcome outcome = migrate(suite);

    const auto journal = database.layer.unmount();
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const journal::Record& r) {
        return r.op == journal::Op::failedFsyncdir;
    })) << "no folder flush failed";
    ASSERT_GE(outcome.calls.size(), 2u);
    EXPECT_EQ(outcome.calls[outcome.calls.size() - 2], errorBox);
    EXPECT_TRUE(readBytes(database.backing / "banco.gdb") == suite.database)
        << "the database is not back under its name";
    EXPECT_EQ(entries(database.backing.path()),
              (std::vector<std::string>{"BANCO.FDB", "banco.gdb"}));
    EXPECT_FALSE(suite.exists(Suite::backupName));
}

// A program that does not ask for the locks cuts the database short while it is copied: the
// copy, which holds less than it began with, fails, the database goes back under its name as
// it now is, and no settings file names the new one.
TEST(FaultInjection, ASourceCutShortDuringTheCopyFailsIt) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting a file system of the test's own needs root");
    TempFolder folder;
    constexpr std::size_t size = 16 << 20;
    // The copy's read stalls half way; the file is cut to a quarter meanwhile.
    LayeredFolder disk(POWERCUT_FS, folder.path(),
                       {"stalled-read=" + std::to_string(size / 2) + ":1500"});
    if (!disk.layer.mounted())
        SKIP_WITHOUT(Capability::fuse, "this machine refuses to mount a file system of FUSE");
    Suite suite(folder.path(), folder.base());
    suite.addEverything(size);
    bool cut = false;

    const Outcome outcome = migrate(suite, [&](const std::string& call) {
        if (cut || !call.starts_with("between ") || !disk.layer.stallBegun(0ms))
            return;
        cut = true;
        fs::resize_file(disk.backing / Suite::backupName, size / 4);
    });

    ASSERT_TRUE(cut) << "the copy's read did not stall";
    ASSERT_GE(outcome.calls.size(), 2u);
    EXPECT_EQ(outcome.calls[outcome.calls.size() - 2], errorBox);
    EXPECT_EQ(readBytes(disk.backing / Suite::databaseName), suite.database.substr(0, size / 4));
    EXPECT_FALSE(fs::exists(disk.backing / Suite::newDatabaseName));
    EXPECT_FALSE(fs::exists(disk.backing / Suite::backupName));
    EXPECT_EQ(entries((disk.backing / Suite::databaseName).parent_path()),
              std::vector<std::string>{"banco.gdb"});
    for (const auto* s : allSettingsFiles)
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.databasePath()));
}

// Bytes that the tool's own temporaries take below folder.
std::uint64_t temporariesBelow(const fs::path& folder) {
    std::uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().starts_with(".migtmp-"))
            bytes += entry.file_size();
    return bytes;
}

// A run stopped during its copy ("End task", a power cut, a forced restart) leaves the database
// under the backup name and, where the copy has a name while it is made, that copy beside the
// new name. On a disk with room for one copy, the next run removes it before it looks for room,
// and converts.
void expectTheNextRunCompletesAStoppedOne(
    const std::vector<std::string>& tool,
    const std::function<std::u16string(const fs::path&)>& folderName) {
    TempFolder folder;
    Mount small(folder.path(), "tmpfs", "migrador-stopped", 0, "size=72m");
    if (!small.mounted())
        SKIP_WITHOUT(Capability::mount, "this machine refuses to mount a tmpfs");
    fs::create_directory(folder / "backing");
    fs::create_directory(folder / "suite");
    constexpr std::uint64_t size = 24 << 20;
    TempFolder journal;
    PowerCutLayer layer(POWERCUT_FS, folder / "backing", folder / "suite", journal / "journal",
                        {"stalled-read=" + std::to_string(size * 3 / 4) + ":3000"});
    if (!layer.mounted())
        SKIP_WITHOUT(Capability::fuse, "this machine refuses to mount a file system of FUSE");
    Suite suite(folder / "suite", folderName(folder / "suite"));
    suite.addEverything(size);
    TempFolder output;
    const auto start = [&](const char* name) {
        std::vector<std::string> argv = tool;
        argv.push_back(utf8(suite.base()));
        return std::make_unique<ChildProcess>(
            ChildProcess::Start{.argv = argv, .output = output / name, .outputTakesErrors = false});
    };

    {
        const auto stopped = start("first.txt");
        ASSERT_TRUE(layer.stallBegun(std::chrono::minutes(2))) << "the copy did not begin";
        std::this_thread::sleep_for(500ms);
        stopped->kill(SIGKILL);
        stopped->waitForExit(std::chrono::minutes(1));
    }
    // The layer serves nothing until the read that stalled has ended.
    std::this_thread::sleep_for(3s);
    const std::uint64_t left = temporariesBelow(folder / "backing");
    const std::uint64_t freeBefore = freeBytes(folder.path());
    const std::uint64_t needed = size + size / 256 + (std::uint64_t{16} << 20);
    std::printf("[          ] the stopped run left %.1f MiB of temporaries; %.1f MiB free, "
                "%.1f MiB without them, %.1f MiB needed\n",
                left / 1048576.0, freeBefore / 1048576.0, (freeBefore + left) / 1048576.0,
                needed / 1048576.0);
    EXPECT_FALSE(fs::exists(folder / "backing" / Suite::databaseName));
    ASSERT_EQ(readBytes(folder / "backing" / Suite::backupName), suite.database);
    EXPECT_LT(freeBefore, needed) << "this disk has room for the copy beside what was left";
    EXPECT_GE(freeBefore + left, needed);

    const auto second = start("second.txt");
    ASSERT_EQ(second->waitForExit(std::chrono::minutes(2)), 0);

    std::printf("[          ] after the second run: %.1f MiB free\n",
                freeBytes(folder.path()) / 1048576.0);
    EXPECT_EQ(readBytes(output / "second.txt"), successBox + "\nterminate\n");
    EXPECT_EQ(temporariesBelow(folder / "backing"), 0u);
    EXPECT_TRUE(readBytes(folder / "backing" / Suite::newDatabaseName) == suite.database);
    for (const auto* s : allSettingsFiles)
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.newDatabasePath()));
}

TEST(FaultInjection, TheNextRunCompletesAStoppedOne) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting small file systems needs root");
    expectTheNextRunCompletesAStoppedOne({MIGRATION_DRIVER},
                                         [](const fs::path& folder) { return u16(folder) + u"/"; });
}

TEST(FaultInjection, TheNextRunCompletesAStoppedOneUnderWine) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting small file systems needs root");
    const auto driver = windowsDriver();
    if (!driver)
        SKIP_WITHOUT(Capability::wine,
                     "no Windows build named in MIGRATOR_WINDOWS_DRIVER (scripts/test names it)");
    const WineServer server;
    expectTheNextRunCompletesAStoppedOne({"wine", *driver}, wineFolderName);
}
#endif

TEST(FaultInjection, SettingsThatCannotBeWrittenOrReadAreNamedAndKept) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root,
                     "switching to an unprivileged user and bind mounts need root");
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    struct Case {
        const char* fault;
        std::function<void(Installation&)> inflict;
        bool asNobody;
        // The file cannot be read: the run stops before it would write it.
        bool unreadable = false;
    };
    const Case cases[] = {
        {"a folder in the file's place",
         [](Installation& s) {
             fs::remove(s.folder / transportIni.file);
             fs::create_directory(s.folder / transportIni.file);
         },
         false},
        {"a file without write permission, for a user who may not write it",
         [](Installation& s) {
             ::chown((s.folder / transportIni.file).c_str(), 0, 0);
             ::chmod((s.folder / transportIni.file).c_str(), 0644);
         },
         true},
        {"a read-only file",
         [](Installation& s) { ::chmod((s.folder / transportIni.file).c_str(), 0444); }, false},
        {"a file that this user may not read",
         [](Installation& s) {
             ::chown((s.folder / transportIni.file).c_str(), 0, 0);
             ::chmod((s.folder / transportIni.file).c_str(), 0600);
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Installation suite;
        suite.addEverything();
        ::chmod(suite.folder.path().c_str(), 0755);
        if (c.asNobody)
            giveTo(suite.folder.path(), nobody, nogroup);
        c.inflict(suite);
        const auto before = suite.snapshot();

        const Outcome outcome = c.asNobody ? migrateAs(nobody, nogroup, suite) : migrate(suite);

        const std::u16string file = suite.base() + u"Zorp/Quorvane.ini";
        EXPECT_EQ(outcome.error,
                  c.unreadable ? expected::unableToRead(file) : expected::unableToWrite(file));
        ASSERT_FALSE(outcome.calls.empty());
        // A key is read before its row's status; it is written after it.
        EXPECT_EQ(outcome.calls.back(),
                  c.unreadable ? "pump"
                               : logLine("status", expected::rewriting(u"Zorp/Quorvane.ini")));
        const auto after = suite.snapshot();
        for (const auto* s : {&backOfficeIni, &kitchenIni, &waiterIni})
            EXPECT_EQ(after.at(utf8(s->file)), settingsText(*s, suite.newDatabasePath()));
        for (const auto* s : {&transportIni, &pointOfSaleIni, &fiscalIni})
            EXPECT_EQ(after.at(utf8(s->file)), before.at(utf8(s->file)));
    }
}

TEST(FaultInjection, ReadOnlyMountedSettingsAreNamedAndKept) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "bind mounts need root");
    Installation suite;
    suite.addEverything();
    const fs::path folder = suite.folder / "Kestal";
    Mount bind(folder, nullptr, folder.c_str(), MS_BIND, nullptr);
    if (!bind.mounted() ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        SKIP_WITHOUT(Capability::mount, "this machine refuses a read-only bind mount");
    const auto before = suite.bytes(pointOfSaleIni.file);

    const Outcome outcome = migrate(suite);

    EXPECT_EQ(outcome.error, expected::unableToWrite(suite.base() + u"Kestal/Quorvane.ini"));
    EXPECT_EQ(suite.bytes(pointOfSaleIni.file), before);
    EXPECT_EQ(suite.bytes(transportIni.file), settingsText(transportIni, suite.newDatabasePath()));
}

TEST(FaultInjection, ADatabaseOnAnotherFileSystemIsConverted) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting a file system for the database needs root");
    Installation suite;
    suite.addModules(true, true, true);
    Mount databaseDisk(suite.folder / u"Talbrix/Database/Gestão", "tmpfs", "migrador-db", 0,
                       "size=64m");
    if (!databaseDisk.mounted())
        SKIP_WITHOUT(Capability::mount, "this machine refuses to mount a tmpfs");
    suite.addDatabase(4 << 20);
    suite.addAllSettings(suite.databasePath());

    const Outcome outcome = migrate(suite);

    ASSERT_FALSE(outcome.calls.empty());
    EXPECT_EQ(outcome.calls[outcome.calls.size() - 2], successBox);
    EXPECT_FALSE(suite.exists(Installation::databaseName));
    EXPECT_EQ(suite.bytes(Installation::backupName), suite.database);
    EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
    for (const auto* s : allSettingsFiles)
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.newDatabasePath()));
}

// Whether any extent of the file shares its blocks with another file; nothing when its
// block map cannot be read to its last extent.
std::optional<bool> sharesBlocks(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    constexpr unsigned slots = 256;
    std::vector<char> buffer(sizeof(fiemap) + slots * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    bool shared = false, complete = false;
    for (std::uint64_t start = 0; !complete;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = slots;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
            break;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
            shared = shared || (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
        const fiemap_extent& last = map->fm_extents[map->fm_mapped_extents - 1];
        complete = (last.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        start = last.fe_logical + last.fe_length;
    }
    ::close(fd);
    if (!complete)
        return std::nullopt;
    return shared;
}

// The backup is there to survive what may happen to the database: on a file system that can
// share blocks between files, the copy must not share the backup's.
TEST(FaultInjection, TheNewDatabaseSharesNoBlocksWithTheBackup) {
    if (!isRoot())
        SKIP_WITHOUT(Capability::root, "mounting a file system image needs root");
    TempFolder disk;
    const fs::path image = disk / "xfs.img";
    {
        std::ofstream sparse(image, std::ios::binary);
        sparse.seekp((320 << 20) - 1);
        sparse.put('\0');
    }
    const std::string made = "mkfs.xfs -q -m reflink=1 '" + image.string() + "' 2>/dev/null";
    if (std::system(made.c_str()) != 0)
        SKIP_WITHOUT(Capability::loopMount, "no mkfs.xfs with shared blocks on this machine");
    Installation suite;
    const std::string mount =
        "mount -o loop '" + image.string() + "' '" + suite.folder.path().string() + "'";
    if (std::system(mount.c_str()) != 0)
        SKIP_WITHOUT(Capability::loopMount, "this machine refuses to mount a loop device");
    const struct Unmount {
        fs::path root;
        ~Unmount() { ::umount2(root.c_str(), MNT_DETACH); }
    } unmount{suite.folder.path()};
    suite.addEverything(8 << 20);

    const Outcome outcome = migrate(suite);

    ASSERT_FALSE(outcome.calls.empty());
    EXPECT_EQ(outcome.calls[outcome.calls.size() - 2], successBox);
    EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
    EXPECT_EQ(suite.bytes(Installation::backupName), suite.database);
    const auto shared = sharesBlocks(suite / Suite::newDatabaseName);
    ASSERT_TRUE(shared.has_value()) << "the block map of the new database cannot be read";
    EXPECT_FALSE(*shared);

    // The block map tells shared blocks where there are some: a clone of the backup.
    const fs::path clone = suite.folder / "clone.gdb";
    const int from = ::open((suite / Suite::backupName).c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(clone.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool cloned = from >= 0 && to >= 0 && ::ioctl(to, FICLONE, from) == 0;
    ::close(from);
    ::close(to);
    ASSERT_TRUE(cloned) << "this file system made no clone";
    EXPECT_EQ(sharesBlocks(clone), true);
}

} // namespace

int main(int argc, char** argv) {
    // Mounts made by the tests stay private to this process and vanish with it.
    if (isRoot() && ::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
