// The shipped Migrador.exe, started as a user starts it, in the folder of a sample
// installation, and driven through its windows from this process.
#include "ExpectedTexts.h"
#include "Installation.h"
#include "LargeDatabase.h"
#include "Recorder.h"
#include "Win32Support.h"
#include "platform/win32/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The program under test: the one this build made, or the one that MIGRATOR_EXE in the
// environment names by its Windows path, such as the signed Migrador.exe of a package.
const std::wstring& program() {
    static const std::wstring path = [] {
        const wchar_t* named = _wgetenv(L"MIGRATOR_EXE");
        return std::wstring(named && *named ? named : MIGRATOR_EXE);
    }();
    return path;
}

// The build's version, the one of project() in CMakeLists.txt, as its four numbers.
std::array<unsigned, 4> versionNumbers() {
    std::array<unsigned, 4> numbers{};
    char rest = 0;
    EXPECT_EQ(std::sscanf(MIGRATOR_VERSION, "%u.%u.%u.%u%c", &numbers[0], &numbers[1], &numbers[2],
                          &numbers[3], &rest),
              4)
        << "not a version of four numbers: " << MIGRATOR_VERSION;
    return numbers;
}

// The tool where its user puts it: in the folder of the installation.
fs::path placeProgram(const Installation& suite) {
    const fs::path exe = suite.folder / "Migrador.exe";
    fs::copy_file(program(), exe, fs::copy_options::overwrite_existing);
    return exe;
}

class Program {
public:
    Program(const Installation& suite, const std::wstring& arguments = L"") {
        const fs::path exe = placeProgram(suite);
        std::wstring command = L"\"" + exe.wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            suite.folder.path().c_str(), &startup, &started))
            return;
        process_.reset(started.hProcess);
        thread_.reset(started.hThread);
        id_ = started.dwProcessId;
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.get(), 99);
    }

    bool started() const { return static_cast<bool>(process_); }
    DWORD id() const { return id_; }

    // Its main window, once it is shown.
    HWND window(DWORD milliseconds = 30000) const {
        HWND found = nullptr;
        pumpUntil(
            [&] {
                found = nullptr;
                for (HWND w = FindWindowExW(nullptr, nullptr, L"TForm1", nullptr); w && !found;
                     w = FindWindowExW(nullptr, w, L"TForm1", nullptr)) {
                    DWORD owner = 0;
                    GetWindowThreadProcessId(w, &owner);
                    if (owner == id() && IsWindowVisible(w))
                        found = w;
                }
                return found != nullptr;
            },
            milliseconds);
        return found;
    }

    std::optional<DWORD> exitCode(DWORD milliseconds = 30000) const {
        if (!pumpUntil([&] { return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; },
                       milliseconds))
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }

private:
    platform::win32::ScopedHandle process_, thread_;
    DWORD id_ = 0;
};

void pressIniciar(HWND window) {
    SetForegroundWindow(window);
    pumpFor(200);
    tap(VK_RETURN);
}

// The program's main window, once it shows, with "Iniciar" pressed in it; nullptr where it
// never showed.
HWND pressIniciarIn(Program& program) {
    HWND window = program.started() ? program.window() : nullptr;
    if (window)
        pressIniciar(window);
    return window;
}

