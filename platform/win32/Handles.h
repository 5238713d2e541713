#pragma once

// What the Win32 API hands out and wants back, as kinds of platform::Scoped: the tool's
// layers and its tests hold every handle, search and block of system memory in one of
// these owners.

#include "platform/Scoped.h"

#include <windows.h>

namespace platform::win32 {

// A kernel object's handle, given back by CloseHandle: a file's, a process's, a thread's, an
// event's, a pipe's or a token's. Functions that make one answer failure by null or by
// INVALID_HANDLE_VALUE, as each documents; neither holds anything.
struct KernelHandle {
    using Type = HANDLE;
    static HANDLE invalid() noexcept { return nullptr; }
    static bool valid(HANDLE handle) noexcept {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void close(HANDLE handle) noexcept { CloseHandle(handle); }
};
using ScopedHandle = Scoped<KernelHandle>;

// Closes a handle at once, where it was wanted only for what making it did (a new file
// created, a process started); tells whether there was one to close.
inline bool closeAtOnce(HANDLE handle) {
    const ScopedHandle made(handle);
    return made.valid();
}

// A directory search of FindFirstFileW, given back by FindClose.
struct DirectorySearch {
    using Type = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool valid(HANDLE search) noexcept { return search != INVALID_HANDLE_VALUE; }
    static void close(HANDLE search) noexcept { FindClose(search); }
};
using ScopedSearch = Scoped<DirectorySearch>;

// Memory that the system allocated for the caller with LocalAlloc, given back by LocalFree:
// a security descriptor of GetNamedSecurityInfoW, the list of CommandLineToArgvW.
template <class Pointer> struct LocalBlock {
    using Type = Pointer;
    static Pointer invalid() noexcept { return nullptr; }
    static bool valid(Pointer block) noexcept { return block != nullptr; }
    static void close(Pointer block) noexcept { LocalFree(reinterpret_cast<HLOCAL>(block)); }
};
template <class Pointer> using LocalMemory = Scoped<LocalBlock<Pointer>>;

// Memory of whole pages, apart from the heap, from VirtualAlloc, given back by VirtualFree.
struct PageBlock {
    using Type = void*;
    static void* invalid() noexcept { return nullptr; }
    static bool valid(void* block) noexcept { return block != nullptr; }
    static void close(void* block) noexcept { VirtualFree(block, 0, MEM_RELEASE); }
};
using PageMemory = Scoped<PageBlock>;

} // namespace platform::win32
