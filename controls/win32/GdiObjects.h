#pragma once

// Owners of what GDI hands out and wants back, for the controls, the windows and their tests:
// each gives it back when it goes, on every way out, errors included. What has nothing to
// keep beside its handle is a platform::Scoped; the device contexts that must be given back
// with their window, and the selections and saved states that put a context back as it was,
// are classes of their own.

#include "platform/Scoped.h"

#include <windows.h>

namespace gdi {

// A device context of a window, or of the screen for none, from GetDC; given back with
// ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }
    bool valid() const { return dc_ != nullptr; }
    explicit operator bool() const { return valid(); }

private:
    HWND window_;
    HDC dc_;
};

// The device context of a window's WM_PAINT, from BeginPaint to EndPaint.
class PaintDC {
public:
    explicit PaintDC(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    ~PaintDC() { EndPaint(window_, &paint_); }
    HDC get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// A device context of the program's own, from CreateCompatibleDC; deleted with DeleteDC.
struct MemoryContext {
    using Type = HDC;
    static HDC invalid() noexcept { return nullptr; }
    static bool valid(HDC dc) noexcept { return dc != nullptr; }
    static void close(HDC dc) noexcept { DeleteDC(dc); }
};
using MemoryDC = platform::Scoped<MemoryContext>;

// An object of the program's own, a font or a bitmap; deleted with DeleteObject. It must not
// be selected into a device context by then: a Selection made after it goes before it.
template <class Handle> struct MadeObject {
    using Type = Handle;
    static Handle invalid() noexcept { return nullptr; }
    static bool valid(Handle object) noexcept { return object != nullptr; }
    static void close(Handle object) noexcept { DeleteObject(object); }
};
template <class Handle> using Object = platform::Scoped<MadeObject<Handle>>;

// An object selected into a device context for as long as this lives; the one it replaced is
// selected again when it goes, as GDI wants of a context that is used again or deleted.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object)
        : dc_(dc), replaced_(object ? SelectObject(dc, object) : nullptr) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
        if (replaced_ && replaced_ != HGDI_ERROR)
            SelectObject(dc_, replaced_);
    }

private:
    HDC dc_;
    HGDIOBJ replaced_;
};

// The state of a device context (its objects, colours, modes and clipping), saved for as
// long as this lives and then restored, so that drawing in a context the platform lends
// leaves it as it was.
class SavedDC {
public:
    explicit SavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    ~SavedDC() {
        if (saved_ != 0)
            RestoreDC(dc_, saved_);
    }

private:
    HDC dc_;
    int saved_;
};

} // namespace gdi
