#pragma once

// Owners of what the Win32 API hands out and wants back: each gives its resource back when
// it goes, on every way out of the code that holds it, early returns and errors included.
// The tool's layers and its tests hold every handle, search and block of system memory in
// one of these.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <utility>

namespace platform::win32 {

// Owns one resource of the kind that Traits describes: its type, the value that holds
// nothing, and how it is given back.
template <class Traits> class Scoped {
public:
    using Type = typename Traits::Type;

    Scoped() = default;
    explicit Scoped(Type value) : value_(value) {}
    Scoped(Scoped&& other) noexcept : value_(other.release()) {}
    Scoped& operator=(Scoped&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Scoped() { reset(); }

    Type get() const { return value_; }
    explicit operator bool() const { return !Traits::holdsNothing(value_); }
    // Gives back what it holds and takes value.
    void reset(Type value = Traits::nothing()) {
        if (!Traits::holdsNothing(value_))
            Traits::giveBack(value_);
        value_ = value;
    }
    // Lets go of what it holds without giving it back.
    Type release() { return std::exchange(value_, Traits::nothing()); }
    // Where a function that hands out the resource through an argument writes it.
    Type* receive() {
        reset();
        return &value_;
    }

private:
    Type value_ = Traits::nothing();
};

// A kernel object's handle, given back by CloseHandle: a file's, a process's, a thread's, an
// event's, a pipe's or a token's. Functions that make one answer failure by null or by
// INVALID_HANDLE_VALUE, as each documents; both hold nothing.
struct KernelHandle {
    using Type = HANDLE;
    static HANDLE nothing() { return nullptr; }
    static bool holdsNothing(HANDLE handle) {
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    }
    static void giveBack(HANDLE handle) { CloseHandle(handle); }
};
using ScopedHandle = Scoped<KernelHandle>;

// A directory search of FindFirstFileW, given back by FindClose.
struct DirectorySearch {
    using Type = HANDLE;
    static HANDLE nothing() { return INVALID_HANDLE_VALUE; }
    static bool holdsNothing(HANDLE search) { return search == INVALID_HANDLE_VALUE; }
    static void giveBack(HANDLE search) { FindClose(search); }
};
using ScopedSearch = Scoped<DirectorySearch>;

// Memory that the system allocated for the caller with LocalAlloc, given back by LocalFree:
// a security descriptor of GetNamedSecurityInfoW, the list of CommandLineToArgvW.
template <class Pointer> struct LocalBlock {
    using Type = Pointer;
    static Pointer nothing() { return nullptr; }
    static bool holdsNothing(Pointer block) { return block == nullptr; }
    static void giveBack(Pointer block) { LocalFree(reinterpret_cast<HLOCAL>(block)); }
};
template <class Pointer> using LocalMemory = Scoped<LocalBlock<Pointer>>;

// Memory of whole pages, apart from the heap, from VirtualAlloc, given back by VirtualFree.
struct PageBlock {
    using Type = void*;
    static void* nothing() { return nullptr; }
    static bool holdsNothing(void* block) { return block == nullptr; }
    static void giveBack(void* block) { VirtualFree(block, 0, MEM_RELEASE); }
};
using PageMemory = Scoped<PageBlock>;

} // namespace platform::win32
