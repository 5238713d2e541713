#include "platform/win32/HeldSource.h"
#include "platform/Unicode.h"

namespace platform::win32 {

HeldSource::HeldSource(const std::u16string& path)
    : handle(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr)) {
    if (handle && !GetFileInformationByHandle(handle.get(), &information))
        handle.reset();
}

} // namespace platform::win32
