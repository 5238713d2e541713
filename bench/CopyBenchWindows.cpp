// The Windows program's copy of one file against the system's own, CopyFileExW, followed by
// FlushFileBuffers, which makes it as durable as ours; both in this process, on a source in
// the system's cache, as the database is when the run copies it. Given the copy-file program
// of an earlier build, also this build's copy-file against it, each as a process of its own.
//
//   copy-bench-windows FOLDER SIZE_MIB [EARLIER_COPY_FILE]

#include "Rounds.h"
#include "platform/Platform.h"
#include "platform/win32/Handles.h"

#include <windows.h>

#include <string>

namespace {

using platform::win32::ScopedHandle;

bool writePattern(const std::wstring& path, std::size_t size) {
    const ScopedHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::vector<char> block(1 << 20);
    bool ok = static_cast<bool>(file);
    for (std::size_t done = 0; ok && done < size; done += block.size()) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((done + i) * 7919 % 251 ^ (done >> 20));
        DWORD written = 0;
        ok = WriteFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &written,
                       nullptr) &&
             written == block.size();
    }
    return ok;
}

// Runs program with the arguments given, as a process of its own; true when it ends with 0.
bool runProgram(const std::wstring& program, const std::wstring& arguments) {
    std::wstring command = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started))
        return false;
    const ScopedHandle process(started.hProcess), thread(started.hThread);
    DWORD code = 1;
    return WaitForSingleObject(process.get(), INFINITE) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(process.get(), &code) && code == 0;
}

// The folder of this program, where its build put copy-file.
std::wstring ownFolder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

template <typename Copy> bench::Run timed(Copy copy) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = static_cast<bool>(copy());
    return {bench::seconds(std::chrono::steady_clock::now() - start), 0, ok};
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: copy-bench-windows FOLDER SIZE_MIB [EARLIER_COPY_FILE]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const std::size_t mib = std::wcstoull(argv[2], nullptr, 10);
    const int rounds = bench::roundsFromEnvironment(9);
    const std::wstring source = folder + L"\\source.gdb";
    const std::wstring copy = folder + L"\\copy.fdb";
    const auto u16 = [](const std::wstring& text) {
        return std::u16string(text.begin(), text.end());
    };

    std::printf("== the Windows program's copy of a %zu MiB file\n", mib);
    if (!writePattern(source, mib << 20)) {
        std::fprintf(stderr, "cannot write the source\n");
        return 1;
    }
    // The last copy goes before each run, and so that freeing its blocks is not billed to the
    // next contender, a flush in the same folder commits that to the disk beforehand: on Linux
    // under Wine it commits the file system's journal, and with it the freed blocks.
    const std::wstring marker = folder + L"\\flushed";
    const auto fresh = [&] {
        DeleteFileW(copy.c_str());
        const ScopedHandle file(
            CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        WriteFile(file.get(), "x", 1, &written, nullptr);
        FlushFileBuffers(file.get());
    };
    const bench::Contender ours{
        "ours", fresh,
        [&] { return timed([&] { return platform::copyFile(u16(source), u16(copy), false); }); }};
    const std::vector<bench::Contender> peers{
        {"CopyFileExW + FlushFileBuffers", fresh, [&] {
             return timed([&] {
                 if (!CopyFileExW(source.c_str(), copy.c_str(), nullptr, nullptr, nullptr, 0))
                     return false;
                 const ScopedHandle file(CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
                 return file && FlushFileBuffers(file.get());
             });
         }}};
    const bench::Comparison c = bench::compare(ours, peers, rounds);
    bool ok = c.ok;
    if (ok)
        bench::print(c, "ours", peers);
    if (ok && argc == 4) {
        const std::wstring arguments = L"\"" + source + L"\" \"" + copy + L"\"";
        const auto process = [&](const std::wstring& program) {
            return [&, program] { return timed([&] { return runProgram(program, arguments); }); };
        };
        std::printf("== the same copy, as a process, against an earlier build's\n");
        const bench::Contender oursAlone{"ours, as a process", fresh,
                                         process(ownFolder() + L"copy-file.exe")};
        const std::vector<bench::Contender> earlier{
            {"the earlier build's", fresh, process(argv[3])}};
        const bench::Comparison e = bench::compare(oursAlone, earlier, rounds);
        ok = e.ok;
        if (ok)
            bench::print(e, oursAlone.name, earlier);
    }
    fresh();
    DeleteFileW(marker.c_str());
    DeleteFileW(source.c_str());
    return ok ? 0 : 1;
}
