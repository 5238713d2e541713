#include "app/win32/MessageDialog.h"

#include "controls/win32/GdiObjects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr WORD textId = 100;
constexpr WORD buttonClass = 0x0080;
constexpr WORD staticClass = 0x0082;

// A dialog template in memory: the header, then each control on a DWORD boundary.
class DialogTemplate {
public:
    DialogTemplate(DWORD style, std::wstring_view caption, WORD pointSize, std::wstring_view face,
                   WORD controls) {
        append(DLGTEMPLATE{style, 0, controls, 0, 0, 0, 0});
        words_.push_back(0); // no menu
        words_.push_back(0); // the platform's dialog class
        text(caption);
        words_.push_back(pointSize);
        text(face);
    }

    // A control of a predefined class; the box places it once its font is known.
    void control(DWORD style, WORD id, WORD windowClass, std::wstring_view caption) {
        if (words_.size() % 2 != 0)
            words_.push_back(0);
        append(DLGITEMTEMPLATE{style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0, id});
        words_.push_back(0xFFFF);
        words_.push_back(windowClass);
        text(caption);
        words_.push_back(0); // no creation data
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    template <typename T> void append(const T& value) {
        static_assert(sizeof(T) % sizeof(WORD) == 0);
        const std::size_t at = words_.size();
        words_.resize(at + sizeof(T) / sizeof(WORD));
        std::memcpy(&words_[at], &value, sizeof(T));
    }
    void text(std::wstring_view value) {
        words_.insert(words_.end(), value.begin(), value.end());
        words_.push_back(0);
    }

    std::vector<WORD> words_;
};

// The font of the platform's own message boxes, in points at the screen's density.
struct MessageFont {
    std::wstring face = L"MS Shell Dlg";
    WORD points = 8;
};

MessageFont messageFont() {
    MessageFont font;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return font;
    const int dpi = GetDeviceCaps(gdi::WindowDC().get(), LOGPIXELSY);
    const int points = MulDiv(std::abs(metrics.lfMessageFont.lfHeight), 72, dpi > 0 ? dpi : 96);
    if (points > 0) {
        font.face = metrics.lfMessageFont.lfFaceName;
        font.points = static_cast<WORD>(points);
    }
    return font;
}

// Sizes the text to its lines, wrapped at word boundaries where a line is too long, puts
// the button under it and the box in the middle of the work area. Measured in the box's own
// dialog units, so that it keeps the platform's proportions at every density.
void layOut(HWND box) {
    HWND text = GetDlgItem(box, textId);
    HWND ok = GetDlgItem(box, IDOK);
    RECT units{7, 7, 50, 14};
    MapDialogRect(box, &units);
    const int marginX = units.left, marginY = units.top;
    const int buttonWidth = units.right, buttonHeight = units.bottom;

    HWND owner = GetWindow(box, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : box, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    RECT wrap{0, 0, 280, 0};
    MapDialogRect(box, &wrap);
    const int widest = std::min<int>(wrap.right, (work.right - work.left) - 4 * marginX);

    std::wstring body(static_cast<std::size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
    body.resize(static_cast<std::size_t>(
        std::max(GetWindowTextW(text, body.data(), static_cast<int>(body.size())), 0)));
    // As the static control draws it: tabs expanded, words kept whole, no mnemonics.
    RECT lines{0, 0, widest, 0};
    {
        const gdi::WindowDC canvas(text);
        const gdi::Selection font(canvas.get(),
                                  reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
        DrawTextW(canvas.get(), body.c_str(), -1, &lines,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    }

    const int clientWidth = std::max<int>(lines.right, buttonWidth) + 2 * marginX;
    const int clientHeight = marginY + lines.bottom + marginY + buttonHeight + marginY;
    SetWindowPos(text, nullptr, marginX, marginY, lines.right, lines.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(ok, nullptr, (clientWidth - buttonWidth) / 2,
                 clientHeight - marginY - buttonHeight, buttonWidth, buttonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    RECT frame, client;
    GetWindowRect(box, &frame);
    GetClientRect(box, &client);
    const int width = clientWidth + (frame.right - frame.left) - client.right;
    const int height = clientHeight + (frame.bottom - frame.top) - client.bottom;
    SetWindowPos(box, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK boxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        layOut(box);
        // The focus goes to the first tab stop: OK.
        return TRUE;
    case WM_COMMAND:
        // The dialog manager answers Enter with the default button, OK, and Esc and the
        // close box with IDCANCEL: all end the box alike.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(box, IDOK);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

bool ShowMessageDialog(HWND owner, const std::u16string& title, const std::u16string& body) {
    const MessageFont font = messageFont();
    DialogTemplate box(DS_MODALFRAME | DS_SETFONT | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION |
                           WS_SYSMENU,
                       platform::wide(title), font.points, font.face, 2);
    box.control(SS_LEFT | SS_NOPREFIX, textId, staticClass, platform::wide(body));
    box.control(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, buttonClass, L"OK");
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), box.get(), owner, boxProc, 0) == IDOK;
}
