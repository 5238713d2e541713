// The main window on Win32: its frame, its controls and fonts at the screen's DPI (96, and
// 144 in a child run with the desktop's LogPixels set), its layout anew on a move to a
// denser monitor, and the services the run takes from it.
#include "app/win32/UPrincipal.h"
#include "ExpectedTexts.h"
#include "Form1Facts.h"
#include "TempFolder.h"
#include "Win32Support.h"
#include "controls/win32/GdiObjects.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

RECT placeOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The font the control draws with, read back from the platform. A progress bar draws no text
// and keeps no font of its own; it is given the window's.
LOGFONTW fontOf(const TWinControl& control) {
    HFONT handle = reinterpret_cast<HFONT>(SendMessageW(control.Handle(), WM_GETFONT, 0, 0));
    if (!handle && control.Font)
        handle = control.Font->Handle();
    LOGFONTW font{};
    GetObjectW(handle, sizeof font, &font);
    return font;
}

struct Shown {
    TempFolder folder;
    TApplication application;
    std::unique_ptr<TForm1> form;
    Shown() {
        application.MainFormOnTaskBar = true;
        form = std::make_unique<TForm1>(application, folder.base());
        application.ShowMainForm(*form);
    }
};

// The window class of each class of the description.
const wchar_t* windowClassOf(const char* className) {
    const std::string name = className;
    return name == "TsProgressBar" ? PROGRESS_CLASSW
           : name == "TsLabel"     ? WC_STATICW
           : name == "TsButton"    ? WC_BUTTONW
                                   : L"TsPanel";
}

// Everything the layout fixes, at dpi.
void expectLayoutAt(const TForm1& form, UINT dpi) {
    const SIZE client = clientOf(form.Handle());
    EXPECT_EQ(client.cx, Scaled(form1::clientWidth, dpi));
    EXPECT_EQ(client.cy, Scaled(form1::clientHeight, dpi));

    const TWinControl* const declared[] = {form.progresso, form.lbStatus, form.sButton1,
                                           form.sPanel1};
    // The z-order is the order of declaration.
    HWND next = GetWindow(form.Handle(), GW_CHILD);
    for (std::size_t i = 0; i < std::size(declared); ++i) {
        const form1::Control& c = form1::controls[i];
        SCOPED_TRACE(c.name);
        const HWND window = declared[i]->Handle();
        EXPECT_EQ(next, window);
        next = GetWindow(next, GW_HWNDNEXT);
        EXPECT_EQ(_wcsicmp(classOf(window).c_str(), windowClassOf(c.className)), 0);
        const TRect place = form1::placeAt(i, dpi, form.lbStatus->LineHeight(dpi));
        EXPECT_EQ(describe(placeOf(window)),
                  describe(RECT{place.Left, place.Top, place.Right, place.Bottom}));
        const LOGFONTW font = fontOf(*declared[i]);
        EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(font.lfFaceName)),
                  c.font.face);
        EXPECT_EQ(font.lfHeight, -Scaled(c.font.height, dpi))
            << "a character height, not a cell height";
        EXPECT_EQ(font.lfWeight, c.font.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(font.lfCharSet, c.font.ansiCharset ? ANSI_CHARSET : DEFAULT_CHARSET);
        EXPECT_EQ((GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP) != 0, c.tabStop);
        EXPECT_EQ(declared[i]->TabOrder, c.tabOrder);
    }
    // The status line's one line follows its font.
    TEXTMETRICW metrics{};
    {
        const gdi::WindowDC status(form.lbStatus->Handle());
        const gdi::Selection font(status.get(), reinterpret_cast<HFONT>(SendMessageW(
                                                    form.lbStatus->Handle(), WM_GETFONT, 0, 0)));
        GetTextMetricsW(status.get(), &metrics);
    }
    EXPECT_EQ(form.lbStatus->LineHeight(dpi), metrics.tmHeight);
}

