#include "Capabilities.h"
#include "FileHolder.h"
#include "Installation.h"
#include "LargeDatabase.h"
#include "ProgressLog.h"
#include "TempFolder.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include "platform/posix/Copy.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// Larger than two pieces of a copy, ending in part of one.
const std::string largerThanAPiece = Suite::databaseContent((std::size_t{9} << 20) + 4099);

bool makeSymlink(const fs::path& target, const fs::path& link, bool folder) {
    std::error_code error;
    if (folder)
        fs::create_directory_symlink(target, link, error);
    else
        fs::create_symlink(target, link, error);
    return !error;
}

TEST(FileExists, TellsFilesFromFoldersAndFollowsLinks) {
    TempFolder tmp;
    writeBytes(tmp / "file.gdb", "x");
    fs::create_directory(tmp / "folder");
    EXPECT_TRUE(platform::fileExists(tmp.name(u"file.gdb"), true));
    EXPECT_FALSE(platform::fileExists(tmp.name(u"folder"), true));
    EXPECT_FALSE(platform::fileExists(tmp.name(u"missing.gdb"), true));
    EXPECT_FALSE(platform::fileExists(tmp.name(u"missing/file.gdb"), true));
    EXPECT_FALSE(platform::fileExists(u"", true));
    EXPECT_FALSE(platform::fileExists(tmp.name(std::u16string(u"file.gdb\0x", 10)), true));

    if (!makeSymlink(tmp / "file.gdb", tmp / "to-file", false) ||
        !makeSymlink(tmp / "folder", tmp / "to-folder", true) ||
        !makeSymlink(tmp / "gone", tmp / "broken", false))
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    EXPECT_TRUE(platform::fileExists(tmp.name(u"to-file"), true));
    EXPECT_FALSE(platform::fileExists(tmp.name(u"to-folder"), true));
    EXPECT_FALSE(platform::fileExists(tmp.name(u"broken"), true));
}

TEST(Move, RenamesAndNeverReplaces) {
    TempFolder tmp;
    writeBytes(tmp / "a.gdb", largerThanAPiece);
    writeBytes(tmp / "b.gdb", "backup");
    EXPECT_FALSE(platform::moveFile(tmp.name(u"a.gdb"), tmp.name(u"b.gdb")));
    EXPECT_TRUE(readBytes(tmp / "a.gdb") == largerThanAPiece);
    EXPECT_EQ(readBytes(tmp / "b.gdb"), "backup");

    fs::create_directory(tmp / "sub");
    ProgressLog progress;
    EXPECT_TRUE(
        platform::moveFile(tmp.name(u"a.gdb"), tmp.name(u"sub/c.gdb"), progress.listener()));
    EXPECT_FALSE(fs::exists(tmp / "a.gdb"));
    EXPECT_TRUE(readBytes(tmp / "sub" / "c.gdb") == largerThanAPiece);
    EXPECT_TRUE(progress.told.empty()) << "a rename copies nothing to tell of";
}

// A folder of the test's own on the temporary folder's file system, and one on another, where
// a move has to copy.
class AcrossFileSystems : public testing::Test {
protected:
    void SetUp() override {
        const auto elsewhere = anotherFileSystem();
        if (!elsewhere)
            SKIP_WITHOUT(Capability::otherFileSystem, "no other file system to move from");
        otherFolder.emplace(*elsewhere);
    }

    TempFolder target;
    std::optional<TempFolder> otherFolder;
};

