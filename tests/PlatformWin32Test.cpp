// What the Windows backend keeps of a file it replaces, how it bears with a file that another
// program holds for a moment, and the executable's path beyond 260 characters. The holder is
// this test program started again, as a virus scanner would hold a file: open for reading,
// sharing reading and writing but not the file's removal.

#include "ExpectedTexts.h"
#include "Installation.h"
#include "LargeDatabase.h"
#include "ProgressLog.h"
#include "Recorder.h"
#include "TempFolder.h"
#include "migration/IniFiles.h"
#include "migration/MigrationRun.h"
#include "migration/PathRules.h"
#include "platform/Exception.h"
#include "platform/Platform.h"
#include "platform/win32/Handles.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <shellapi.h>
#include <thread>
#include <windows.h>

namespace fs = std::filesystem;
using platform::win32::LocalMemory;
using platform::win32::ScopedHandle;

namespace {

std::wstring ownPath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

// The holder's side: opens the file, sharing what it is told, tells so, holds it for the time
// given, then lets go.
int hold(const wchar_t* file, const wchar_t* milliseconds, const wchar_t* ready,
         const wchar_t* sharing) {
    const ScopedHandle held(CreateFileW(file, GENERIC_READ,
                                        static_cast<DWORD>(std::wcstoul(sharing, nullptr, 10)),
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held)
        return 1;
    const ScopedHandle readied(OpenEventW(EVENT_MODIFY_STATE, FALSE, ready));
    SetEvent(readied.get());
    Sleep(static_cast<DWORD>(std::wcstoul(milliseconds, nullptr, 10)));
    return 0;
}

// Another process holds the file from construction on, for the time given or until the object
// goes, sharing reading and writing but not its removal, as a scanner does, unless told
// otherwise.
class ScannerHold {
public:
    ScannerHold(const fs::path& file, DWORD milliseconds,
                DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE) {
        static int count = 0;
        const std::wstring ready = L"migrador-hold-" + std::to_wstring(GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(++count);
        event_.reset(CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
        std::wstring command = quoted(ownPath()) + L" --hold " + quoted(file.wstring()) + L" " +
                               std::to_wstring(milliseconds) + L" " + ready + L" " +
                               std::to_wstring(sharing);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &started))
            return;
        process_.reset(started.hProcess);
        platform::win32::closeAtOnce(started.hThread);
        const HANDLE waits[] = {event_.get(), process_.get()};
        holding_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    ScannerHold(const ScannerHold&) = delete;
    ScannerHold& operator=(const ScannerHold&) = delete;
    // What the test held it for is over: the holder ends at once, and its hold with it.
    ~ScannerHold() {
        if (process_) {
            TerminateProcess(process_.get(), 0);
            WaitForSingleObject(process_.get(), 30000);
        }
    }
    bool holding() const { return holding_; }

private:
    ScopedHandle event_;
    ScopedHandle process_;
    bool holding_ = false;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The access list of a file: whether it is protected from inheritance, and its entries.
struct Access {
    bool isProtected = false;
    std::vector<std::string> entries;
    bool operator==(const Access&) const = default;
};

std::optional<Access> accessOf(const fs::path& file) {
    PACL list = nullptr;
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, descriptor.receive()) != ERROR_SUCCESS)
        return std::nullopt;
    Access access;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor.get(), &control, &revision);
    access.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (GetAce(list, i, &entry)) {
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            access.entries.emplace_back(static_cast<const char*>(entry), header->AceSize);
        }
    }
    return access;
}

// Narrows the file's access to this user and the administrators, with nothing inherited.
bool narrowAccess(const fs::path& file) {
    ScopedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()))
        return false;
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool known = GetTokenInformation(token.get(), TokenUser, user.data(), size, &size) != 0;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD administratorsSize = sizeof administrators;
    if (!known || !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators,
                                      &administratorsSize))
        return false;
    EXPLICIT_ACCESSW grants[2] = {};
    const PSID sids[2] = {reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, administrators};
    const DWORD rights[2] = {FILE_ALL_ACCESS, FILE_GENERIC_READ};
    for (int i = 0; i < 2; ++i) {
        grants[i].grfAccessPermissions = rights[i];
        grants[i].grfAccessMode = SET_ACCESS;
        grants[i].grfInheritance = NO_INHERITANCE;
        grants[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        grants[i].Trustee.ptstrName = static_cast<LPWSTR>(sids[i]);
    }
    LocalMemory<PACL> list;
    if (SetEntriesInAclW(2, grants, nullptr, list.receive()) != ERROR_SUCCESS)
        return false;
    std::wstring name = file.wstring();
    return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, list.get(), nullptr) == ERROR_SUCCESS;
}

constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;

DWORD attributesOf(const fs::path& file) {
    return GetFileAttributesW(file.c_str()) & keptAttributes;
}

const std::u16string oldValue = u"C:\\DADOS\\BANCO.GDB";
const std::u16string newValue = u"C:\\DADOS\\BANCO.FDB";

// One write of the back-office key into a settings file that stands as the case prepared
// it; what must hold of the file afterwards.
struct WriteCase {
    const char* what;
    // Where the file stands below the folder; the tool names it Talbrix/Quorvane.ini.
    const char* stored;
    // Prepares the file; false when this system cannot show what the case is about, with
    // the reason.
    std::function<std::optional<std::string>(const fs::path& file)> prepare;
    // How long another process holds the file from the moment of the write.
    DWORD heldFor = 0;
    bool written = true;
};

const auto noPreparation = [](const fs::path&) { return std::optional<std::string>(); };

// One write of the case's file; a case whose point this system cannot show skips its test.
void expectWrite(const WriteCase& c) {
    TempFolder tmp;
    const fs::path file = tmp / c.stored;
    const std::string before = ansi(u"; retaguarda\r\n[ConfiguracaoLocal]\r\nCaminhoBanco=" +
                                    oldValue + u"\r\nUsuario=SYSDBA\r\n");
    writeBytes(file, before);
    if (const auto reason = c.prepare(file))
        GTEST_SKIP() << c.what << ": not shown, " << *reason;
    const DWORD attributes = attributesOf(file);
    const auto access = accessOf(file);
    const auto names = entries(tmp.path());
    const std::u16string name = tmp.name(u"Talbrix/Quorvane.ini");

    std::optional<ScannerHold> holder;
    if (c.heldFor) {
        holder.emplace(file, c.heldFor);
        ASSERT_TRUE(holder->holding());
    }
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::u16string> error;
    try {
        TIniFile(name).WriteString(u"ConfiguracaoLocal", u"CaminhoBanco", newValue);
    } catch (const Exception& e) {
        error = e.Message();
    }
    const double took = secondsSince(start);
    if (c.heldFor)
        std::printf("[          ] %s: held for %.1f s, the write %s after %.2f s\n", c.what,
                    c.heldFor / 1000.0, error ? "failed" : "succeeded", took);
    holder.reset();

    EXPECT_EQ(entries(tmp.path()), names) << "a name changed, or a temporary was left";
    if (c.written) {
        EXPECT_FALSE(error) << utf8(*error);
        EXPECT_EQ(readBytes(file), ansi(u"; retaguarda\r\n[ConfiguracaoLocal]\r\nCaminhoBanco=" +
                                        newValue + u"\r\nUsuario=SYSDBA\r\n"));
    } else {
        EXPECT_EQ(error, expected::unableToWrite(name));
        EXPECT_EQ(readBytes(file), before);
        EXPECT_LT(took, 8.0) << "the retries are bounded";
    }
    EXPECT_EQ(attributesOf(file), attributes);
    EXPECT_EQ(accessOf(file), access);
}

TEST(SettingsWrite, KeepsTheFileAsItWasButForTheKey) {
    const WriteCase cases[] = {
        {"a name in capitals keeps its spelling", "TALBRIX/QUORVANE.INI", noPreparation},
        {"a file held for a moment is written once it is let go", "Talbrix/Quorvane.ini",
         noPreparation, 300},
        {"a file held for ten seconds is not written", "Talbrix/Quorvane.ini", noPreparation, 10000,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectWrite(c);
    }
}

TEST(SettingsWrite, KeepsHiddenSystemAndArchive) {
    expectWrite({"hidden, system and archive stay set", "Talbrix/Quorvane.ini",
                 [](const fs::path& file) -> std::optional<std::string> {
                     SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN |
                                                          FILE_ATTRIBUTE_SYSTEM |
                                                          FILE_ATTRIBUTE_ARCHIVE);
                     if (attributesOf(file) !=
                         (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE))
                         return "the file system does not hold these attributes here";
                     return std::nullopt;
                 }});
}

