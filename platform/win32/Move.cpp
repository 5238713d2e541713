#include "platform/Platform.h"
#include "platform/Unicode.h"
#include "platform/win32/Access.h"
#include "platform/win32/Copy.h"
#include "platform/win32/Failures.h"

namespace platform {

namespace {

using namespace win32;

// Removes the source of a move once its copy stands under the new name. A read-only file
// refuses its removal: it loses the attribute for it, and has it back if it stays all the same.
bool removeSource(const std::u16string& source, DWORD attributes) {
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    const ScopedHandle file(
        CreateFileW(wide(source), DELETE | (readOnly ? FILE_WRITE_ATTRIBUTES : 0),
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file || (readOnly && !setAttributes(file.get(), attributes & ~FILE_ATTRIBUTE_READONLY)))
        return false;
    FILE_DISPOSITION_INFO remove{TRUE};
    if (SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove))
        return true;
    const DWORD error = GetLastError();
    if (readOnly)
        setAttributes(file.get(), attributes);
    SetLastError(error);
    return false;
}

// A move to another volume: the copy is made whole on the disk under the new name before the
// source goes. The source is held from the start for reading, so that no program writes it
// meanwhile; the copy reads it by name, and whether the system's copy lets in a handle of ours
// that may remove it is not documented, so the removal asks for its own. Where the source
// cannot be removed, the move does not happen: the copy goes. Where that cannot go either, the
// file stands whole under both names and the move counts as made, as MoveFileExW's own copy
// counts it: a database left under both names would stop every later run with the warning.
FileResult moveAcrossVolumes(const std::u16string& source, const std::u16string& destination,
                             const Progress& progress, const std::stop_token& stop) {
    const HeldSource held(source);
    if (!held)
        return failed();
    // A database that another program has open, as its server has, is refused before anything
    // is copied, as a rename would refuse it: one open for writing refuses the handle above,
    // one that does not share the file's removal refuses this one.
    if (!win32::closeAtOnce(CreateFileW(wide(source), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr)))
        return failed();
    if (GetFileAttributesW(wide(destination)) != INVALID_FILE_ATTRIBUTES)
        return {FileFailure::exists};
    PendingFile copy(destination);
    if (const FileResult copied = copyToPendingFile(source, held, copy, progress, stop); !copied)
        return copied;
    if (!moveIntoPlace(copy.path(), destination, false, aScanOfTheDatabase))
        return failed();
    copy.keep();
    if (retried([&] { return removeSource(source, held.information.dwFileAttributes); },
                aScanOfTheDatabase))
        return {};
    const DWORD error = GetLastError();
    if (retried([&] { return removeFile(destination); }, aScanOfTheDatabase))
        return failed(error);
    return {};
}

} // namespace

FileResult moveFile(const std::u16string& source, const std::u16string& destination,
                    const Progress& progress, std::stop_token stop) {
    DWORD attributes = 0;
    if (const FileResult looked = lookAtSource(source, destination, attributes); !looked)
        return looked;
    if (MoveFileExW(wide(source), wide(destination), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_SAME_DEVICE)
        return failed(error);
    // A link moves as a link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return MoveFileExW(wide(source), wide(destination),
                           MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)
                   ? FileResult{}
                   : failed();
    return moveAcrossVolumes(source, destination, progress, stop);
}

} // namespace platform