// A move to another file system copies, tells its progress as it goes, and removes the source
// once the copy is whole; it never replaces what stands at the destination.
TEST_F(AcrossFileSystems, AMoveCopiesThenRemoves) {
    const TempFolder& other = *otherFolder;
    writeBytes(other / "banco.gdb", largerThanAPiece);
#ifndef _WIN32
    ::chmod((other / "banco.gdb").c_str(), 0640);
#endif
    writeBytes(target / "taken.gdb", "keep");

    EXPECT_FALSE(platform::moveFile(other.name(u"banco.gdb"), target.name(u"taken.gdb")));
    EXPECT_EQ(readBytes(target / "taken.gdb"), "keep");
    EXPECT_TRUE(fs::exists(other / "banco.gdb"));

    ProgressLog progress;
    EXPECT_TRUE(platform::moveFile(other.name(u"banco.gdb"), target.name(u"moved.gdb"),
                                   progress.listener()));
    EXPECT_FALSE(fs::exists(other / "banco.gdb"));
    EXPECT_TRUE(readBytes(target / "moved.gdb") == largerThanAPiece);
    EXPECT_TRUE(progress.wentTheWholeWay(largerThanAPiece.size()));
#ifndef _WIN32
    EXPECT_EQ(fs::status(target / "moved.gdb").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(entries(target.path()), (std::vector<std::string>{"moved.gdb", "taken.gdb"}));
}

// A read-only source moves as a rename would move it, and its copy stays read-only.
TEST_F(AcrossFileSystems, AReadOnlySourceMoves) {
    const TempFolder& other = *otherFolder;
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    writeBytes(other / "banco.gdb", largerThanAPiece);
    fs::permissions(other / "banco.gdb", writable, fs::perm_options::remove);

    EXPECT_TRUE(platform::moveFile(other.name(u"banco.gdb"), target.name(u"moved.gdb")));
    EXPECT_FALSE(fs::exists(other / "banco.gdb"));
    EXPECT_TRUE(readBytes(target / "moved.gdb") == largerThanAPiece);
    EXPECT_EQ(fs::status(target / "moved.gdb").permissions() & writable, fs::perms::none);
    EXPECT_EQ(entries(target.path()), std::vector<std::string>{"moved.gdb"});
    fs::permissions(target / "moved.gdb", fs::perms::owner_write, fs::perm_options::add);
}

// An error that the progress throws stops the copy, reaches the caller, and leaves the
// destination as it was and nothing beside it; a move leaves its source where it was.
TEST_F(AcrossFileSystems, AProgressThatThrowsStopsTheCopyAndLeavesNothing) {
    const TempFolder& other = *otherFolder;
    writeBytes(other / "banco.gdb", largerThanAPiece);
    writeBytes(target / "banco.fdb", "old");
    const platform::Progress throwing = [](std::uint64_t, std::uint64_t) {
        throw std::runtime_error("stop");
    };
    EXPECT_THROW(
        platform::copyFile(other.name(u"banco.gdb"), target.name(u"banco.fdb"), false, throwing),
        std::runtime_error);
    EXPECT_EQ(readBytes(target / "banco.fdb"), "old");
    EXPECT_THROW(platform::moveFile(other.name(u"banco.gdb"), target.name(u"moved.gdb"), throwing),
                 std::runtime_error);
    EXPECT_TRUE(readBytes(other / "banco.gdb") == largerThanAPiece);
    EXPECT_EQ(entries(target.path()), std::vector<std::string>{"banco.fdb"});
    EXPECT_EQ(entries(other.path()), std::vector<std::string>{"banco.gdb"});
}

// A stop asked for while a copy goes ends it, whenever it comes: the destination stays as it
// was, with nothing beside it, and a move leaves its source where it was.
TEST_F(AcrossFileSystems, AStopEndsTheCopyAndLeavesNothing) {
    const TempFolder& other = *otherFolder;
    writeBytes(other / "banco.gdb", largerThanAPiece);
    writeBytes(target / "banco.fdb", "old");
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "asked before it began" : "asked as it told its progress");
        std::stop_source stop;
        if (before)
            stop.request_stop();
        const platform::Progress stopping = [&](std::uint64_t, std::uint64_t) {
            stop.request_stop();
        };
        EXPECT_EQ(platform::copyFile(other.name(u"banco.gdb"), target.name(u"banco.fdb"), false,
                                     stopping, stop.get_token())
                      .failure,
                  platform::FileFailure::stopped);
        EXPECT_EQ(platform::moveFile(other.name(u"banco.gdb"), target.name(u"moved.gdb"), stopping,
                                     stop.get_token())
                      .failure,
                  platform::FileFailure::stopped);
        EXPECT_EQ(readBytes(target / "banco.fdb"), "old");
        EXPECT_TRUE(readBytes(other / "banco.gdb") == largerThanAPiece);
        EXPECT_EQ(entries(target.path()), std::vector<std::string>{"banco.fdb"});
        EXPECT_EQ(entries(other.path()), std::vector<std::string>{"banco.gdb"});
    }
}

