#include "migration/MigrationRun.h"
#include "Capabilities.h"
#include "ExpectedTexts.h"
#include "FileHolder.h"
#include "Installation.h"
#include "LargeDatabase.h"
#include "Recorder.h"
#include "migration/PathRules.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Calls start = {"disable", "max 8", "position 0", "pump"};
const Calls readBackOffice = {logLine("status", expected::loadingBackOffice),
                              logLine("status", expected::readingPath),
                              "position 1",
                              "pump",
                              logLine("status", expected::readingExtension),
                              logLine("status", expected::puttingExtension)};
const Calls backupStep = {logLine("status", expected::movingToBackup)};
const Calls copyStep = {logLine("status", expected::converting)};
const Calls converted = backupStep + copyStep + Calls{"position 2", "pump"};
const Calls success = {logLine("status", expected::success), logLine("box", expected::success),
                       "terminate"};
const Calls warning = {logLine("box", expected::warning), "terminate"};
const Calls conversionError = {logLine("box", expected::conversionError), "terminate"};

Calls written(std::u16string_view file, int position) {
    return {logLine("status", expected::rewriting(file)), "position " + std::to_string(position),
            "pump"};
}

const Calls backOfficeRows = written(u"Talbrix/Quorvane.ini", 3) +
                             written(u"Talbrix/Brenmoor/Plessgard.ini", 4) +
                             written(u"Talbrix/Hulvern/Hulvern.ini", 5);
const Calls transportRow = written(u"Zorp/Quorvane.ini", 6);
const Calls pointOfSaleRows =
    written(u"Kestal/Quorvane.ini", 7) + written(u"Kestal/Trusket.ini", 8);

struct Fixture {
    void run() { RunMigration(window, suite.base()); }

    void expectEverySettingsFileHolds(const std::u16string& value) const {
        for (const auto* s : allSettingsFiles)
            EXPECT_EQ(suite.bytes(s->file), settingsText(*s, value)) << utf8(s->file);
    }

    Installation suite;
    Recorder window;
};

TEST(MigrationRun, ConvertsTheDatabaseAndRewritesEverySettingsFile) {
    Fixture f;
    f.suite.addEverything();
    f.suite.addSettings(fiscalIni, u"servidor:c:\\dados\\Razão\\banco.gdb");

    f.run();

    EXPECT_EQ(f.window.steps(), start + readBackOffice + converted + backOfficeRows + transportRow +
                                    pointOfSaleRows + success);
    EXPECT_FALSE(f.suite.exists(Installation::databaseName));
    EXPECT_EQ(f.suite.bytes(Installation::backupName), f.suite.database);
    EXPECT_EQ(f.suite.bytes(Installation::newDatabaseName), f.suite.database);
    for (const auto* s : {&backOfficeIni, &kitchenIni, &waiterIni, &transportIni, &pointOfSaleIni})
        EXPECT_EQ(f.suite.bytes(s->file), settingsText(*s, f.suite.newDatabasePath()));
    EXPECT_EQ(f.suite.bytes(fiscalIni.file),
              settingsText(fiscalIni, u"SERVIDOR:C:\\DADOS\\RAZãO\\BANCO.FDB"));
}

TEST(MigrationRun, WithoutAnyModuleTouchesNothing) {
    Fixture f;
    f.suite.addDatabase();
    f.suite.addAllSettings(f.suite.databasePath());
    const auto before = f.suite.snapshot();

    f.run();

    EXPECT_EQ(f.window.steps(), start + success);
    EXPECT_EQ(f.suite.snapshot(), before);
}

TEST(MigrationRun, EachGroupRunsWhenItsExecutableIsThere) {
    struct Case {
        bool backOffice, transport, pointOfSale;
        Calls calls;
    };
    // The database path ends in FDB already, so no conversion is due.
    const Case cases[] = {
        {false, true, false, start + transportRow + success},
        {false, false, true, start + pointOfSaleRows + success},
        {true, false, false, start + readBackOffice + backOfficeRows + success},
        {false, true, true, start + transportRow + pointOfSaleRows + success},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.suite.addModules(c.backOffice, c.transport, c.pointOfSale);
        f.suite.addAllSettings(u"c:\\dados\\banco.fdb");

        f.run();

        EXPECT_EQ(f.window.steps(), c.calls);
        const std::pair<const SettingsFile*, bool> rows[] = {
            {&backOfficeIni, c.backOffice},   {&kitchenIni, c.backOffice},
            {&waiterIni, c.backOffice},       {&transportIni, c.transport},
            {&pointOfSaleIni, c.pointOfSale}, {&fiscalIni, c.pointOfSale}};
        for (const auto& [s, ran] : rows)
            EXPECT_EQ(f.suite.bytes(s->file),
                      settingsText(*s, ran ? u"C:\\DADOS\\BANCO.FDB" : u"c:\\dados\\banco.fdb"))
                << utf8(s->file);
    }
}

