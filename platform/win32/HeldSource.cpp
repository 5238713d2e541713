/*
 * Checks what a move takes from, and opens a file that a copy is to read, holding it for reading
 * while the copy runs; lookAtSource also hands back the source's attributes.
 */
#include "platform/win32/HeldSource.h"
#include "platform/Unicode.h"
#include "platform/win32/Failures.h"
#include "platform/win32/Names.h"

namespace platform::win32 {

FileResult lookAtSource(const std::u16string& source, const std::u16string& destination,
                        DWORD& attributes) {
    if (holdsNul(source) || holdsNul(destination))
        return {FileFailure::other};
    attributes = GetFileAttributesW(wide(source));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {FileFailure::other};
    return {};
}

HeldSource::HeldSource(const std::u16string& path)
    : handle(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr)) {
    // Without its information the held size would read as zero, so the handle is dropped and the
    // holder counts as not opened.
    if (handle && !GetFileInformationByHandle(handle.get(), &information))
        handle.reset();
}

} // namespace platform::win32