// The reasons a move or a copy gives, which the run acts on.
TEST(Move, TellsWhyItFailed) {
    TempFolder tmp;
    writeBytes(tmp / "banco.gdb", "database");
    writeBytes(tmp / "taken.gdb", "backup");
    using platform::FileFailure;
    EXPECT_EQ(platform::moveFile(tmp.name(u"missing.gdb"), tmp.name(u"x.gdb")).failure,
              FileFailure::absent);
    EXPECT_EQ(platform::moveFile(tmp.name(u"missing/banco.gdb"), tmp.name(u"x.gdb")).failure,
              FileFailure::absent);
    EXPECT_EQ(platform::moveFile(tmp.name(u"banco.gdb"), tmp.name(u"taken.gdb")).failure,
              FileFailure::exists);
    EXPECT_EQ(platform::copyFile(tmp.name(u"banco.gdb"), tmp.name(u"taken.gdb"), true).failure,
              FileFailure::exists);
    EXPECT_EQ(platform::copyFile(tmp.name(u"missing.gdb"), tmp.name(u"x.gdb"), false).failure,
              FileFailure::absent);
    {
        const FileHolder holder(tmp / "banco.gdb");
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(platform::moveFile(tmp.name(u"banco.gdb"), tmp.name(u"x.gdb")).failure,
                  FileFailure::inUse);
    }
    const platform::FileResult moved =
        platform::moveFile(tmp.name(u"banco.gdb"), tmp.name(u"x.gdb"));
    EXPECT_TRUE(moved);
    EXPECT_FALSE(moved.sourceGone) << "only a failed move tells that its source is gone";
}

// Only where the system says that nothing stands at a name is it absent: a folder in its place,
// or a file, is there.
TEST(FileAbsent, OnlyWhereTheSystemSaysNothingIsThere) {
    TempFolder tmp;
    writeBytes(tmp / "banco.gdb", "database");
    fs::create_directory(tmp / "folder.gdb");
    const std::pair<std::u16string, bool> cases[] = {
        {tmp.name(u"missing.gdb"), true},
        {tmp.name(u"missing/banco.gdb"), true},
        {tmp.name(u"banco.gdb/banco.gdb"), true},
        {tmp.name(u"banco.gdb"), false},
        {tmp.name(u"BANCO.GDB"), false},
        {tmp.name(u"folder.gdb"), false},
        // A name that the system refuses is no answer.
        {tmp.name(u"CAIXA*JOÃO:C:\\banco.gdb"), false},
        {tmp.name(u"banco?.gdb"), false},
        {tmp.name(std::u16string(u"banco.gdb\0x", 11)), false},
    };
    for (const auto& [name, absent] : cases)
        EXPECT_EQ(platform::fileAbsent(name), absent) << utf8(name);
}

// The room that a copy finds: the size of what it copies, and the volume of its destination
// with the bytes free there; another file system is another volume.
TEST_F(AcrossFileSystems, SizesAndTheRoomOnEachVolume) {
    writeBytes(target / "banco.gdb", largerThanAPiece);
    fs::create_directory(target / "folder");
    EXPECT_EQ(platform::fileSize(target.name(u"banco.gdb")), largerThanAPiece.size());
    EXPECT_EQ(platform::fileSize(target.name(u"missing.gdb")), std::nullopt);
    EXPECT_EQ(platform::fileSize(target.name(u"folder")), std::nullopt);

    const auto here = platform::diskSpace(target.name(u"banco.gdb"));
    const auto beside = platform::diskSpace(target.name(u"not-yet.fdb"));
    const auto there = platform::diskSpace(otherFolder->name(u"banco.gdb"));
    ASSERT_TRUE(here && beside && there);
    EXPECT_EQ(beside->volume, here->volume);
    EXPECT_NE(there->volume, here->volume);
    EXPECT_GT(here->available, 0u);
    EXPECT_EQ(target.name(u"").substr(0, here->volume.size()), here->volume)
        << "the volume is not named as the folder starts: " << utf8(here->volume);
    EXPECT_EQ(platform::diskSpace(target.name(u"missing/banco.gdb")), std::nullopt);
}

