#pragma once

// Names as Windows would take them, spelled as POSIX paths.

#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

// Spells a Windows-style name as a POSIX path: "\" and "/" both separate components,
// and a component missing under its exact name takes the first entry of its folder (in
// byte order) that matches it without regard to case. A component that matches nothing
// keeps its spelling, so that a new file is created under the name asked for. Nothing
// for names that cannot exist here: those of another machine's files (namesAnotherMachine),
// and those that Windows would refuse: empty, holding a NUL, a control character, one of
// <>"|?* or an unpaired surrogate. The tool's own folder is taken as it stands.
std::optional<std::string> resolvePath(std::u16string_view path);

// A name that starts with a drive letter or a server's name: a file of a Windows machine,
// which is not here.
bool namesAnotherMachine(std::u16string_view path);

} // namespace platform::posix