TEST(SettingsWrite, KeepsAProtectedAccessListOfItsOwn) {
    expectWrite({"an explicit, protected access list stays", "Talbrix/Quorvane.ini",
                 [](const fs::path& file) -> std::optional<std::string> {
                     if (!narrowAccess(file))
                         return "the access list cannot be set here";
                     const auto narrowed = accessOf(file);
                     if (!narrowed || !narrowed->isProtected || narrowed->entries.size() != 2)
                         return "the file system does not hold an access list here";
                     return std::nullopt;
                 }});
}

// A settings file that another program holds without sharing its reading, as some scanners
// hold a file they scan: the read waits for it a while, as a write does. One held longer stops
// the run with the error box naming it, and nothing is written to it: a key that could not be
// read would have been written back as "FDB" over the path it holds.
TEST(SettingsRead, AFileHeldWithoutSharingItsReadingIsReadOnceLetGoOrNamed) {
    const std::pair<DWORD, bool> cases[] = {{300, true}, {10000, false}};
    for (const auto& [heldFor, read] : cases) {
        SCOPED_TRACE("held for " + std::to_string(heldFor) + " ms");
        Installation suite;
        suite.addEverything();
        const std::string before = suite.bytes(transportIni.file);
        Recorder window;
        std::optional<ScannerHold> holder;
        // Held from the write of the row before it, and so when the run comes to read it.
        window.onCall = [&](const std::string& call) {
            if (call == logLine("status", expected::rewriting(u"Talbrix/Hulvern/Hulvern.ini")))
                holder.emplace(suite / transportIni.file, heldFor, FILE_SHARE_WRITE);
        };
        const auto start = std::chrono::steady_clock::now();

        const std::u16string error = recordRun(window, suite.base());

        const double took = secondsSince(start);
        ASSERT_TRUE(holder && holder->holding());
        holder.reset();
        std::printf("[          ] a settings file held for %.1f s: %s after %.2f s\n",
                    heldFor / 1000.0, error.empty() ? "read and written" : "named", took);
        if (read) {
            EXPECT_EQ(error, u"");
            EXPECT_EQ(suite.bytes(transportIni.file),
                      settingsText(transportIni, suite.newDatabasePath()));
        } else {
            EXPECT_EQ(error, expected::unableToRead(suite.base() + transportIni.file));
            EXPECT_EQ(suite.bytes(transportIni.file), before);
            EXPECT_LT(took, 8.0) << "the retries are bounded";
        }
    }
}

// What the run leaves of a suite whose names are stored as given, as a list of names.
std::vector<std::string> convertedNames(std::vector<std::string> names,
                                        const Suite::Spelling& stored) {
    const auto spelled = [&](std::u16string_view relative) {
        return fs::path(stored(relative)).generic_string();
    };
    std::erase(names, spelled(Suite::databaseName));
    names.push_back(spelled(Suite::backupName));
    names.push_back(spelled(Suite::newDatabaseName));
    std::sort(names.begin(), names.end());
    return names;
}

// Some copies of the suite name their folders and files in capitals; after a run every name
// stands as it stood.
TEST(SettingsWrite, ARunKeepsEveryNameOfAnInstallationInCapitals) {
    TempFolder tmp;
    const auto capitals = [](std::u16string_view relative) { return UpperCase(relative); };
    Suite suite(tmp.path(), tmp.base(), capitals);
    suite.addEverything();
    const auto before = entries(tmp.path());

    Recorder window;
    RunMigration(window, tmp.base());
    ASSERT_EQ(window.calls.back(), "terminate");
    EXPECT_EQ(window.calls[window.calls.size() - 2], logLine("box", expected::success));
    EXPECT_EQ(entries(tmp.path()), convertedNames(before, capitals));
    for (const auto* s : allSettingsFiles)
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.newDatabasePath())) << utf8(s->file);
}

// The profile functions take no name beyond MAX_PATH, whatever the machine allows; some
// layers, given one, write a file of another name in the current folder and report
// success. Such a name reads as a file that is not there and cannot be written.
TEST(SettingsWrite, ANameTooLongForTheProfileFunctionsIsRefused) {
    TempFolder tmp, current;
    std::wstring name = tmp.path().wstring();
    while (name.size() < MAX_PATH + 20)
        name += (name.size() % 64 == 0 ? L"\\" : L"p");
    const fs::path file = fs::path(name) / "Quorvane.ini";
    writeBytes(file, "[ConfiguracaoLocal]\r\nCaminhoBanco=C:\\DADOS\\BANCO.GDB\r\n");
    const auto before = entries(tmp.path());
    const fs::path previous = fs::current_path();
    fs::current_path(current.path());

    EXPECT_EQ(TIniFile(u16(file)).ReadString(u"ConfiguracaoLocal", u"CaminhoBanco", u""), u"");
    EXPECT_THROW(TIniFile(u16(file)).WriteString(u"ConfiguracaoLocal", u"CaminhoBanco", u"FDB"),
                 EIniFileException);

    fs::current_path(previous);
    EXPECT_EQ(entries(tmp.path()), before);
    EXPECT_EQ(entries(current.path()), std::vector<std::string>{});
}

