#include "controls/win32/TCustomForm.h"

#include <algorithm>
#include <utility>

namespace {

constexpr DWORD formStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD formExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

// The window's outer size for a client area at dpi; Windows before 10 knows only its
// system DPI.
SIZE windowSizeFor(SIZE client, DWORD style, DWORD exStyle, UINT dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT rect{0, 0, client.cx, client.cy};
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The control that a notification of the platform is about, by its message.
HWND notifyingControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<HWND>(lParam);
    case WM_DRAWITEM:
        return reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    case WM_MEASUREITEM:
        return GetDlgItem(window, static_cast<int>(wParam));
    default:
        return nullptr;
    }
}

} // namespace

TCustomForm::~TCustomForm() {
    DestroyForm();
}

bool TCustomForm::CreateForm(const wchar_t* className, const std::u16string& caption,
                             bool onTaskBar, std::vector<TWinControl*> controls) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    // Registered once per process; a second registration fails and the first stands.
    RegisterClassExW(&windowClass);

    controls_ = std::move(controls);
    const DWORD exStyle = formExStyle | (onTaskBar ? WS_EX_APPWINDOW : 0);
    // The window binds itself to handle_ at its first message.
    if (!CreateWindowExW(exStyle, className, platform::wide(caption), formStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), this))
        return false;
    int id = 1;
    for (TWinControl* control : controls_) {
        if (!control->CreateHandle(handle_, id++))
            return false;
        // Each new control goes below the ones before it, so that the z-order is the order
        // of declaration.
        SetWindowPos(control->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    dpi_ = WindowDpi(handle_);
    ScaleTo(dpi_, nullptr);
    return true;
}

void TCustomForm::DestroyForm() {
    if (!handle_)
        return;
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(std::exchange(handle_, nullptr));
}

void TCustomForm::SetClientSize(int width, int height, const RECT* suggested) {
    const SIZE client{width, height};
    SIZE outer = windowSizeFor(client, formStyle, GetWindowLongW(handle_, GWL_EXSTYLE), dpi_);
    if (suggested)
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top, outer.cx, outer.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(handle_, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    // The frame the platform draws may not be the one it reported for dpi (a frame still
    // at the old density): the client area, not the frame, is what must come out exact.
    RECT actual;
    GetClientRect(handle_, &actual);
    if (actual.right != client.cx || actual.bottom != client.cy) {
        outer.cx += client.cx - actual.right;
        outer.cy += client.cy - actual.bottom;
        SetWindowPos(handle_, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
}

std::vector<TWinControl*> TCustomForm::TabOrderList() const {
    std::vector<TWinControl*> ordered;
    for (const std::size_t i :
         InTabOrder(controls_.size(), [&](std::size_t i) { return controls_[i]->TabOrder; }))
        ordered.push_back(controls_[i]);
    return ordered;
}

void TCustomForm::Show() {
    if (!shown_) {
        shown_ = true;
        // Centred on the screen: the primary monitor, where the window opens.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT frame;
        GetWindowRect(handle_, &frame);
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        const RECT& screen = monitor.rcMonitor;
        SetWindowPos(handle_, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                     screen.top + (screen.bottom - screen.top - height) / 2, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ShowWindow(handle_, SW_SHOWNORMAL);
    SetForegroundWindow(handle_);
    focusFirst();
    UpdateWindow(handle_);
}

std::vector<TWinControl*> TCustomForm::tabStops() const {
    std::vector<TWinControl*> stops;
    for (TWinControl* control : TabOrderList())
        if (control->TabStop && control->Enabled() && IsWindowVisible(control->Handle()))
            stops.push_back(control);
    return stops;
}

void TCustomForm::focusFirst() {
    const std::vector<TWinControl*> stops = tabStops();
    if (stops.empty())
        return;
    SetFocus(stops.front()->Handle());
    activeControl_ = stops.front()->Handle();
}

void TCustomForm::selectNext(bool forward) {
    const std::vector<TWinControl*> stops = tabStops();
    if (stops.empty())
        return;
    const auto at = std::find_if(stops.begin(), stops.end(),
                                 [](const TWinControl* c) { return c->Handle() == GetFocus(); });
    std::size_t next = 0;
    if (at != stops.end()) {
        const std::size_t here = static_cast<std::size_t>(at - stops.begin());
        next = forward ? (here + 1) % stops.size() : (here + stops.size() - 1) % stops.size();
    }
    SetFocus(stops[next]->Handle());
}

TWinControl* TCustomForm::controlOf(HWND window) const {
    for (TWinControl* control : controls_)
        if (window && control->Handle() == window)
            return control;
    return nullptr;
}

LRESULT CALLBACK TCustomForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TCustomForm*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TCustomForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    return Guarded([&] { return form->WndProc(message, wParam, lParam); });
}

LRESULT TCustomForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
        if (TWinControl* control = controlOf(notifyingControl(handle_, message, wParam, lParam))) {
            LRESULT result = 0;
            if (control->Notified(message, wParam, lParam, result))
                return result;
        }
        break;
    case CM_FOCUSCHANGED: {
        HWND now = reinterpret_cast<HWND>(wParam);
        const TWinControl* focused = controlOf(now);
        const bool nowIsAButton = focused && focused->IsButton();
        for (TWinControl* control : controls_)
            control->FocusMoved(now, nowIsAButton);
        return 0;
    }
    case WM_NEXTDLGCTL:
        selectNext(wParam == 0);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (controlOf(focus))
                activeControl_ = focus;
        } else if (activeControl_ && IsWindowEnabled(activeControl_)) {
            // Back to the control that had the focus, rather than to the window itself.
            SetFocus(activeControl_);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // The focus coming back from outside goes on to the control that had it. A control
        // of ours that hands it to the window, as one being disabled does, leaves it here:
        // the window is no button, so no button keeps the focused look.
        if (IsChild(handle_, reinterpret_cast<HWND>(wParam)))
            break;
        if (activeControl_ && IsWindowEnabled(activeControl_) && IsWindowVisible(activeControl_)) {
            SetFocus(activeControl_);
            return 0;
        }
        break;
    case WM_DPICHANGED:
        dpi_ = HIWORD(wParam);
        ScaleTo(dpi_, reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_NCDESTROY: {
        // Destroyed by someone else: the object outlives its window.
        HWND window = std::exchange(handle_, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}
