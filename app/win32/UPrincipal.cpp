#include "app/win32/UPrincipal.h"

#include "app/ApplicationRules.h"
#include "app/FormDefinition.h"
#include "app/ProgressRules.h"
#include "controls/TsVersion.h"
#include "migration/MigrationRun.h"
#include "platform/Exception.h"

namespace {

std::unique_ptr<TFont> fontOf(const TFontDefinition& font) {
    const std::wstring name(font.Name.begin(), font.Name.end());
    return std::make_unique<TFont>(name.c_str(), font.Height, font.Bold,
                                   font.AnsiCharset ? ANSI_CHARSET : DEFAULT_CHARSET);
}

} // namespace

TForm1::TForm1(TApplication& application, std::u16string baseFolder)
    : application_(application), baseFolder_(std::move(baseFolder)) {
    const TFormDefinition& form = Form1Definition();
    fonts_.push_back(fontOf(form.Font));
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const TControlDefinition& control = form.Controls[i];
        if (control.Font)
            fonts_.push_back(fontOf(*control.Font));
        controls_[i]->Font = control.Font ? fonts_.back().get() : fonts_.front().get();
        controls_[i]->TabOrder = control.TabOrder;
        controls_[i]->TabStop = control.TabStop;
    }
    sButton1->OnClick = [this](TWinControl* Sender) {
        application_.HandleErrors([&] { sButton1Click(Sender); });
    };
    if (!CreateForm(L"TForm1", std::u16string(form.Caption), application_.MainFormOnTaskBar,
                    {controls_.begin(), controls_.end()}))
        throw Exception(std::u16string(MainWindowErrorText));
    sButton1->SetText(std::u16string(form.Controls[2].Caption));
}

TForm1::~TForm1() {
    DestroyForm();
}

void TForm1::ScaleTo(UINT dpi, const RECT* suggested) {
    for (const auto& font : fonts_)
        font->Scale(dpi);
    for (TWinControl* control : controls_)
        control->ApplyFont();
    const TFormLayout layout = LayOutForm(
        Form1Definition(), dpi, [&](std::size_t i) { return controls_[i]->LineHeight(dpi); });
    for (std::size_t i = 0; i < controls_.size(); ++i)
        controls_[i]->Place(layout.Controls[i]);
    SetClientSize(layout.ClientWidth, layout.ClientHeight, suggested);
}

LRESULT TForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A logoff or a restart for an update would end the program half way through the run, with
    // the database only under its backup name or the settings half rewritten.
    if (message == WM_QUERYENDSESSION)
        return running_ ? FALSE : TRUE;
    if (message == WM_CLOSE) {
        // Closing asks the application to end, as Terminate does; the window stays up until
        // the loop ends, so a run in progress finishes first.
        application_.Terminate();
        return 0;
    }
    return TCustomForm::WndProc(message, wParam, lParam);
}

namespace {

// While it lives, Windows shows why the session should not end yet to a user who ends it, and
// the window refuses to let it end.
class SessionEndBlock {
public:
    SessionEndBlock(HWND window, bool& running) : window_(window), running_(running) {
        running_ = true;
        const std::wstring reason(SessionEndBlockedText.begin(), SessionEndBlockedText.end());
        ShutdownBlockReasonCreate(window_, reason.c_str());
    }
    SessionEndBlock(const SessionEndBlock&) = delete;
    SessionEndBlock& operator=(const SessionEndBlock&) = delete;
    ~SessionEndBlock() {
        ShutdownBlockReasonDestroy(window_);
        running_ = false;
    }

private:
    HWND window_;
    bool& running_;
};

} // namespace

void TForm1::sButton1Click([[maybe_unused]] TWinControl* Sender) {
    const SessionEndBlock block(Handle(), running_);
    RunMigration(*this, baseFolder_);
}

void TForm1::SetStatus(const std::u16string& text) {
    lbStatus->SetText(text);
}

void TForm1::SetProgressMax(int maximum) {
    progresso->SetMax(ProgressUnits(maximum));
}

void TForm1::SetProgressPosition(int position) {
    progresso->SetPosition(ProgressUnits(position));
}

void TForm1::SetProgressBetween(int position, double share) {
    progresso->SetPosition(ProgressUnits(position, share));
}

void TForm1::DisableButton() {
    sButton1->SetEnabled(false);
}

void TForm1::ProcessMessages() {
    application_.ProcessMessages();
}

void TForm1::ShowMessage(const std::u16string& text) {
    application_.ShowMessage(text);
}

void TForm1::Terminate() {
    application_.Terminate();
}

int RunProgram(const std::vector<std::u16string>& arguments, const std::u16string& baseFolder) {
    TApplication application;
    application.HandleErrors([&] {
        // The control library's start-up.
        if (HasVersionSwitch(arguments))
            application.ShowMessage(LibraryVersionText());

        application.MainFormOnTaskBar = true;
        TForm1 form(application, baseFolder);
        application.Run(form);
    });
    return 0;
}
