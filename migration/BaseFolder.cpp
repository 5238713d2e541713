/*
 * Asks the platform for the executable's path and its delimiters, and takes the folder part of
 * that path.
 */
#include "migration/BaseFolder.h"

#include "migration/PathRules.h"
#include "platform/Platform.h"

std::u16string GetExeName() {
    return platform::executablePath();
}

std::u16string_view PathDelimiters() {
    return platform::pathDelimiters();
}

std::u16string BaseFolder() {
    return ExtractFilePath(GetExeName(), PathDelimiters());
}
