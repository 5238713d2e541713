#include "app/win32/UPrincipal.h"
#include "platform/win32/Handles.h"

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// The program's arguments, its own name left out, as the platform splits the command line.
std::vector<std::u16string> arguments() {
    std::vector<std::u16string> list;
    int count = 0;
    const platform::win32::LocalMemory<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &count));
    for (int i = 1; argv && i < count; ++i)
        list.emplace_back(reinterpret_cast<const char16_t*>(argv.get()[i]));
    return list;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return RunProgram(arguments());
}