// The DLLs the program imports, as its image names them.
std::vector<std::string> importsOf(HMODULE image) {
    std::vector<std::string> names;
    const auto* base = reinterpret_cast<const BYTE*>(image);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        std::string name = reinterpret_cast<const char*>(base + entry->Name);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string resourceText(HMODULE image, LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(image, name, type);
    if (!found)
        return {};
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    return std::string(bytes, SizeofResource(image, found));
}

// The headers of the executable file as they lie on disk.
struct Headers {
    IMAGE_FILE_HEADER file{};
    IMAGE_OPTIONAL_HEADER32 optional{};
};

Headers headersOf(const fs::path& exe) {
    std::ifstream in(exe, std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    in.read(reinterpret_cast<char*>(&dos), sizeof dos);
    DWORD signature = 0;
    in.seekg(dos.e_lfanew);
    in.read(reinterpret_cast<char*>(&signature), sizeof signature);
    Headers headers;
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || signature != IMAGE_NT_SIGNATURE)
        return headers;
    in.read(reinterpret_cast<char*>(&headers.file), sizeof headers.file);
    in.read(reinterpret_cast<char*>(&headers.optional), sizeof headers.optional);
    return headers;
}

TEST(Program, IsA32BitProgramThatWindows7Starts) {
    const Headers headers = headersOf(program());
    // 32-bit x86 runs on 32- and 64-bit Windows alike.
    EXPECT_EQ(headers.file.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(headers.optional.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(headers.optional.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // Windows refuses a program that asks for a newer system than itself; 7 is 6.1.
    const auto version = [](WORD major, WORD minor) { return major * 100 + minor; };
    EXPECT_LE(
        version(headers.optional.MajorSubsystemVersion, headers.optional.MinorSubsystemVersion),
        601);
    EXPECT_LE(version(headers.optional.MajorOperatingSystemVersion,
                      headers.optional.MinorOperatingSystemVersion),
              601);
}

TEST(Program, StandsAloneWithItsVersionRecordManifestAndIcon) {
    HMODULE image = LoadLibraryExW(program().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr);
    // Statically linked: nothing but what Windows itself ships.
    const std::vector<std::string> shipped = {"advapi32.dll", "comctl32.dll", "gdi32.dll",
                                              "kernel32.dll", "msvcrt.dll",   "shell32.dll",
                                              "user32.dll",   "uxtheme.dll"};
    for (const auto& dll : importsOf(image))
        EXPECT_TRUE(std::find(shipped.begin(), shipped.end(), dll) != shipped.end()) << dll;

    const std::string manifest = resourceText(image, RT_MANIFEST, MAKEINTRESOURCEW(1));
    const std::string identity =
        std::string("<assemblyIdentity type=\"win32\" name=\"Migrador\" version=\"") +
        MIGRATOR_VERSION + "\"";
    EXPECT_NE(manifest.find(identity), std::string::npos) << identity;
    for (const char* part : {"PerMonitorV2", "Microsoft.Windows.Common-Controls",
                             "version=\"6.0.0.0\"", "level=\"asInvoker\"",
                             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                             "WindowsSettings\">true</longPathAware>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;

    // The systems it declares it supports: Windows 7, 8, 8.1, and 10 and 11.
    for (const char* system :
         {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
          "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find("<supportedOS Id=\"" + std::string(system) + "\"/>"),
                  std::string::npos)
            << system;
    EXPECT_NE(FindResourceW(image, L"MAINICON", RT_GROUP_ICON), nullptr);
    FreeLibrary(image);

    // The version record: the build's version in US English with the Western code page, and
    // nothing else.
    DWORD ignored = 0;
    std::vector<BYTE> record(GetFileVersionInfoSizeW(program().c_str(), &ignored));
    ASSERT_FALSE(record.empty());
    ASSERT_TRUE(GetFileVersionInfoW(program().c_str(), 0, static_cast<DWORD>(record.size()),
                                    record.data()));
    const auto value = [&](const wchar_t* path) -> std::wstring {
        void* data = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(record.data(), path, &data, &length) || length == 0)
            return {};
        return static_cast<const wchar_t*>(data);
    };
    const std::string_view text = MIGRATOR_VERSION;
    const std::wstring version(text.begin(), text.end());
    EXPECT_EQ(value(L"\\StringFileInfo\\040904E4\\FileVersion"), version);
    EXPECT_EQ(value(L"\\StringFileInfo\\040904E4\\ProductVersion"), version);
    for (const wchar_t* absent : {L"ProductName", L"CompanyName", L"FileDescription"})
        EXPECT_EQ(value((std::wstring(L"\\StringFileInfo\\040904E4\\") + absent).c_str()), L"");
    void* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", &translation, &length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(static_cast<const WORD*>(translation)[0], 0x0409);
    EXPECT_EQ(static_cast<const WORD*>(translation)[1], 1252);
    void* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", &fixed, &length));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    const std::array<unsigned, 4> n = versionNumbers();
    EXPECT_EQ(info->dwFileVersionMS, n[0] << 16 | n[1]);
    EXPECT_EQ(info->dwFileVersionLS, n[2] << 16 | n[3]);
    EXPECT_EQ(info->dwProductVersionMS, n[0] << 16 | n[1]);
    EXPECT_EQ(info->dwProductVersionLS, n[2] << 16 | n[3]);
}

TEST(Program, VersionSwitchShowsTheLibraryBoxOnceBeforeTheWindow) {
    Installation suite;
    Program program(suite, L"-x /VEXLONVER /vexlonver");
    ASSERT_TRUE(program.started());
    bool windowUp = true;
    Boxes boxes(
        Answer::Enter, [&](HWND) { windowUp = program.window(0) != nullptr; }, program.id());
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_FALSE(windowUp) << "nothing is visible before the version box";
    EXPECT_EQ(boxes.seen()[0].text, u"Skinned Controls v9.10");
    EXPECT_EQ(boxes.seen()[0].title, u"Migrador");
    HWND window = program.window();
    ASSERT_NE(window, nullptr);
    pumpFor(300);
    EXPECT_EQ(boxes.seen().size(), 1u) << "of several switches only the first shows the box";
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(), 0u);
}

TEST(Program, ClosedBeforeAPressItEndsWithCodeZeroAndTouchesNothing) {
    Installation suite;
    suite.addEverything();
    placeProgram(suite);
    const auto before = suite.snapshot();
    Program program(suite);
    ASSERT_TRUE(program.started());
    HWND window = program.window();
    ASSERT_NE(window, nullptr);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 668);
    EXPECT_EQ(client.bottom, 169);
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_TRUE(suite.snapshot() == before) << "the installation changed";
}

TEST(Program, OnePressConvertsTheInstallationAndEndsWithCodeZero) {
    Installation suite;
    suite.addEverything();
    Program program(suite);
    HWND window = pressIniciarIn(program);
    ASSERT_NE(window, nullptr) << "the main window never showed";
    Boxes boxes(Answer::Enter, {}, program.id());
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.seen()[0].text, expected::success);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_FALSE(suite.exists(Installation::databaseName));
    EXPECT_EQ(suite.bytes(Installation::newDatabaseName), suite.database);
    for (const auto* s : allSettingsFiles)
        EXPECT_EQ(suite.bytes(s->file), settingsText(*s, suite.newDatabasePath())) << utf8(s->file);
}

// Closed while its database is being copied, the program goes on to the end of the run, shows
// its success box and only then ends, with code 0. The database is large enough that its copy
// takes seconds under any load, where the test looks for it every few milliseconds.
TEST(Program, ClosedDuringTheCopyItFinishesTheRunAndEndsWithCodeZero) {
    const LargeInstallation suite(std::uint64_t{1} << 30, std::nullopt);
    Program program(suite);
    HWND window = pressIniciarIn(program);
    ASSERT_NE(window, nullptr) << "the main window never showed";
    Boxes boxes(Answer::Enter, {}, program.id());
    // The copy goes on from the moment the database has left its name until the new one
    // appears.
    ASSERT_TRUE(pumpUntil(
        [&] {
            return !suite.exists(Installation::databaseName) &&
                   !suite.exists(Installation::newDatabaseName);
        },
        30000));
    PostMessageW(window, WM_CLOSE, 0, 0);

    ASSERT_TRUE(boxes.waitFor(1, 120000));
    EXPECT_EQ(boxes.seen()[0].text, expected::success);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(suite.damage(), std::vector<std::string>{});
}

// A settings file that cannot be written leaves the window open with its error box; closed
// then, the program ends with code 0 all the same.
TEST(Program, ClosedAfterAFailedWriteItEndsWithCodeZero) {
    Installation suite;
    suite.addEverything();
    fs::remove_all(suite.folder / "Talbrix/Brenmoor");
    Program program(suite);
    HWND window = pressIniciarIn(program);
    ASSERT_NE(window, nullptr) << "the main window never showed";
    Boxes boxes(Answer::Enter, {}, program.id());
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.seen()[0].text, expected::unableToWrite(suite.base() + kitchenIni.file) + u".");
    pumpFor(300);
    ASSERT_TRUE(IsWindow(window)) << "the window did not stay open";
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(), 0u);
}

} // namespace
