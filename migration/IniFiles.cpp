/*
 * Each operation passes the file name to the platform's profile functions, and the destructor
 * flushes the file whenever an object goes.
 */
#include "migration/IniFiles.h"

#include "platform/Platform.h"

#include <algorithm>
#include <array>

TIniFile::~TIniFile() {
    // UpdateFile does not raise, so the destructor cannot throw.
    UpdateFile();
}

std::u16string TIniFile::ReadString(const std::u16string& Section, const std::u16string& Ident,
                                    const std::u16string& Default) {
    std::array<char16_t, 2048> buffer{};
    const std::size_t count = platform::getProfileString(Section, Ident, Default, buffer.data(),
                                                         buffer.size(), FileName());
    // The count is capped one below the buffer size, so even a full buffer leaves its terminator
    // out of the string.
    return std::u16string(buffer.data(), std::min(count, buffer.size() - 1));
}

void TIniFile::WriteString(const std::u16string& Section, const std::u16string& Ident,
                           const std::u16string& Value) {
    if (!platform::writeProfileString(Section, Ident, Value, FileName()))
        throw EIniFileException(u"Unable to write to " + FileName());
}

void TIniFile::UpdateFile() {
    platform::flushProfile(FileName());
}
