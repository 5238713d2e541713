#pragma once

// Refusals of the moment, as a virus scanner's, waited out.

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace platform::win32 {

// A virus scanner opens a file that was just written, to scan it; until it lets go, a
// rename of that file or over it, or its removal, fails with a sharing or lock violation, or
// access denied. Such a refusal is tried again, with growing pauses, for a while: about two
// seconds for the settings and for removals. A scanner reads a database of gigabytes for
// longer, so the rename that puts a finished copy of the database in place waits for up to
// half a minute; its caller works on a thread of its own, and the window answers meanwhile.
constexpr std::chrono::milliseconds aMoment{2000};
constexpr std::chrono::milliseconds aScanOfTheDatabase{30000};

inline bool momentaryRefusal(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Gives up once patience has passed, however long each attempt and pause took: a loaded
// machine makes them longer than asked. The pauses grow, up to a quarter of a second, so that
// a holder that lets go is found soon after.
template <class Attempt>
bool retried(Attempt attempt, std::chrono::milliseconds patience = aMoment) {
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + patience;
    for (std::chrono::milliseconds pause{10};;
         pause = std::min(pause * 2, std::chrono::milliseconds{250})) {
        if (attempt())
            return true;
        const DWORD error = GetLastError();
        const auto now = Clock::now();
        if (!momentaryRefusal(error) || now >= giveUp) {
            SetLastError(error);
            return false;
        }
        const auto nap =
            std::min(pause, std::chrono::ceil<std::chrono::milliseconds>(giveUp - now));
        Sleep(static_cast<DWORD>(nap.count()));
    }
}

} // namespace platform::win32
