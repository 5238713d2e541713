#pragma once

#include "controls/win32/TWinControl.h"

#include <string>
#include <vector>

// A top-level window with a fixed dialog frame and its controls: what every form of ours
// does whatever it holds. The platform's notifications about a control go back to that
// control; the focus moves among the controls by their tab order and returns to the one
// that had it; the window opens centred; a move to a monitor of another density lays it
// out anew. The object is bound to its window from the window's first message on.
class TCustomForm {
public:
    TCustomForm(const TCustomForm&) = delete;
    TCustomForm& operator=(const TCustomForm&) = delete;
    virtual ~TCustomForm();

    HWND Handle() const { return handle_; }
    UINT Dpi() const { return dpi_; }
    // Centred on the screen the first time, with the focus on the first control in tab
    // order that takes it.
    void Show();
    // The controls that have a place in the tab order, in that order.
    std::vector<TWinControl*> TabOrderList() const;

protected:
    TCustomForm() = default;

    // Creates the window, hidden, of the window class className, then its controls in this
    // order, which is also their z-order, and lays it out at the window's DPI. False when the
    // platform made the window or one of its controls not; what was made goes with the object.
    bool CreateForm(const wchar_t* className, const std::u16string& caption, bool onTaskBar,
                    std::vector<TWinControl*> controls);
    // Destroys the window and its controls' windows while the object is still whole; a
    // form calls it from its own destructor.
    void DestroyForm();

    // Lays the window out at dpi: its fonts, its controls' places and its client area
    // (through SetClientSize). suggested is where the platform asks the window to go.
    virtual void ScaleTo(UINT dpi, const RECT* suggested) = 0;
    // Sizes the window so that its client area is width x height at its DPI, at the place
    // suggested, or where it is.
    void SetClientSize(int width, int height, const RECT* suggested);

    // Every message of the window comes here; a form handles what is its own and passes
    // the rest on to TCustomForm::WndProc.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    TWinControl* controlOf(HWND window) const;
    // The controls in tab order that Tab stops at and that can take the focus now.
    std::vector<TWinControl*> tabStops() const;
    void focusFirst();
    void selectNext(bool forward);

    HWND handle_ = nullptr;
    UINT dpi_ = 96;
    bool shown_ = false;
    // The control that had the focus when the window was last deactivated.
    HWND activeControl_ = nullptr;
    std::vector<TWinControl*> controls_;
};
