/*
 * Holds the Win32 plumbing shared by the controls: the DPI lookup, fonts rebuilt per DPI, the
 * error handler behind Guarded, and the base control. CreateHandle makes the window through the
 * subclass's CreateWnd and subclasses it with SubclassProc, passing this as the reference data.
 * From then on every message reaches the virtual WndProc inside Guarded, and what a control leaves
 * alone goes on through Inherited to DefSubclassProc. At WM_NCDESTROY the subclass is removed and
 * handle_ cleared, so the destructor only destroys a window that still exists.
 */
#include "controls/win32/TWinControl.h"

#include "platform/Exception.h"

#include <commctrl.h>

#include <utility>

namespace {

// A function-local static, so the handler exists on first use whatever the order of static
// initialisation; it stays empty until SetWindowErrorHandler is called.
std::function<void(const std::u16string&)>& windowErrorHandler() {
    static std::function<void(const std::u16string&)> handler;
    return handler;
}

} // namespace

UINT WindowDpi(HWND window) {
    // Windows before 10 has no DPI of its own for a window; the screen's then serves.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once by name; on a system without the export it is null and the screen's DPI is
    // used.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        // Zero means the call failed, so it falls through to the screen.
        if (dpi != 0)
            return dpi;
    }
    const gdi::WindowDC screen;
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    // A non-positive answer, as from a failed GetDC, falls back to 96.
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

TFont::TFont(const wchar_t* name, int height, bool bold, BYTE charset) : height_(height) {
    request_.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    request_.lfCharSet = charset;
    request_.lfOutPrecision = OUT_DEFAULT_PRECIS;
    request_.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    request_.lfQuality = DEFAULT_QUALITY;
    request_.lfPitchAndFamily = DEFAULT_PITCH;
    // lstrcpynW copies at most LF_FACESIZE - 1 characters and always terminates the face name.
    lstrcpynW(request_.lfFaceName, name, LF_FACESIZE);
}

LOGFONTW TFont::Request(UINT dpi) const {
    LOGFONTW request = request_;
    // A negative lfHeight asks for the character height, leading excluded; height_ is the 96-dpi
    // value run through Scaled for dpi.
    request.lfHeight = -Scaled(height_, dpi);
    return request;
}

void TFont::Scale(UINT dpi) {
    const LOGFONTW request = Request(dpi);
    // When the platform makes no font, the previous one is kept, so Handle stays valid after one
    // success.
    if (HFONT made = CreateFontIndirectW(&request))
        handle_.reset(made);
}

void SetWindowErrorHandler(std::function<void(const std::u16string&)> handler) {
    windowErrorHandler() = std::move(handler);
}

void HandleWindowError() noexcept {
    // Both CaughtErrorMessage and the handler may throw; inside a noexcept function that would end
    // the program.
    try {
        const std::u16string message = CaughtErrorMessage();
        if (windowErrorHandler())
            windowErrorHandler()(message);
    } catch (...) {
        // The error display itself failed; the message is handled all the same, since
        // nothing may unwind into the platform.
    }
}

TWinControl::~TWinControl() {
    // handle_ is null when the window already went with its parent, so no dead handle is
    // destroyed.
    if (handle_)
        DestroyWindow(handle_);
}

void TWinControl::Place(const TRect& place) {
    SetWindowPos(handle_, nullptr, place.Left, place.Top, place.Width(), place.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

int TWinControl::LineHeight(UINT dpi) const {
    // With no Font of its own this stays null, and the Selection below selects nothing, so the
    // screen DC's default font is measured.
    gdi::Object<HFONT> font;
    if (Font) {
        const LOGFONTW request = Font->Request(dpi);
        font.reset(CreateFontIndirectW(&request));
    }
    const gdi::WindowDC screen;
    // Declared after font, so it is destroyed first: the font is deselected before DeleteObject
    // deletes it.
    const gdi::Selection selected(screen.get(), font.get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen.get(), &metrics);
    // tmHeight includes the internal leading: the full line, not just the character height asked
    // for.
    return metrics.tmHeight;
}

void TWinControl::FocusMoved(HWND, bool) {}

bool TWinControl::Notified(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

bool TWinControl::CreateHandle(HWND parent, int id) {
    handle_ = CreateWnd(parent, id);
    // When subclassing fails, handle_ still holds the window, so the destructor destroys it.
    return handle_ &&
           SetWindowSubclass(handle_, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void TWinControl::ApplyFont() {
    if (handle_ && Font)
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font->Handle()), TRUE);
}

std::u16string TWinControl::Text() const {
    // The length may overestimate and leaves no room for the terminator, hence the + 1; the resize
    // keeps what was copied. For "OK": buffer 3, count 2, size 2.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(handle_)) + 1, u'\0');
    const int count = GetWindowTextW(handle_, reinterpret_cast<wchar_t*>(text.data()),
                                     static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    return text;
}

void TWinControl::SetText(const std::u16string& text) {
    SetWindowTextW(handle_, platform::wide(text));
}

bool TWinControl::Enabled() const {
    return IsWindowEnabled(handle_) != FALSE;
}

void TWinControl::SetEnabled(bool enabled) {
    // The focus is handed to the parent first, so it does not stay on a disabled window; the form
    // sees it come from its child and keeps it.
    if (!enabled && GetFocus() == handle_)
        SetFocus(GetParent(handle_));
    EnableWindow(handle_, enabled);
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return Inherited(message, wParam, lParam);
}

LRESULT TWinControl::Inherited(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(handle_, message, wParam, lParam);
}

LRESULT CALLBACK TWinControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR self) {
    auto* control = reinterpret_cast<TWinControl*>(self);
    if (message == WM_NCDESTROY) {
        // The window goes before the control when its parent is destroyed first.
        RemoveWindowSubclass(window, SubclassProc, 0);
        // Cleared so the destructor does not destroy a window that is already gone.
        control->handle_ = nullptr;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    // Guarded shows any escaping error through the handler and answers 0.
    return Guarded([&] { return control->WndProc(message, wParam, lParam); });
}
