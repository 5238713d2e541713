/*
 * Implements an owner-drawn push button. The window is made with BS_OWNERDRAW, so the platform
 * sends its draw and measure requests to the parent form, which hands them back through Notified
 * to CNDrawItem and CNMeasureItem. Drawing picks themed or classic painting per draw and then lays
 * the caption on top. WndProc tracks the mouse for the hover look, turns Enter into a click and
 * Tab into a focus move, and reports each focus change to the form with CM_FOCUSCHANGED; the form
 * then calls FocusMoved on every control. The theme handle is opened with the window, reopened on
 * WM_THEMECHANGED and closed in the destructor.
 */
#include "controls/win32/TsButton.h"

#include <vsstyle.h>
#include <windowsx.h>

namespace {

// Normal, and any value not listed, maps to PBS_NORMAL.
int themeState(TThemedButton state) {
    switch (state) {
    case TThemedButton::tbPushButtonHot:
        return PBS_HOT;
    case TThemedButton::tbPushButtonPressed:
        return PBS_PRESSED;
    case TThemedButton::tbPushButtonDisabled:
        return PBS_DISABLED;
    case TThemedButton::tbPushButtonDefaulted:
        return PBS_DEFAULTED;
    case TThemedButton::tbPushButtonNormal:
        break;
    }
    return PBS_NORMAL;
}

RECT toRECT(const TRect& r) {
    // Copies the four edges, not the width and height.
    return {r.Left, r.Top, r.Right, r.Bottom};
}

// Draws a 1-pixel rectangle in pen, filled with brush (or hollow).
void frameRect(HDC canvas, const RECT& rect, COLORREF pen, HBRUSH brush) {
    // Restores the previous pen and brush on return, so the stock DC_PEN and NULL_BRUSH do not
    // stay selected in the draw request's context.
    const gdi::SavedDC saved(canvas);
    SelectObject(canvas, GetStockObject(DC_PEN));
    SetDCPenColor(canvas, pen);
    // A null brush becomes the stock hollow brush, so only the outline is drawn.
    SelectObject(canvas, brush ? brush : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    Rectangle(canvas, rect.left, rect.top, rect.right, rect.bottom);
}

} // namespace

TsButton::TsButton() : TsButtonState(this) {
    // Set before CreateHandle, because CreateWnd reads TabStop once to choose WS_TABSTOP.
    TabStop = true;
}

TsButton::~TsButton() {
    SkinData()->BeginOwnerDestroy();
    // theme_ is null when OpenThemeData gave nothing, as with themes switched off.
    if (theme_)
        CloseThemeData(theme_);
}

HWND TsButton::CreateWnd(HWND parent, int id) {
    // BS_OWNERDRAW is what makes the platform send WM_DRAWITEM to the parent rather than paint the
    // button itself.
    const DWORD style = WS_CHILD | WS_VISIBLE | (TabStop ? WS_TABSTOP : 0) | BS_OWNERDRAW;
    // Made with zero size; the form places it later through Place.
    HWND handle =
        CreateWindowExW(0, WC_BUTTONW, L"", style, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (handle)
        theme_ = OpenThemeData(handle, L"BUTTON");
    return handle;
}

void TsButton::openTheme() {
    // The old handle is closed first, so reopening leaks nothing.
    if (theme_)
        CloseThemeData(theme_);
    theme_ = OpenThemeData(Handle(), L"BUTTON");
}

bool TsButton::Themed() const {
    // Checked on every draw, so a theme switched off while running falls back to classic drawing.
    return theme_ && IsAppThemed() && IsThemeActive();
}

void TsButton::Click() {
    // The Enabled check covers a command that reaches the form after the button was disabled.
    if (Enabled() && OnClick)
        OnClick(this);
}

void TsButton::FocusMoved(HWND now, bool nowIsAButton) {
    // With a button focused, only that one takes the defaulted look; otherwise each falls back to
    // its Default. With A Default and the focus on button B, A gets false and B true; with the
    // focus on an edit, A gets true.
    SetButtonStyle(nowIsAButton ? now == Handle() : Default);
}

bool TsButton::Notified(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        // Other notifications, such as the button's focus codes, are left to the window.
        if (HIWORD(wParam) != BN_CLICKED)
            return false;
        Click();
        result = 0;
        return true;
    case WM_DRAWITEM:
        CNDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // TRUE tells the platform the item was drawn.
        result = TRUE;
        return true;
    case WM_MEASUREITEM:
        CNMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        result = TRUE;
        return true;
    default:
        return false;
    }
}

void TsButton::SetButtonStyle(bool ADefault) {
    StoreButtonStyle(ADefault);
    // Not erased: WM_ERASEBKGND is answered without painting, because the draw covers every pixel.
    InvalidateRect(Handle(), nullptr, FALSE);
}

bool TsButton::Pushed() const {
    // BST_PUSHED is the platform's own pressed state, set while the mouse or Space holds the
    // button down.
    return (SendMessageW(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
}

bool TsButton::CurrentState() const {
    return CurrentStateOf(Pushed());
}

TThemedButton TsButton::ElementState() const {
    return ElementStateOf(!Enabled(), Pushed(), GetFocus() == Handle());
}

SIZE TsButton::GetCaptionSize(HDC canvas) const {
    const std::u16string caption = Text();
    // An empty caption measures 0 by 0 and leaves the canvas untouched.
    if (caption.empty())
        return {0, 0};
    RECT client;
    GetClientRect(Handle(), &client);
    // DT_CALCRECT only measures: bounds starts as the caption area and comes back shrunk or grown
    // to the text's extent.
    RECT bounds = toRECT(CaptionBounds(client.right, client.bottom));
    const gdi::SavedDC saved(canvas);
    // The same font DrawCaption selects, so the measurement matches the drawing; SavedDC puts the
    // previous font back.
    if (Font)
        SelectObject(canvas, Font->Handle());
    DrawTextW(canvas, platform::wide(caption), -1, &bounds,
              DT_CALCRECT | DT_EXPANDTABS | DT_CENTER | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

TRect TsButton::CaptionRect(HDC canvas) const {
    RECT client;
    GetClientRect(Handle(), &client);
    const SIZE caption = GetCaptionSize(canvas);
    return CaptionRectOf(client.right, client.bottom, caption.cx, caption.cy, Pushed());
}

void TsButton::CNDrawItem(const DRAWITEMSTRUCT& item) {
    StdDrawItem(item);
}

void TsButton::CNMeasureItem(MEASUREITEMSTRUCT& item) const {
    RECT client;
    GetClientRect(Handle(), &client);
    item.itemWidth = static_cast<UINT>(client.right);
    // The item is sized to the whole client area.
    item.itemHeight = static_cast<UINT>(client.bottom);
}

void TsButton::StdDrawItem(const DRAWITEMSTRUCT& item) {
    // Taken from the draw request rather than from the window, so the picture matches the state
    // the platform asked to draw.
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool hasFocus = (item.itemState & ODS_FOCUS) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    if (Themed())
        drawStyled(item.hDC, item.rcItem, pressed, hasFocus, disabled);
    else
        drawClassic(item.hDC, item.rcItem, pressed, hasFocus, disabled);
    // Drawn after the background on both paths, so the caption lies on top.
    DrawCaption(item.hDC);
}

void TsButton::drawStyled(HDC canvas, const RECT& itemRect, bool pressed, bool hasFocus,
                          bool disabled) {
    const int state = themeState(ElementStateOf(disabled, pressed, hasFocus));
    // The element has rounded, partly transparent corners: the parent shows through them.
    if (IsThemeBackgroundPartiallyTransparent(theme_, BP_PUSHBUTTON, state)) {
        RECT behind = itemRect;
        // A copy, because the call takes a non-const rectangle.
        DrawThemeParentBackground(Handle(), canvas, &behind);
    }
    DrawThemeBackground(theme_, canvas, BP_PUSHBUTTON, state, &itemRect, nullptr);
    RECT content = itemRect;
    // content starts as the item rectangle, so if the call fails the focus rectangle falls back to
    // the whole item.
    GetThemeBackgroundContentRect(theme_, canvas, BP_PUSHBUTTON, state, &itemRect, &content);
    if (StyledFocusRect(hasFocus))
        DrawFocusRect(canvas, &content);
}

void TsButton::drawClassic(HDC canvas, const RECT&, bool pressed, bool hasFocus, bool disabled) {
    const TClassicFrame frame = ClassicFrameOf(pressed, hasFocus, disabled);
    RECT client;
    // The classic frame is laid on the client area; the item rectangle is not used.
    GetClientRect(Handle(), &client);
    RECT rect = client;
    if (frame.FocusFrame) {
        frameRect(canvas, rect, GetSysColor(COLOR_WINDOWFRAME), nullptr);
        // Each frame shrinks the rectangle by one pixel on every side, so the next lies inside it:
        // a 75 x 23 client leaves 73 x 21.
        InflateRect(&rect, -1, -1);
    }
    if (frame.PushedFrame) {
        // Pressed: a flat shadow-coloured outline filled with the face colour instead of the
        // raised frame.
        frameRect(canvas, rect, GetSysColor(COLOR_BTNSHADOW), GetSysColorBrush(COLOR_BTNFACE));
        InflateRect(&rect, -1, -1);
    } else {
        DrawFrameControl(canvas, &rect, DFC_BUTTON,
                         DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (frame.Inactive ? DFCS_INACTIVE : 0));
    }
    if (frame.FocusRect) {
        RECT focus = client;
        // Inset from the full client area, not from the rectangle the frames shrank.
        InflateRect(&focus, -ClassicFocusInset, -ClassicFocusInset);
        DrawFocusRect(canvas, &focus);
    }
}

void TsButton::DrawCaption(HDC canvas) const {
    const std::u16string caption = Text();
    if (caption.empty())
        return;
    const wchar_t* text = platform::wide(caption);
    RECT rect = toRECT(CaptionRect(canvas));
    const bool rightToLeft = (GetWindowLongW(Handle(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
    const UINT flags = DT_EXPANDTABS | DT_VCENTER | DT_CENTER | (WordWrap ? DT_WORDBREAK : 0) |
                       (rightToLeft ? DT_RTLREADING : 0);
    const gdi::SavedDC saved(canvas);
    if (Font)
        SelectObject(canvas, Font->Handle());
    SetBkMode(canvas, TRANSPARENT);
    // Clipped to the caption rectangle so long or wrapped text stays inside; SavedDC removes the
    // clip afterwards.
    IntersectClipRect(canvas, rect.left, rect.top, rect.right, rect.bottom);
    if (Enabled()) {
        SetTextColor(canvas, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextW(canvas, text, -1, &rect, flags);
    } else {
        // Disabled text is drawn twice, a highlight copy one pixel down and right under a shadow
        // copy, for the embossed look.
        RECT raised = rect;
        OffsetRect(&raised, 1, 1);
        SetTextColor(canvas, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(canvas, text, -1, &raised, flags);
        SetTextColor(canvas, GetSysColor(COLOR_BTNSHADOW));
        DrawTextW(canvas, text, -1, &rect, flags);
    }
}

void TsButton::pointerOver(bool above) {
    pointerInside_ = above;
    // TrackMouse decides whether the look changes; RDW_UPDATENOW paints at once rather than at the
    // next idle.
    if (TrackMouse(above, Enabled()))
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT TsButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDBLCLK:
        // The button does not handle double clicks as such: the second click of one is an
        // ordinary press, so a double click counts as two.
        message = WM_LBUTTONDOWN;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        // A press queued before the button was disabled arrives after it; it is ignored,
        // as a disabled button ignores the mouse.
        if (!Enabled())
            return 0;
        // Breaks rather than returns, so the platform's button still takes the press, capture and
        // pushed state.
        SetLeftPressHeld(true);
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // Losing the capture, as to another window, ends the press too, so it never stays held.
        SetLeftPressHeld(false);
        break;
    case WM_MOUSEMOVE: {
        if (!tracking_) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
            // TME_LEAVE fires once; WM_MOUSELEAVE clears tracking_ so the next move arms it again.
            tracking_ = TrackMouseEvent(&track) != FALSE;
        }
        // The pointer leaves and enters also while a press holds the mouse, which the
        // leave notification does not tell.
        RECT client;
        GetClientRect(Handle(), &client);
        // Signed coordinates: while the mouse is captured they can be negative, left of or above
        // the button.
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool inside = PtInRect(&client, at) != FALSE;
        // Only a change of side redraws, not each move.
        if (inside != pointerInside_)
            pointerOver(inside);
        break;
    }
    case WM_MOUSELEAVE:
        tracking_ = false;
        if (pointerInside_)
            pointerOver(false);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // A disabled button swallows its keys.
        if (!Enabled())
            return 0;
        if (wParam == VK_RETURN) {
            // Each auto-repeated key-down clicks again; the key-up is swallowed so the platform's
            // button does nothing with Enter.
            if (message == WM_KEYDOWN)
                Click();
            return 0;
        }
        if (wParam == VK_TAB) {
            if (message == WM_KEYDOWN)
                SendMessageW(GetParent(Handle()), WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, FALSE);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The platform's button handles the focus first, then the form is told.
        const LRESULT result = Inherited(message, wParam, lParam);
        // Tell the window where the focus went, so that each button takes its look.
        HWND now = message == WM_SETFOCUS ? Handle() : reinterpret_cast<HWND>(wParam);
        HWND parent = GetParent(Handle());
        // Reported only when the focus stays within this window; focus going elsewhere is not
        // reported.
        if (now && (now == parent || IsChild(parent, now)))
            SendMessageW(parent, CM_FOCUSCHANGED, reinterpret_cast<WPARAM>(now), 0);
        return result;
    }
    case BM_SETSTYLE:
        // Whoever asks for another push-button style, the button stays owner-drawn.
        wParam = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW;
        break;
    case WM_ERASEBKGND:
        // The draw request paints every pixel.
        return 1;
    case WM_THEMECHANGED:
        openTheme();
        // The new theme takes effect at the next draw.
        InvalidateRect(Handle(), nullptr, FALSE);
        break;
    case WM_DESTROY:
        // Called while the window still exists, ahead of the call in the destructor.
        SkinData()->BeginOwnerDestroy();
        break;
    default:
        break;
    }
    // What reaches here goes to the platform, including the rewritten message and wParam from the
    // cases above.
    return Inherited(message, wParam, lParam);
}