TEST(Window, FactsAtTheScreenDpi) {
    Shown shown;
    const TForm1& form = *shown.form;
    const UINT screenDpi = static_cast<UINT>(GetDeviceCaps(gdi::WindowDC().get(), LOGPIXELSY));
    if (const char* expected = std::getenv("MIGRATOR_EXPECT_DPI")) {
        EXPECT_EQ(screenDpi, static_cast<UINT>(std::atoi(expected)));
    }
    EXPECT_EQ(form.Dpi(), screenDpi);
    expectLayoutAt(form, form.Dpi());

    wchar_t caption[64] = {};
    GetWindowTextW(form.Handle(), caption, 64);
    EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(caption)), expected::caption);
    // A fixed dialog frame with the close box and the system menu, and its own taskbar button.
    const LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
    const LONG exStyle = GetWindowLongW(form.Handle(), GWL_EXSTYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
    EXPECT_EQ(GetClassLongPtrW(form.Handle(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

    // Centred on the screen, with the focus on the only tab stop.
    RECT frame;
    GetWindowRect(form.Handle(), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_LE(
        std::abs((frame.left + frame.right) - (monitor.rcMonitor.left + monitor.rcMonitor.right)),
        1);
    EXPECT_LE(
        std::abs((frame.top + frame.bottom) - (monitor.rcMonitor.top + monitor.rcMonitor.bottom)),
        1);
    EXPECT_EQ(GetFocus(), form.sButton1->Handle());
    const std::vector<TWinControl*> tabOrder = {form.progresso, form.sButton1, form.sPanel1};
    EXPECT_EQ(form.TabOrderList(), tabOrder);

    // The status line: one line, no wrapping, no mnemonics; empty. The bar: 0 of 0..100.
    const LONG status = GetWindowLongW(form.lbStatus->Handle(), GWL_STYLE);
    EXPECT_EQ(status & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
    EXPECT_TRUE(status & SS_NOPREFIX);
    EXPECT_EQ(form.lbStatus->Text(), u"");
    EXPECT_EQ(form.progresso->Min(), 0);
    EXPECT_EQ(form.progresso->Max(), 100);
    EXPECT_EQ(form.progresso->Position(), 0);
    EXPECT_EQ(form.sButton1->Text(), form1::controls[2].caption);
}

TEST(Window, CreatedAt144Dpi) {
    if (std::getenv("MIGRATOR_EXPECT_DPI"))
        GTEST_SKIP() << "this is the child run";
    const UserSetting dense(L"Control Panel\\Desktop", L"LogPixels", 144);
    EXPECT_EQ(runThisProgram("Window.FactsAtTheScreenDpi", L"MIGRATOR_EXPECT_DPI", L"144"), 0);
}

TEST(Window, MovedToADenserMonitorItLaysItselfOutAgain) {
    Shown shown;
    TForm1& form = *shown.form;
    for (const UINT dpi : {144u, 120u, 96u}) {
        SCOPED_TRACE(dpi);
        RECT frame;
        GetWindowRect(form.Handle(), &frame);
        RECT suggested{frame.left + 10, frame.top + 20, frame.left + 10 + Scaled(680, dpi),
                       frame.top + 20 + Scaled(200, dpi)};
        SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(form.Dpi(), dpi);
        expectLayoutAt(form, dpi);
        GetWindowRect(form.Handle(), &frame);
        EXPECT_EQ(frame.left, suggested.left);
        EXPECT_EQ(frame.top, suggested.top);
    }
}

TEST(Window, ServicesReachTheControls) {
    Shown shown;
    TForm1& form = *shown.form;
    form.SetStatus(std::u16string(expected::readingPath));
    EXPECT_EQ(form.lbStatus->Text(), expected::readingPath);
    form.SetProgressMax(8);
    form.SetProgressPosition(5);
    EXPECT_EQ(form.progresso->Min(), 0);
    EXPECT_EQ(form1::stepShown(form.progresso->Position(), form.progresso->Max()), 5);
    form.SetProgressBetween(5, 0.5);
    EXPECT_EQ(form.progresso->Position() * 2, form.progresso->Max() * 11 / 8)
        << "half way from 5 to 6 of 8";
    // A native bar takes a position beyond its range as its end.
    form.SetProgressPosition(12);
    EXPECT_EQ(form.progresso->Position(), form.progresso->Max());
    form.DisableButton();
    EXPECT_FALSE(IsWindowEnabled(form.sButton1->Handle()));
    EXPECT_EQ(GetFocus(), form.Handle()) << "a disabled button hands the focus to the window";
    EXPECT_FALSE(form.sButton1->IsFocused());
}

TEST(Window, ALongStatusIsCutAtTheRightEdgeAndNothingGrows) {
    Shown shown;
    TForm1& form = *shown.form;
    const RECT before = placeOf(form.lbStatus->Handle());
    const SIZE client = clientOf(form.Handle());
    std::u16string longText;
    for (int i = 0; i < 12; ++i)
        longText += expected::rewriting(u"Talbrix/Quorvane.ini") + u" ";
    form.SetStatus(longText);
    pumpFor(50);
    EXPECT_EQ(describe(placeOf(form.lbStatus->Handle())), describe(before));
    const SIZE after = clientOf(form.Handle());
    EXPECT_EQ(after.cx, client.cx);
    EXPECT_EQ(after.cy, client.cy);
    // Text up to the very edge, on one line: the label's last column holds ink, and so does
    // no row below the line.
    const Picture status(form.lbStatus->Handle());
    const RECT ink =
        status.boundsOf(GetSysColor(COLOR_WINDOWTEXT), {0, 0, status.width(), status.height()});
    EXPECT_GE(ink.right, status.width() - 8);
    EXPECT_LE(ink.bottom, status.height());
}

TEST(Window, ClosingRequestsTerminationAndKeepsTheWindow) {
    struct Way {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Way ways[] = {
        {"close box", [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"close request", [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); }},
        {"Alt+F4",
         [](HWND) {
             sendKeys({VK_MENU, VK_F4});
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Shown shown;
        pumpFor(100);
        way.close(shown.form->Handle());
        EXPECT_TRUE(pumpUntil([&] {
            shown.application.ProcessMessages();
            return shown.application.Terminated();
        }));
        EXPECT_TRUE(IsWindow(shown.form->Handle()));
        EXPECT_TRUE(IsWindowVisible(shown.form->Handle()));
    }
}

TEST(Window, EscDoesNothing) {
    Shown shown;
    pumpFor(100);
    int clicks = 0;
    shown.form->sButton1->OnClick = [&](TWinControl*) { ++clicks; };
    tap(VK_ESCAPE);
    shown.application.ProcessMessages();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(shown.application.Terminated());
}

// A form is bound to its window from WM_NCCREATE on, so that the window's creation reaches
// it as every later message does.
TEST(Form, SeesItsWindowsCreation) {
    struct Recording : TCustomForm {
        std::vector<UINT> seen;
        Recording() { CreateForm(L"RecordingForm", u"", false, {}); }
        ~Recording() override { DestroyForm(); }
        void ScaleTo(UINT, const RECT*) override {}
        LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            seen.push_back(message);
            return TCustomForm::WndProc(message, wParam, lParam);
        }
    } form;
    const auto at = [&](UINT message) {
        return std::find(form.seen.begin(), form.seen.end(), message) - form.seen.begin();
    };
    ASSERT_LT(at(WM_NCCREATE), static_cast<std::ptrdiff_t>(form.seen.size()));
    ASSERT_LT(at(WM_CREATE), static_cast<std::ptrdiff_t>(form.seen.size()));
    EXPECT_LT(at(WM_NCCREATE), at(WM_CREATE));
    EXPECT_NE(form.Handle(), nullptr);
}

} // namespace
