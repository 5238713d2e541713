// The tool's copy as a process of its own, as the benchmarks run it against cp and dd, and as
// two builds of the Windows program are timed side by side.
//
//   copy-file SOURCE DESTINATION

#include "platform/Platform.h"
#include "platform/Unicode.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

int copy(int argc, const std::optional<std::u16string>& source,
         const std::optional<std::u16string>& destination) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy-file SOURCE DESTINATION\n");
        return 2;
    }
    return source && destination && platform::copyFile(*source, *destination, false) ? 0 : 1;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    const auto name = [&](int i) {
        return i < argc ? std::optional(std::u16string(reinterpret_cast<const char16_t*>(argv[i])))
                        : std::nullopt;
    };
    return copy(argc, name(1), name(2));
}
#else
int main(int argc, char** argv) {
    const auto name = [&](int i) {
        return i < argc ? platform::utf8ToUtf16(argv[i]) : std::nullopt;
    };
    return copy(argc, name(1), name(2));
}
#endif
