/*
 * Registers a window class of its own for the panel and creates the panel from it. It paints the
 * panel on WM_PAINT and WM_PRINTCLIENT alike through paintAll, first the face and bevel and then
 * OnPaint. It skips erasing, and it only stores the font and hands it back.
 */
#include "controls/win32/TsPanel.h"

namespace {

const wchar_t* panelClass() {
    // The static initialiser registers the class once per process, the first time a panel is
    // created; a failed registration leaves atom 0, which every later call hands on as well.
    static const ATOM atom = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"TsPanel";
        return RegisterClassW(&windowClass);
    }();
    // The atom goes in place of a class name, in the form CreateWindowExW accepts.
    return reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(atom));
}

void line(HDC canvas, int fromX, int fromY, int toX, int toY, int colour) {
    // This takes effect only while the DC pen is selected, which Paint does before drawing.
    SetDCPenColor(canvas, GetSysColor(colour));
    MoveToEx(canvas, fromX, fromY, nullptr);
    // LineTo leaves out the end point itself, hence right + 1 in the horizontal lines.
    LineTo(canvas, toX, toY);
}

} // namespace

HWND TsPanel::CreateWnd(HWND parent, int id) {
    return CreateWindowExW(0, panelClass(), L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void TsPanel::Paint(HDC canvas) const {
    RECT client;
    GetClientRect(Handle(), &client);
    FillRect(canvas, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The raised bevel: light along the top and the left, then shadow along the bottom
    // and the right, which on a panel of 1 pixel is all that shows.
    const gdi::SavedDC saved(canvas);
    // The stock DC pen lets line change colour with SetDCPenColor, with no pen to create or
    // delete.
    SelectObject(canvas, GetStockObject(DC_PEN));
    // For example, a client area of 100 x 40 gives right 99 and bottom 39, the last pixel column
    // and row.
    const int right = client.right - 1, bottom = client.bottom - 1;
    line(canvas, 0, bottom, 0, 0, COLOR_BTNHIGHLIGHT);
    line(canvas, 0, 0, right + 1, 0, COLOR_BTNHIGHLIGHT);
    line(canvas, right, 0, right, bottom, COLOR_BTNSHADOW);
    line(canvas, 0, bottom, right + 1, bottom, COLOR_BTNSHADOW);
}

void TsPanel::paintAll(HDC canvas) {
    Paint(canvas);
    if (OnPaint)
        OnPaint(this, canvas);
}

LRESULT TsPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        const gdi::PaintDC canvas(Handle());
        paintAll(canvas.get());
        return 0;
    }
    case WM_PRINTCLIENT:
        paintAll(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased: painting fills the whole face anyway, so erasing first
        // would paint it twice.
        return 1;
    case WM_SETFONT:
        // Kept only to answer WM_GETFONT; the panel draws no text with it.
        font_ = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    default:
        return Inherited(message, wParam, lParam);
    }
}
