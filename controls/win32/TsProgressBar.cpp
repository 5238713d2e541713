/*
 * Creates the native bar with range 0 to 100 and position 0. Every read or change of range or
 * position is a message sent to the bar, so no value is kept here.
 */
#include "controls/win32/TsProgressBar.h"

#include <commctrl.h>

HWND TsProgressBar::CreateWnd(HWND parent, int id) {
    HWND handle =
        CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (handle) {
        // PBM_SETRANGE32 takes both ends as full ints, in wParam and lParam.
        SendMessageW(handle, PBM_SETRANGE32, 0, 100);
        SendMessageW(handle, PBM_SETPOS, 0, 0);
    }
    return handle;
}

int TsProgressBar::Min() const {
    // PBM_GETRANGE with TRUE returns the low end, with FALSE the high end.
    return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, TRUE, 0));
}

int TsProgressBar::Max() const {
    return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, FALSE, 0));
}

void TsProgressBar::SetMax(int maximum) {
    // Sends the current low end back, so that only the upper end changes.
    SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(Min()), maximum);
}

int TsProgressBar::Position() const {
    return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0));
}

void TsProgressBar::SetPosition(int position) {
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