TEST(Copy, TellsItsProgressUpToTheWholeSize) {
    TempFolder tmp;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, largerThanAPiece.size()}) {
        writeBytes(tmp / "source.gdb", largerThanAPiece.substr(0, size));
        ProgressLog progress;
        ASSERT_TRUE(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(u"copy.fdb"), false,
                                       progress.listener()));
        EXPECT_TRUE(readBytes(tmp / "copy.fdb") == largerThanAPiece.substr(0, size));
        if (size > 0) {
            EXPECT_TRUE(progress.wentTheWholeWay(size)) << size;
        }
    }
}

TEST(Move, RefusesBadArgumentsAndChangesNothing) {
    TempFolder tmp;
    writeBytes(tmp / "a.gdb", "database");
    fs::create_directory(tmp / "folder");
    const auto before = entries(tmp.path());
    const std::pair<std::u16string, std::u16string> cases[] = {
        {tmp.name(u"missing.gdb"), tmp.name(u"x.gdb")},
        {tmp.name(u"folder"), tmp.name(u"moved")},
        {tmp.name(u"a.gdb"), tmp.name(u"no/such/folder/x.gdb")},
        {u"", tmp.name(u"x.gdb")},
        {tmp.name(u"a.gdb"), u""},
        {tmp.name(std::u16string(u"a.gdb\0b", 7)), tmp.name(u"x.gdb")},
        {tmp.name(u"a.gdb"), tmp.name(std::u16string(u"x.gdb\0y", 7))},
    };
    for (const auto& [from, to] : cases)
        EXPECT_FALSE(platform::moveFile(from, to));
    EXPECT_EQ(entries(tmp.path()), before);
    EXPECT_EQ(readBytes(tmp / "a.gdb"), "database");
}

TEST(Copy, ReplacesAnExistingDestinationUnlessAskedNotTo) {
    TempFolder tmp;
    // Appended, not added: with the precompiled headers GCC 12 takes the sum for an overflow.
    writeBytes(tmp / "source.gdb", std::string(3 << 20, 'd').append("end"));
    writeBytes(tmp / "target.fdb", "old");
    EXPECT_FALSE(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(u"target.fdb"), true));
    EXPECT_EQ(readBytes(tmp / "target.fdb"), "old");
    EXPECT_TRUE(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(u"target.fdb"), false));
    EXPECT_EQ(readBytes(tmp / "target.fdb"), readBytes(tmp / "source.gdb"));
    EXPECT_TRUE(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(u"new.fdb"), true));
    EXPECT_EQ(readBytes(tmp / "new.fdb"), readBytes(tmp / "source.gdb"));
    EXPECT_EQ(entries(tmp.path()),
              (std::vector<std::string>{"new.fdb", "source.gdb", "target.fdb"}));
}

TEST(Copy, FailureLeavesTheDestinationAndNoTemporary) {
    TempFolder tmp;
    writeBytes(tmp / "source.gdb", "database");
    writeBytes(tmp / "target.fdb", "old");
    fs::create_directory(tmp / "folder");
    const auto before = entries(tmp.path());
    const std::pair<std::u16string, std::u16string> cases[] = {
        {tmp.name(u"missing.gdb"), tmp.name(u"target.fdb")},
        {tmp.name(u"folder"), tmp.name(u"target.fdb")},
        {tmp.name(u"source.gdb"), tmp.name(u"no/such/folder/x.fdb")},
        {tmp.name(u"source.gdb"), tmp.name(u"folder")},
        {u"", tmp.name(u"target.fdb")},
        {tmp.name(u"source.gdb"), u""},
        {tmp.name(std::u16string(u"source.gdb\0x", 12)), tmp.name(u"target.fdb")},
    };
    for (const auto& [from, to] : cases)
        EXPECT_FALSE(platform::copyFile(from, to, false));
    EXPECT_EQ(entries(tmp.path()), before);
    EXPECT_EQ(readBytes(tmp / "target.fdb"), "old");
}