TEST(MigrationRun, MissingOrShortPathsAreWrittenAsFdb) {
    for (const std::u16string value : {u"", u"x", u"ab", u"abc", u"fdb"}) {
        Fixture f;
        f.suite.addModules(true, false, false);
        f.suite.addAllSettings(value);

        f.run();

        EXPECT_EQ(f.window.steps(), start + readBackOffice + backOfficeRows + success);
        for (const auto* s : {&backOfficeIni, &kitchenIni, &waiterIni})
            EXPECT_EQ(f.suite.bytes(s->file), settingsText(*s, u"FDB")) << utf8(value);
    }
}

TEST(MigrationRun, MissingSettingsFilesAreCreatedWithFdb) {
    Fixture f;
    f.suite.addModules(true, false, false);

    f.run();

    EXPECT_EQ(f.window.steps(), start + readBackOffice + backOfficeRows + success);
    EXPECT_EQ(f.suite.bytes(backOfficeIni.file), "[ConfiguracaoLocal]\r\nCaminhoBanco=FDB\r\n");
    EXPECT_EQ(f.suite.bytes(kitchenIni.file), "[DADOS]\r\nBASEDADOS=FDB\r\n");
    EXPECT_EQ(f.suite.bytes(waiterIni.file), "[DADOS]\r\nBASEDADOS=FDB\r\n");
}

TEST(MigrationRun, AFileAtTheNewPathMeansNoConversion) {
    Fixture f;
    f.suite.addEverything();
    writeBytes(f.suite.folder / Installation::newDatabaseName, "already converted");

    f.run();

    EXPECT_EQ(f.window.steps(),
              start + readBackOffice + backOfficeRows + transportRow + pointOfSaleRows + success);
    EXPECT_EQ(f.suite.bytes(Installation::databaseName), f.suite.database);
    EXPECT_EQ(f.suite.bytes(Installation::newDatabaseName), "already converted");
    EXPECT_FALSE(f.suite.exists(Installation::backupName));
    f.expectEverySettingsFileHolds(f.suite.newDatabasePath());
}

TEST(MigrationRun, ADatabaseThatCannotBeMovedStopsWithTheWarning) {
    for (const bool held : {false, true}) {
        Fixture f;
        f.suite.addEverything();
        if (!held)
            writeBytes(f.suite.folder / Installation::backupName, "earlier backup");
        const auto before = f.suite.snapshot();
        {
            // Held the way the database server holds it while the suite runs.
            std::optional<FileHolder> holder;
            if (held) {
                holder.emplace(f.suite.folder / Installation::databaseName);
                ASSERT_TRUE(holder->holding());
            }
            f.run();
        }
        EXPECT_EQ(f.window.steps(), start + readBackOffice + backupStep + warning)
            << (held ? "held" : "backup name taken");
        EXPECT_EQ(f.suite.snapshot(), before);
    }
}

// Copying used to fail unnoticed: the settings then named a database that was not there.
TEST(MigrationRun, AFailedCopyPutsTheDatabaseBackAndWritesNothing) {
    Fixture f;
    f.suite.addEverything();
    // A folder at the new name lets the move succeed and the copy fail.
    fs::create_directory(f.suite.folder / Installation::newDatabaseName);
    const auto before = f.suite.snapshot();

    f.run();

    EXPECT_EQ(f.window.steps(), start + readBackOffice + backupStep + copyStep + conversionError);
    EXPECT_EQ(f.suite.snapshot(), before);
}

#ifdef __linux__
// Counts the opens of a file, as the kernel tells of them. Its closes are watched too: the
// kernel tells two opens in a row, unread, as one.
class Opens {
public:
    explicit Opens(const fs::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_CLOSE);
    }
    Opens(const Opens&) = delete;
    Opens& operator=(const Opens&) = delete;
    ~Opens() { ::close(fd_); }
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count_ += (event->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return count_;
    }

