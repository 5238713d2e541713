#pragma once

#include "app/win32/Application.h"
#include "controls/win32/TCustomForm.h"
#include "controls/win32/TsButton.h"
#include "controls/win32/TsLabel.h"
#include "controls/win32/TsPanel.h"
#include "controls/win32/TsProgressBar.h"
#include "migration/BaseFolder.h"
#include "migration/WindowServices.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The tool's only window, built from its definition: the start button, the status line and
// the progress bar. Its client area is 668 x 169 at 96 dpi; it is laid out anew at the DPI
// of the monitor it is on, when created and whenever it moves to a monitor of another
// density.
class TForm1 : public TCustomForm, public WindowServices {
public:
    // The run works on baseFolder: the tool's own folder, unless a test lays out an
    // installation elsewhere. The window is created hidden; an Exception says that the
    // platform made none.
    explicit TForm1(TApplication& application, std::u16string baseFolder = BaseFolder());
    ~TForm1() override;

private:
    TsProgressBar progressoControl_;
    TsLabel lbStatusControl_;
    TsButton sButton1Control_;
    TsPanel sPanel1Control_;

public:
    // In the order of declaration, which is also the order of creation and of the z-order.
    TsProgressBar* const progresso = &progressoControl_;
    TsLabel* const lbStatus = &lbStatusControl_;
    TsButton* const sButton1 = &sButton1Control_;
    TsPanel* const sPanel1 = &sPanel1Control_;

    void sButton1Click(TWinControl* Sender);

    // The font of the controls that take the window's.
    const TFont& WindowFont() const { return *fonts_.front(); }

    void SetStatus(const std::u16string& text) override;
    void SetProgressMax(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressBetween(int position, double share) override;
    void DisableButton() override;
    void ProcessMessages() override;
    void ShowMessage(const std::u16string& text) override;
    void Terminate() override;
    void BeginDatabaseWork(std::function<void()> stop) override;
    void EndDatabaseWork() override;

protected:
    void ScaleTo(UINT dpi, const RECT* suggested) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    TApplication& application_;
    const std::u16string baseFolder_;
    // What stops the database's work where the session ends under it; empty while none goes
    // on, when Windows may end the session.
    std::function<void()> stopDatabaseWork_;
    // The window's font, then each control's own, in the order of the controls.
    std::vector<std::unique_ptr<TFont>> fonts_;
    const std::array<TWinControl*, 4> controls_ = {progresso, lbStatus, sButton1, sPanel1};
};

// The program from start-up to its end, as WinMain runs it: the control library's version
// switch among the arguments, the main window on baseFolder and the message loop. An error on
// the way shows in the error box. The exit code: 0, whatever happened.
int RunProgram(const std::vector<std::u16string>& arguments,
               const std::u16string& baseFolder = BaseFolder());