// The copy's rename waits for a destination that another program holds, as a scanner holds a
// database it reads, for up to half a minute, and then gives up, leaving nothing beside it.
TEST(Copy, WaitsForADestinationHeldForAWhile) {
    // The last holder outlasts the half minute by far more than a loaded machine could add to
    // the wait; it is ended once the copy has given up.
    const std::pair<DWORD, bool> cases[] = {{300, true}, {5000, true}, {60000, false}};
    for (const auto& [heldFor, replaced] : cases) {
        SCOPED_TRACE("held for " + std::to_string(heldFor) + " ms");
        TempFolder tmp;
        writeBytes(tmp / "banco.gdb", "database");
        writeBytes(tmp / "BANCO.FDB", "old");
        const ScannerHold holder(tmp / "BANCO.FDB", heldFor);
        ASSERT_TRUE(holder.holding());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(static_cast<bool>(
                      platform::copyFile(tmp.name(u"banco.gdb"), tmp.name(u"BANCO.FDB"), false)),
                  replaced);
        std::printf("[          ] copy over a file held for %.1f s: %s after %.2f s\n",
                    heldFor / 1000.0, replaced ? "replaced" : "refused", secondsSince(start));
        EXPECT_EQ(readBytes(tmp / "BANCO.FDB"), replaced ? "database" : "old");
        EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"BANCO.FDB", "banco.gdb"}));
    }
}

// The copy is the system's, and keeps what the system's copy keeps of its source: the
// attributes and the last-write time, read-only too, which the flush before the rename takes
// off for a moment and puts back; over an existing destination as well.
TEST(Copy, KeepsTheSourcesAttributesAndTime) {
    const std::pair<const char*, DWORD> cases[] = {
        {"archive", FILE_ATTRIBUTE_ARCHIVE},
        {"read-only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"read-only, hidden and system", keptAttributes},
    };
    for (const auto& [what, attributes] : cases) {
        SCOPED_TRACE(what);
        TempFolder tmp;
        const fs::path source = tmp / "banco.gdb";
        writeBytes(source, "database");
        writeBytes(tmp / "BANCO.FDB", "old");
        fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(24 * 30));
        ASSERT_TRUE(SetFileAttributesW(source.c_str(), attributes));
        ASSERT_EQ(attributesOf(source), attributes) << "the file system does not hold them";

        EXPECT_TRUE(platform::copyFile(tmp.name(u"banco.gdb"), tmp.name(u"BANCO.FDB"), false));
        EXPECT_EQ(readBytes(tmp / "BANCO.FDB"), "database");
        EXPECT_EQ(attributesOf(tmp / "BANCO.FDB"), attributes);
        EXPECT_EQ(fs::last_write_time(tmp / "BANCO.FDB"), fs::last_write_time(source));
        EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"BANCO.FDB", "banco.gdb"}));
        for (const auto& file : {source, tmp / "BANCO.FDB"})
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The file's other streams come along, as with the system's copy.
TEST(Copy, KeepsTheOtherStreams) {
    TempFolder tmp;
    const fs::path source = tmp / "banco.gdb";
    writeBytes(source, "database");
    // A layer without streams may take the stream's name for a file's of its own.
    const std::wstring stream = L":notas";
    const auto before = entries(tmp.path());
    bool streamWritten = false;
    {
        const ScopedHandle notes(CreateFileW((source.wstring() + stream).c_str(), GENERIC_WRITE, 0,
                                             nullptr, CREATE_NEW, 0, nullptr));
        DWORD written = 0;
        streamWritten =
            notes && WriteFile(notes.get(), "notes", 5, &written, nullptr) && written == 5;
    }
    const bool streams = streamWritten && entries(tmp.path()) == before;
    if (!streams)
        fs::remove(source.wstring() + stream);

    ASSERT_TRUE(platform::copyFile(tmp.name(u"banco.gdb"), tmp.name(u"BANCO.FDB"), false));
    EXPECT_EQ(readBytes(tmp / "BANCO.FDB"), "database");
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"BANCO.FDB", "banco.gdb"}));
    if (!streams)
        GTEST_SKIP() << "this file system holds no other streams: "
                     << (streamWritten ? "a stream's name makes a file of its own"
                                       : "a stream cannot be made");
    EXPECT_EQ(readBytes((tmp / "BANCO.FDB").wstring() + stream), "notes");
}