private:
    int fd_;
    int count_ = 0;
};
#endif

// A virus scanner that holds the backup for a while, as scanners hold a file just renamed,
// keeps the copy from reading it and the database's way back from renaming it. The way back
// is tried again, and the database returns once the scanner lets go.
TEST(MigrationRun, AFailedCopyPutsTheDatabaseBackOnceTheBackupIsLetGo) {
    using Clock = std::chrono::steady_clock;
    Fixture f;
    f.suite.addEverything();
    fs::create_directory(f.suite.folder / Installation::newDatabaseName);
    const auto before = f.suite.snapshot();
    std::optional<FileHolder> scanner;
    Clock::time_point heldSince;
    std::optional<bool> backWhileHeld;
#ifdef __linux__
    std::optional<Opens> opens;
    int opensWhileHeld = 0;
#endif
    f.window.onCall = [&](const std::string& call) {
        // Held before the copy begins, and let go a while later, at a pump of the way back.
        if (call == copyStep.front()) {
            scanner.emplace(f.suite / Installation::backupName);
            heldSince = Clock::now();
#ifdef __linux__
            opens.emplace(f.suite / Installation::backupName);
#endif
        } else if (scanner && call == "pump" &&
                   Clock::now() - heldSince >= std::chrono::milliseconds(300)) {
            backWhileHeld = fs::exists(f.suite / Installation::databaseName);
#ifdef __linux__
            opensWhileHeld = opens->count();
#endif
            scanner.reset();
        }
    };

    f.run();

    ASSERT_TRUE(backWhileHeld) << "the run ended while the scanner held the backup";
    EXPECT_FALSE(*backWhileHeld) << "the database went back while the scanner held the backup";
#ifdef __linux__
    // The copy's open and at least one of the way back.
    EXPECT_GE(opensWhileHeld, 2) << "the way back was not tried while the backup was held";
#endif
    EXPECT_EQ(f.window.steps().back(), "terminate");
    EXPECT_EQ(f.window.steps()[f.window.steps().size() - 2], conversionError.front());
    EXPECT_EQ(f.suite.snapshot(), before);
}

// A scanner that holds the backup for longer than the way back waits: the database stays whole
// under the backup name, from which the next run converts it, and no settings file changes.
TEST(MigrationRun, AWayBackThatWaitsInVainLeavesTheDatabaseUnderTheBackupName) {
    Fixture f;
    f.suite.addEverything();
    fs::create_directory(f.suite.folder / Installation::newDatabaseName);
    std::optional<FileHolder> scanner;
    f.window.onCall = [&](const std::string& call) {
        if (call == copyStep.front())
            scanner.emplace(f.suite / Installation::backupName);
    };

    f.run();

    ASSERT_TRUE(scanner && scanner->holding());
    scanner.reset();
    EXPECT_EQ(f.window.steps(), start + readBackOffice + backupStep + copyStep + conversionError);
    EXPECT_FALSE(f.suite.exists(Installation::databaseName));
    EXPECT_EQ(f.suite.bytes(Installation::backupName), f.suite.database);
    f.expectEverySettingsFileHolds(f.suite.databasePath());
}

// Any error during the conversion, here one of the window's as the copy is about to begin, takes
// the run to the way back: the database returns under its name, the installation is as it was,
// and the conversion error shows.
TEST(MigrationRun, AnErrorDuringTheConversionPutsTheDatabaseBack) {
    Fixture f;
    f.suite.addEverything();
    const auto before = f.suite.snapshot();
    f.window.onCall = [&](const std::string& call) {
        if (call == copyStep.front())
            throw std::runtime_error("no memory for the copy");
    };

    f.run();

    EXPECT_EQ(f.window.steps(), start + readBackOffice + backupStep + copyStep + conversionError);
    EXPECT_EQ(f.suite.snapshot(), before);
}