TEST(Copy, KeepsTimesAndAttributesAndRefusesAReadOnlyDestination) {
    TempFolder tmp;
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    writeBytes(tmp / "source.gdb", "database");
    fs::last_write_time(tmp / "source.gdb",
                        fs::last_write_time(tmp / "source.gdb") - std::chrono::hours(24 * 30));
    fs::permissions(tmp / "source.gdb", writable, fs::perm_options::remove);
    writeBytes(tmp / "target.fdb", "old");
    fs::permissions(tmp / "target.fdb", writable, fs::perm_options::remove);

    ASSERT_TRUE(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(u"copy.fdb"), false));
    EXPECT_EQ(readBytes(tmp / "copy.fdb"), "database");
    EXPECT_EQ(fs::last_write_time(tmp / "copy.fdb"), fs::last_write_time(tmp / "source.gdb"));
    EXPECT_EQ(fs::status(tmp / "copy.fdb").permissions() & writable, fs::perms::none)
        << "read-only as its source";
    EXPECT_FALSE(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(u"target.fdb"), false));
    EXPECT_EQ(readBytes(tmp / "target.fdb"), "old");
    EXPECT_EQ(entries(tmp.path()),
              (std::vector<std::string>{"copy.fdb", "source.gdb", "target.fdb"}));
    for (const char* file : {"source.gdb", "copy.fdb", "target.fdb"})
        fs::permissions(tmp / file, fs::perms::owner_write, fs::perm_options::add);
}

// What a power cut left of an earlier run goes with the next write in its folder; nothing
// else does, whatever it is called.
TEST(Leftovers, OnlyTheToolsOwnGoFromAFolderItWrites) {
    TempFolder tmp;
    writeBytes(tmp / "source.gdb", "database");
    writeBytes(tmp / "Talbrix" / "Quorvane.ini", "[a]\r\nb=c\r\n");
    const char* const leftovers[] = {".migtmp-0123456789", ".migtmp-abcdefghij"};
    const char* const others[] = {".migtmp-short", ".migtmp-abcde_ghij", "x.migtmp-abcdefghij",
                                  ".migtmp-abcdefghij.bak"};
    for (const char* folder : {"Dados", "Talbrix"}) {
        for (const char* name : leftovers)
            writeBytes(tmp / folder / name, "left by a crash");
        for (const char* name : others)
            writeBytes(tmp / folder / name, "not the tool's");
        fs::create_directory(tmp / folder / ".migtmp-folder0000");
    }

    ASSERT_TRUE(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(u"Dados/banco.fdb"), false));
    ASSERT_TRUE(platform::writeProfileString(u"a", u"b", u"d", tmp.name(u"Talbrix/Quorvane.ini")));

    for (const char* folder : {"Dados", "Talbrix"}) {
        for (const char* name : leftovers)
            EXPECT_FALSE(fs::exists(tmp / folder / name)) << folder << "/" << name;
        for (const char* name : others)
            EXPECT_EQ(readBytes(tmp / folder / name), "not the tool's") << folder << "/" << name;
        EXPECT_TRUE(fs::is_directory(tmp / folder / ".migtmp-folder0000"));
    }
}

#ifdef _WIN32

TEST(Move, FileOpenWithoutSharingStaysInPlace) {
    TempFolder tmp;
    writeBytes(tmp / "banco.gdb", "database");
    bool moved;
    {
        FileHolder holder(tmp / "banco.gdb");
        ASSERT_TRUE(holder.holding());
        moved =
            static_cast<bool>(platform::moveFile(tmp.name(u"banco.gdb"), tmp.name(u"backup.gdb")));
    }
    EXPECT_FALSE(moved) << "a file that another program holds without sharing was moved";
    EXPECT_TRUE(fs::exists(tmp / "banco.gdb"));
    EXPECT_TRUE(platform::fileExists(tmp.name(u"banco.gdb"), true));
}