// The database server's account may have been let into the database alone: the copy carries
// the database's own access list, not what its folder hands down, over an existing file too.
TEST(Copy, CarriesTheSourcesAccessList) {
    TempFolder tmp;
    const fs::path source = tmp / "banco.gdb";
    writeBytes(source, "database");
    writeBytes(tmp / "BANCO.FDB", "old");
    const auto handedDown = accessOf(tmp / "BANCO.FDB");
    if (!narrowAccess(source) || !accessOf(source) || accessOf(source) == handedDown ||
        !accessOf(source)->isProtected)
        GTEST_SKIP() << "this file system does not hold an access list of a file's own: one set "
                        "on the database cannot be read back";
    const auto access = accessOf(source);

    ASSERT_TRUE(platform::copyFile(tmp.name(u"banco.gdb"), tmp.name(u"BANCO.FDB"), false));
    EXPECT_EQ(readBytes(tmp / "BANCO.FDB"), "database");
    EXPECT_EQ(accessOf(tmp / "BANCO.FDB"), access);
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"BANCO.FDB", "banco.gdb"}));
}

// A scanner that opens the finished copy without sharing its writing, as scanners open a file
// just written, holds up its flush: the flush waits for it, as the rename after it would, and the
// copy completes once it lets go. The copy tells that it is whole as soon as the system's copy
// has ended, before its flush: that is when the scanner opens it here.
TEST(Copy, WaitsForAFinishedCopyHeldWithoutSharingItsWriting) {
    TempFolder tmp;
    writeBytes(tmp / "banco.gdb", Suite::databaseContent(1 << 20));
    std::optional<std::thread> scanner;
    bool held = false;
    const platform::Progress opening = [&](std::uint64_t done, std::uint64_t total) {
        if (done != total || scanner)
            return;
        WIN32_FIND_DATAW found;
        const platform::win32::ScopedSearch search(
            FindFirstFileW((tmp.path() / ".migtmp-*").c_str(), &found));
        if (!search)
            return;
        HANDLE file =
            CreateFileW((tmp.path() / found.cFileName).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        held = file != INVALID_HANDLE_VALUE;
        scanner.emplace([file] {
            const ScopedHandle letGo(file);
            Sleep(5000);
        });
    };
    const auto start = std::chrono::steady_clock::now();

    const platform::FileResult copied =
        platform::copyFile(tmp.name(u"banco.gdb"), tmp.name(u"BANCO.FDB"), false, opening);

    const double took = secondsSince(start);
    if (scanner)
        scanner->join();
    std::printf("[          ] the copy held for 5 s before its flush ended after %.1f s\n", took);
    ASSERT_TRUE(held) << "the finished copy could not be held";
    EXPECT_TRUE(copied);
    EXPECT_GE(took, 4.5) << "the flush did not wait for the scanner";
    EXPECT_EQ(readBytes(tmp / "BANCO.FDB"), readBytes(tmp / "banco.gdb"));
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"BANCO.FDB", "banco.gdb"}));
}

// A copy large enough to go past the system's cache, ending in part of a sector; its progress
// goes the whole way, never back. The system tells nothing of it under some layers: there the
// progress comes from the copy's size.
TEST(Copy, ALargeDatabaseComesOutWhole) {
    TempFolder tmp;
    const std::string content = Suite::databaseContent((std::size_t{64} << 20) + 4099);
    writeBytes(tmp / "banco.gdb", content);
    ProgressLog progress;
    ASSERT_TRUE(platform::copyFile(tmp.name(u"banco.gdb"), tmp.name(u"BANCO.FDB"), false,
                                   progress.listener()));
    std::printf("[          ] progress told %zu times, %zu of them between none and all\n",
                progress.told.size(), progress.between());
    EXPECT_TRUE(progress.wentTheWholeWay(content.size()));
    EXPECT_TRUE(readBytes(tmp / "BANCO.FDB") == content) << "the copy's bytes differ";
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"BANCO.FDB", "banco.gdb"}));
}

