#pragma once

// How both backends hand back a key of a profile file, as GetPrivateProfileStringW does.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace platform::profile {

// A default as the profile functions take it: its trailing blanks are not part of it.
inline std::u16string_view trimmedDefault(std::u16string_view value) {
    return value.substr(0, value.find_last_not_of(u' ') + 1);
}

// Copies value into buffer, which holds size units (at least one), as far as it fits with the
// terminating zero after it; the units copied.
inline std::size_t copyValue(std::u16string_view value, char16_t* buffer, std::size_t size) {
    const std::size_t count = std::min(value.size(), size - 1);
    value.copy(buffer, count);
    buffer[count] = u'\0';
    return count;
}

} // namespace platform::profile