// When the database cannot go back, because another file has taken its name, it stays whole
// under the backup name and no settings file changes. Once the cause is gone, a second run
// finds no database under the old name and converts it from the backup.
TEST(MigrationRun, ADatabaseThatCannotGoBackStaysWholeUnderTheBackupName) {
    Fixture f;
    f.suite.addEverything();
    fs::create_directory(f.suite.folder / Installation::newDatabaseName);
    f.window.onCall = [&](const std::string& call) {
        if (call == copyStep.front())
            writeBytes(f.suite / Installation::databaseName, "another program's file");
    };

    f.run();

    EXPECT_EQ(f.window.steps(), start + readBackOffice + backupStep + copyStep + conversionError);
    EXPECT_EQ(f.suite.bytes(Installation::backupName), f.suite.database);
    EXPECT_EQ(f.suite.bytes(Installation::databaseName), "another program's file");
    f.expectEverySettingsFileHolds(f.suite.databasePath());

    fs::remove(f.suite.folder / Installation::newDatabaseName);
    fs::remove(f.suite.folder / Installation::databaseName);
    Recorder second;
    RunMigration(second, f.suite.base());

    EXPECT_EQ(second.steps(), start + readBackOffice + converted + backOfficeRows + transportRow +
                                  pointOfSaleRows + success);
    EXPECT_EQ(f.suite.bytes(Installation::newDatabaseName), f.suite.database);
    EXPECT_EQ(f.suite.bytes(Installation::backupName), f.suite.database);
    f.expectEverySettingsFileHolds(f.suite.newDatabasePath());
}

// Where the session ends under the database's work, the window asks the run to stop before it
// answers. The database is back under its name by then, and nothing else changed: no copy, no
// temporary, no settings file. The run then ends without a box.
TEST(MigrationRun, ASessionThatEndsDuringTheConversionLeavesTheInstallationAsItWas) {
    for (const auto& moment : {backupStep.front(), copyStep.front()}) {
        SCOPED_TRACE(moment);
        Fixture f;
        f.suite.addEverything();
        const auto before = f.suite.snapshot();
        std::optional<std::map<std::string, std::string>> whenAnswered;
        f.window.onCall = [&](const std::string& call) {
            if (call == moment) {
                ASSERT_TRUE(f.window.endSession) << "no database work under way";
                f.window.endSession();
                whenAnswered = f.suite.snapshot();
            }
        };

        f.run();

        ASSERT_TRUE(whenAnswered);
        EXPECT_EQ(*whenAnswered, before) << "the installation was not as before the run by the "
                                            "time the window answered";
        EXPECT_EQ(f.window.steps(), start + readBackOffice + backupStep +
                                        (moment == copyStep.front() ? copyStep : Calls{}) +
                                        Calls{"terminate"});
        EXPECT_EQ(f.suite.snapshot(), before);
    }
}

// The system may end the session as soon as no database work goes on: a box, whichever the
// ending, comes only once it is over.
TEST(MigrationRun, TheDatabaseWorkIsOverBeforeAnyBox) {
    const std::pair<const char*, std::function<void(Installation&)>> endings[] = {
        {"success", [](Installation&) {}},
        {"the warning",
         [](Installation& s) { writeBytes(s / Installation::backupName, "earlier backup"); }},
        {"the conversion error",
         [](Installation& s) { fs::create_directory(s / Installation::newDatabaseName); }},
    };
    for (const auto& [ending, prepare] : endings) {
        SCOPED_TRACE(ending);
        Fixture f;
        f.suite.addEverything();
        prepare(f.suite);

        f.run();

        const Calls& calls = f.window.calls;
        const auto begun = std::find(calls.begin(), calls.end(), "database work");
        const auto over = std::find(calls.begin(), calls.end(), "database work done");
        const auto box = std::find_if(calls.begin(), calls.end(),
                                      [](const std::string& c) { return c.starts_with("box "); });
        ASSERT_NE(box, calls.end());
        EXPECT_LT(begun, std::find(calls.begin(), calls.end(), backupStep.front()));
        EXPECT_LT(over, box);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "database work"), 1);
    }
}

// A run stopped during its copy (a power cut, "End task") left the database under the backup
// name and its copies' temporaries beside both names. The next run removes those, and only
// those, and converts from the backup.
TEST(MigrationRun, TheNextRunCompletesAStoppedOne) {
    Fixture f;
    f.suite.addModules(true, true, true);
    f.suite.addAllSettings(f.suite.databasePath());
    f.suite.database = Suite::databaseContent(64 * 1024);
    writeBytes(f.suite / Installation::backupName, f.suite.database);
    const fs::path databaseFolder = (f.suite / Installation::databaseName).parent_path();
    const fs::path backupFolder = (f.suite / Installation::backupName).parent_path();
    for (const auto& folder : {databaseFolder, backupFolder})
        writeBytes(folder / ".migtmp-0123456789", "half a copy");
    writeBytes(databaseFolder / "notas.migtmp", "the customer's");

    f.run();

    EXPECT_EQ(f.window.steps(), start + readBackOffice + converted + backOfficeRows + transportRow +
                                    pointOfSaleRows + success);
    EXPECT_EQ(f.suite.bytes(Installation::newDatabaseName), f.suite.database);
    EXPECT_EQ(f.suite.bytes(Installation::backupName), f.suite.database);
    EXPECT_EQ(entries(databaseFolder), (std::vector<std::string>{"BANCO.FDB", "notas.migtmp"}));
    EXPECT_FALSE(fs::exists(backupFolder / ".migtmp-0123456789"));
    f.expectEverySettingsFileHolds(f.suite.newDatabasePath());
}

