/*
 * Gives each capability the name MIGRATOR_MACHINE_CAN uses for it, and decides whether a test must
 * not skip: only when CI is exactly "true" and that variable lists the name.
 */
#include "Capabilities.h"

#include <cstdlib>
#include <sstream>
#include <string>

std::string_view nameOf(Capability capability) {
    // In the order of the enumeration.
    constexpr std::string_view names[] = {
        "root", "mount", "loop-mount", "fuse", "other-file-system", "x-server", "wine", "seccomp"};
    return names[static_cast<std::size_t>(capability)];
}

bool mustRun(Capability capability) {
    const char* ci = std::getenv("CI");
    const char* found = std::getenv("MIGRATOR_MACHINE_CAN");
    if (!ci || std::string_view(ci) != "true" || !found)
        return false;
    std::istringstream names{std::string(found)};
    // Compares whole whitespace-separated words, so "mount" does not match inside "loop-mount".
    for (std::string name; names >> name;)
        if (name == nameOf(capability))
            return true;
    return false;
}