// To another volume the move is a copy: a database that another program holds open for
// writing, or without sharing its removal, is refused before anything is copied, as a rename
// refuses it. One that is only read by a program that shares its removal, as a scanner reads
// it, moves; its name goes once the program lets go.
TEST_F(AcrossFileSystems, AFileInUseStaysAndNothingIsCopied) {
    const TempFolder& other = *otherFolder;
    struct Holder {
        const char* what;
        DWORD access, sharing;
        bool moves;
    };
    const Holder holders[] = {
        {"open without sharing", GENERIC_READ | GENERIC_WRITE, 0, false},
        {"open for writing, sharing everything", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
        {"read, sharing all but its removal", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         false},
        {"read, sharing reading and its removal", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
         true},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.what);
        writeBytes(other / "banco.gdb", largerThanAPiece);
        ProgressLog progress;
        {
            const platform::win32::ScopedHandle held(CreateFileW((other / "banco.gdb").c_str(),
                                                                 h.access, h.sharing, nullptr,
                                                                 OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
            EXPECT_EQ(static_cast<bool>(platform::moveFile(other.name(u"banco.gdb"),
                                                           target.name(u"backup.gdb"),
                                                           progress.listener())),
                      h.moves);
        }
        EXPECT_EQ(progress.told.empty(), !h.moves) << "refused only after copying";
        EXPECT_EQ(fs::exists(other / "banco.gdb"), !h.moves);
        if (h.moves) {
            EXPECT_TRUE(readBytes(target / "backup.gdb") == largerThanAPiece);
            EXPECT_EQ(entries(target.path()), std::vector<std::string>{"backup.gdb"});
            fs::remove(target / "backup.gdb");
        } else {
            EXPECT_TRUE(readBytes(other / "banco.gdb") == largerThanAPiece);
            EXPECT_EQ(entries(target.path()), std::vector<std::string>{});
        }
    }
}

// A source that cannot go once its copy is in place, because another program opened it
// meanwhile without sharing its removal, stays where it was, as it was, read-only too; the
// copy goes, and the move fails.
TEST_F(AcrossFileSystems, ASourceThatCannotGoStaysAndItsCopyGoes) {
    const TempFolder& other = *otherFolder;
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        writeBytes(other / "banco.gdb", largerThanAPiece);
        if (readOnly) {
            ASSERT_TRUE(SetFileAttributesW((other / "banco.gdb").c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const DWORD attributes = GetFileAttributesW((other / "banco.gdb").c_str());
        platform::win32::ScopedHandle reader;
        const platform::Progress opening = [&](std::uint64_t, std::uint64_t) {
            if (!reader)
                reader.reset(CreateFileW((other / "banco.gdb").c_str(), GENERIC_READ,
                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        };
        EXPECT_FALSE(
            platform::moveFile(other.name(u"banco.gdb"), target.name(u"backup.gdb"), opening));
        EXPECT_TRUE(reader) << "the copy's source could not be opened during the copy";
        reader.reset();
        EXPECT_TRUE(readBytes(other / "banco.gdb") == largerThanAPiece);
        EXPECT_EQ(GetFileAttributesW((other / "banco.gdb").c_str()), attributes);
        EXPECT_EQ(entries(other.path()), std::vector<std::string>{"banco.gdb"});
        EXPECT_EQ(entries(target.path()), std::vector<std::string>{});
        SetFileAttributesW((other / "banco.gdb").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

#else

TEST(Move, FileLockedByAnotherProcessStaysInPlace) {
    for (const bool recordLock : {false, true}) {
        TempFolder tmp;
        writeBytes(tmp / "banco.gdb", "database");
        {
            FileHolder holder(tmp / "banco.gdb",
                              recordLock ? FileHolder::Lock::record : FileHolder::Lock::flock);
            ASSERT_TRUE(holder.holding());
            EXPECT_FALSE(platform::moveFile(tmp.name(u"banco.gdb"), tmp.name(u"backup.gdb")))
                << (recordLock ? "record lock" : "flock");
            EXPECT_EQ(readBytes(tmp / "banco.gdb"), "database");
            EXPECT_FALSE(fs::exists(tmp / "backup.gdb"));
        }
        EXPECT_TRUE(platform::moveFile(tmp.name(u"banco.gdb"), tmp.name(u"backup.gdb")));
    }
}

TEST(Copy, KeepsTheSourcesPermissions) {
    TempFolder tmp;
    writeBytes(tmp / "source.gdb", "database");
    ::chmod((tmp / "source.gdb").c_str(), 0604);
    ASSERT_TRUE(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(u"copy.fdb"), false));
    EXPECT_EQ(fs::status(tmp / "copy.fdb").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

TEST(Copy, RefusesAFifoWithoutBlocking) {
    TempFolder tmp;
    ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(platform::copyFile(tmp.name(u"pipe"), tmp.name(u"copy.fdb"), false));
    EXPECT_FALSE(fs::exists(tmp / "copy.fdb"));
}

#endif

#ifdef __linux__

// Makes the kernel answer ENOSYS to the given calls in this process from now on, as a
// sandbox's seccomp filter or an older kernel does. False where the filter cannot be set.
bool refuseSystemCalls(const std::vector<long>& calls) {
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const long call : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// How a copy made by copyRefusing ended: its child's exit code.
enum CopyEnding { copied = 0, copyFailed = 1, cannotFilter = 3, refusalDidNotHold = 4 };

// Copies source.gdb to destination in tmp, in a child process in which the system calls
// refused fail with ENOSYS, as a kernel or a file system that lacks them answers.
int copyRefusing(const TempFolder& tmp, std::u16string_view destination,
                 const std::vector<long>& refused) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!refuseSystemCalls(refused))
            ::_exit(cannotFilter);
        // The refusal holds: the calls the copy makes fail as the filter says.
        for (const long call : refused)
            if (::syscall(call, -1, 0, -1, 0, 0, 0) != -1 || errno != ENOSYS)
                ::_exit(refusalDidNotHold);
        ::_exit(platform::copyFile(tmp.name(u"source.gdb"), tmp.name(destination), false)
                    ? copied
                    : copyFailed);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A copy that cannot take its source's permissions or times is not the copy asked for: it
// fails, and leaves the destination as it was and nothing beside it.
TEST(Copy, ThatCannotTakeItsSourcesModeOrTimesFails) {
    TempFolder tmp;
    writeBytes(tmp / "source.gdb", "database");
    writeBytes(tmp / "target.fdb", "old");
    const std::pair<const char*, long> cases[] = {{"fchmod refused", SYS_fchmod},
                                                  {"utimensat refused", SYS_utimensat}};
    for (const auto& [name, refused] : cases) {
        SCOPED_TRACE(name);
        const int ending = copyRefusing(tmp, u"target.fdb", {refused});
        if (ending == cannotFilter)
            SKIP_WITHOUT(Capability::seccomp,
                         "this kernel lets no process filter its system calls");
        EXPECT_EQ(ending, copyFailed) << "the copy passed for whole";
        EXPECT_EQ(readBytes(tmp / "target.fdb"), "old");
        EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"source.gdb", "target.fdb"}));
    }
}

// A copy of more than one step, in each way the kernel may let it be made: in-kernel with
// the writeback started step by step and the cache advised, or with any of those calls
// refused. The bytes come out the same every time.
TEST(Copy, LargerThanAStepWhateverTheKernelRefuses) {
    TempFolder tmp;
    const std::string content =
        Installation::databaseContent(platform::posix::copyStep * 3 / 2 + 4099);
    writeBytes(tmp / "source.gdb", content);
    const std::pair<const char*, std::vector<long>> cases[] = {
        {"nothing refused", {}},
        {"sync_file_range refused", {SYS_sync_file_range}},
        {"sendfile refused", {SYS_sendfile}},
        {"both refused", {SYS_sync_file_range, SYS_sendfile}},
        {"posix_fadvise refused", {SYS_fadvise64}},
    };
    for (const auto& [name, refused] : cases) {
        SCOPED_TRACE(name);
        const int ending = copyRefusing(tmp, u"copy.fdb", refused);
        if (ending == cannotFilter)
            SKIP_WITHOUT(Capability::seccomp,
                         "this kernel lets no process filter its system calls");
        ASSERT_EQ(ending, copied);
        EXPECT_TRUE(readBytes(tmp / "copy.fdb") == content) << "the copy's bytes differ";
        EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"copy.fdb", "source.gdb"}));
        fs::remove(tmp / "copy.fdb");
    }
}

#endif

} // namespace