// A database path that the system refuses as a name (a character no name may hold, where a
// host's name was meant) names no file: neither a terminal's missing database nor a server's.
// Nothing is written.
TEST(MigrationRun, ADatabasePathThatIsNoNameIsAConversionError) {
    Fixture f;
    f.suite.addEverything();
    f.suite.addAllSettings(u"CAIXA*JOÃO:" + f.suite.databasePath());
    const auto before = f.suite.snapshot();

    f.run();

    EXPECT_EQ(f.window.steps(), start + readBackOffice + backupStep + copyStep + conversionError);
    EXPECT_EQ(f.suite.snapshot(), before);
}

// The suite on a server and its terminals: the settings name the database through the
// database server, by any name of the server. Whatever the host, the file here decides: a
// server has it and converts it, a terminal has none and only moves its settings to the new
// name, which keeps the host.
TEST(MigrationRun, TheFileHereDecidesWhateverTheHost) {
    enum class Here { database, nothing, backup, newDatabase };
    struct Case {
        const char* what;
        std::u16string host;
        Here here;
        Calls conversion;
    };
    const Case cases[] = {
        {"a terminal", u"192.168.0.10:", Here::nothing, converted},
        {"the server as localhost", u"localhost:", Here::database, converted},
        {"the server by its port", u"127.0.0.1/3050:", Here::database, converted},
        {"the server by another of its names", u"servidor-principal:", Here::database, converted},
        {"converted already", u"localhost:", Here::newDatabase, {}},
        {"no file and no backup", u"", Here::nothing, converted},
        {"a backup of a run that stopped", u"", Here::backup, converted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.suite.addModules(true, true, true);
        const std::u16string value = c.host + f.suite.databasePath();
        f.suite.addAllSettings(value);
        const std::string earlier = "the earlier run's backup";
        if (c.here == Here::database)
            f.suite.addDatabase();
        if (c.here == Here::backup)
            writeBytes(f.suite / Installation::backupName, earlier);
        if (c.here == Here::newDatabase)
            writeBytes(f.suite / Installation::newDatabaseName, "converted already");

        f.run();

        EXPECT_EQ(f.window.steps(), start + readBackOffice + c.conversion + backOfficeRows +
                                        transportRow + pointOfSaleRows + success);
        f.expectEverySettingsFileHolds(NewDatabasePath(value));
        EXPECT_FALSE(f.suite.exists(Installation::databaseName));
        // The new file here as the value written names it: after a host, a POSIX path keeps
        // its case.
        const std::u16string named = LocalDatabaseFile(NewDatabasePath(value));
        const fs::path newFile = (f.suite / Installation::databaseName).parent_path() /
                                 named.substr(named.find_last_of(u"/\\") + 1);
        switch (c.here) {
        case Here::database:
            EXPECT_EQ(f.suite.bytes(Installation::backupName), f.suite.database);
            EXPECT_EQ(readBytes(newFile), f.suite.database);
            break;
        case Here::nothing:
            EXPECT_FALSE(f.suite.exists(Installation::backupName));
            EXPECT_FALSE(fs::exists(newFile));
            EXPECT_FALSE(f.suite.exists(Installation::newDatabaseName));
            break;
        case Here::backup:
            EXPECT_EQ(f.suite.bytes(Installation::backupName), earlier);
            EXPECT_EQ(readBytes(newFile), earlier);
            break;
        case Here::newDatabase:
            EXPECT_FALSE(f.suite.exists(Installation::backupName));
            EXPECT_EQ(f.suite.bytes(Installation::newDatabaseName), "converted already");
            break;
        }
    }
}

// Only a machine where the system says that no database is there counts as one that holds
// none: a database that cannot be looked at, here a folder in its place, is no terminal's,
// and the settings keep naming it.
TEST(MigrationRun, ADatabaseThatCannotBeLookedAtIsAConversionError) {
    Fixture f;
    f.suite.addModules(true, true, true);
    f.suite.addAllSettings(u"localhost:" + f.suite.databasePath());
    fs::create_directory(f.suite / Installation::databaseName);
    const auto before = f.suite.snapshot();

    f.run();

    EXPECT_EQ(f.window.steps(), start + readBackOffice + backupStep + copyStep + conversionError);
    EXPECT_EQ(f.suite.snapshot(), before);
}

// Without its own folder the tool would take every name from the folder it was started in;
// in a folder too deep for the system's names, a module would count as not installed.
TEST(MigrationRun, WithoutAUsableBaseFolderNothingIsTouched) {
    const auto tooDeep = [](const std::u16string& base) {
        return base + std::u16string(platform::longestPathName() - base.size() - 20, u'p') +
               std::u16string(1, platform::pathDelimiters()[0]);
    };
    const std::pair<const char*, std::function<std::u16string(const std::u16string&)>> cases[] = {
        {"none", [](const std::u16string&) { return std::u16string(); }},
        {"too deep", tooDeep},
    };
    for (const auto& [what, baseOf] : cases) {
        SCOPED_TRACE(what);
        Fixture f;
        f.suite.addEverything();
        const auto before = f.suite.snapshot();
        const auto previous = fs::current_path();
        fs::current_path(f.suite.folder.path());

        RunMigration(f.window, baseOf(f.suite.base()));

        fs::current_path(previous);
        const Calls noFolder = {logLine("box", expected::noFolder), "terminate"};
        EXPECT_EQ(f.window.steps(), start + noFolder);
        EXPECT_EQ(f.suite.snapshot(), before);
    }
}

TEST(MigrationRun, AFailedSettingsWriteStopsTheRunWithoutEndingTheProgram) {
    Fixture f;
    f.suite.addEverything();
    fs::remove_all(f.suite.folder / "Talbrix/Brenmoor");
    const auto untouched = {&waiterIni, &transportIni, &pointOfSaleIni, &fiscalIni};

    EXPECT_EQ(recordRun(f.window, f.suite.base()),
              expected::unableToWrite(f.suite.base() + u"Talbrix/Brenmoor/Plessgard.ini"))
        << "the write into a missing folder did not fail";

    EXPECT_EQ(f.window.steps(),
              start + readBackOffice + converted + written(u"Talbrix/Quorvane.ini", 3) +
                  Calls{logLine("status", expected::rewriting(u"Talbrix/Brenmoor/Plessgard.ini"))});
    EXPECT_EQ(f.suite.bytes(backOfficeIni.file),
              settingsText(backOfficeIni, f.suite.newDatabasePath()));
    EXPECT_FALSE(f.suite.exists(kitchenIni.file));
    for (const auto* s : untouched)
        EXPECT_EQ(f.suite.bytes(s->file), settingsText(*s, f.suite.databasePath()));
}

#ifdef _WIN32
// A program that reads the database sharing its removal, as a search indexer or a sync client
// reads files, does not keep it from moving to another volume; but the old name stays until
// that program lets go. The run judges the move by its own answer and goes on to the copy.
TEST(MigrationRun, AMovedDatabaseWhoseOldNameLingersIsConverted) {
    const auto elsewhere = anotherFileSystem();
    if (!elsewhere)
        SKIP_WITHOUT(Capability::otherFileSystem,
                     "no other file system to put the database on (Z:\\dev\\shm)");
    const LargeInstallation suite(std::uint64_t{8} << 20, elsewhere);
    const std::u16string databaseFile = suite.databasePath();
    Recorder window;
    {
        const platform::win32::ScopedHandle reader(
            CreateFileW(reinterpret_cast<const wchar_t*>(databaseFile.c_str()), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);

        RunMigration(window, suite.base());

        EXPECT_TRUE(platform::fileExists(databaseFile, true))
            << "the old name went at once: this test shows nothing";
    }
    EXPECT_EQ(window.steps(), start + readBackOffice + converted + backOfficeRows + transportRow +
                                  pointOfSaleRows + success);
    EXPECT_EQ(suite.damage(), std::vector<std::string>{});
}
#endif

} // namespace