// The 32-bit program on a database past 4 GiB: every size and offset of the move, the copy and
// the bar's arithmetic is 64-bit. The database is sparse, with blocks just before and after the
// 2 GiB and 4 GiB marks.
TEST(Conversion, ADatabasePast4GiBComesOutWholeAndTheBarMovesTheWholeWay) {
    constexpr std::uint64_t gib = std::uint64_t{1} << 30;
    const std::uint64_t size = 4 * gib + 3 * SparseDatabase::blockSize + 123;
    const LargeInstallation suite(size, std::nullopt,
                                  {2 * gib - SparseDatabase::blockSize, 2 * gib,
                                   4 * gib - SparseDatabase::blockSize, 4 * gib});
    Recorder window;
    const auto start = std::chrono::steady_clock::now();
    RunMigration(window, suite.base());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("[          ] a database of %llu bytes converted in %.1f s\n",
                static_cast<unsigned long long>(size), took.count());

    ASSERT_GE(window.calls.size(), 2u);
    EXPECT_EQ(window.calls[window.calls.size() - 2], logLine("box", expected::success));
    EXPECT_EQ(suite.damage(), std::vector<std::string>{});
    // Past 4 GiB a count of 32 bits would start again from nothing: the bar would go back.
    double last = 0;
    std::size_t moves = 0;
    for (const std::string& call : window.calls) {
        if (!call.starts_with("between 1 "))
            continue;
        const double share = std::stod(call.substr(10));
        EXPECT_GE(share, last) << call;
        moves += share > last;
        last = share;
    }
    EXPECT_GT(last, 0.9) << "the bar stopped short";
    EXPECT_GE(moves, 5u) << "the bar did not move with the copy";
}

// The lines that the migration's console program printed, run as driver.
std::vector<std::string> runDriver(const fs::path& driver) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    ScopedHandle output, input;
    if (!CreatePipe(output.receive(), input.receive(), &inherited, 0))
        return {"no pipe"};
    SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = input.get();
    PROCESS_INFORMATION process{};
    std::wstring command = quoted(driver.wstring());
    const bool started = CreateProcessW(driver.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    if (!started)
        return {"not started: error " + std::to_string(GetLastError())};
    const ScopedHandle child(process.hProcess), thread(process.hThread);
    // The child's end of the pipe is the child's alone now: the read ends when the child does.
    input.reset();
    std::string text;
    char chunk[4096];
    DWORD count = 0;
    while (ReadFile(output.get(), chunk, sizeof chunk, &count, nullptr) && count > 0)
        text.append(chunk, count);
    WaitForSingleObject(child.get(), 60000);
    return linesOf(text);
}

// A tool started from a deep folder works there as long as every name it forms, the
// temporaries of its writes included, is one that the profile functions take; one
// character deeper it changes nothing and says it cannot find its folder. It never reports
// success with nothing done.
TEST(ExecutablePath, AFolderAsDeepAsTheToolsNamesAllow) {
    const std::size_t deepest = platform::longestPathName() - Suite::backupName.size();
    for (const std::size_t depth : {deepest, deepest + 1}) {
        SCOPED_TRACE("a folder of " + std::to_string(depth) + " characters");
        TempFolder tmp;
        std::wstring name = tmp.path().wstring();
        while (name.size() + 1 < depth)
            name += (name.size() % 64 == 0 ? L"\\" : L"p");
        const fs::path folder = name;
        fs::create_directories(folder);
        Suite suite(folder, u16(folder) + u"\\");
        ASSERT_EQ(suite.base().size(), depth);
        suite.addEverything();
        const auto before = entries(folder);

        const fs::path driver = folder / "m.exe";
        fs::copy_file(fs::path(MIGRATION_DRIVER).make_preferred(), driver);
        const auto lines = runDriver(driver);
        fs::remove(driver);
        if (depth > deepest) {
            EXPECT_EQ(lines,
                      (std::vector<std::string>{logLine("box", expected::noFolder), "terminate"}));
            EXPECT_EQ(entries(folder), before);
            continue;
        }
        EXPECT_EQ(lines,
                  (std::vector<std::string>{logLine("box", expected::success), "terminate"}));
        EXPECT_EQ(entries(folder),
                  convertedNames(before, [](std::u16string_view r) { return std::u16string(r); }));
        for (const auto* s : allSettingsFiles)
            EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.newDatabasePath()))
                << utf8(s->file);
    }
}

} // namespace

int main(int argc, char** argv) {
    int count = 0;
    {
        const LocalMemory<wchar_t**> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
        if (count == 6 && std::wcscmp(arguments.get()[1], L"--hold") == 0)
            return hold(arguments.get()[2], arguments.get()[3], arguments.get()[4],
                        arguments.get()[5]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
