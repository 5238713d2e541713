/*
 * Gives the label its STATIC window and answers the colour request for it, so its text shows in
 * the window-text colour on the button face.
 */
#include "controls/win32/TsLabel.h"

#include "controls/TsCommonData.h"

#include <commctrl.h>

bool TsLabel::Skinned() const {
    return LabelSkinned(skinManager_.get());
}

bool TsLabel::Notified(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message != WM_CTLCOLORSTATIC)
        return false;
    HDC canvas = reinterpret_cast<HDC>(wParam);
    SetTextColor(canvas, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(canvas, GetSysColor(COLOR_BTNFACE));
    // The returned brush is a system brush owned by the platform, so nothing here frees it, and
    // the background colour set just above matches it.
    result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return true;
}

HWND TsLabel::CreateWnd(HWND parent, int id) {
    return CreateWindowExW(
        0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}
