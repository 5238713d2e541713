#include "app/win32/UPrincipal.h"

#include "app/ApplicationRules.h"
#include "app/FormDefinition.h"
#include "app/ProgressRules.h"
#include "controls/TsVersion.h"
#include "migration/MigrationRun.h"
#include "platform/Exception.h"

#include <utility>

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
    // A logoff or a restart for an update would end the program half way through the database's
    // move or copy.
    if (message == WM_QUERYENDSESSION)
        return stopDatabaseWork_ ? FALSE : TRUE;
    // The session ends all the same: the program may be ended at any moment once this returns,
    // so the work stops and the database is put where the next start finds it first.
    if (message == WM_ENDSESSION) {
        if (wParam && stopDatabaseWork_)
            std::exchange(stopDatabaseWork_, nullptr)();
        return 0;
    }
    if (message == WM_CLOSE) {
        // Closing asks the application to end, as Terminate does; the window stays up until
        // the loop ends, so a run in progress finishes first.
        application_.Terminate();
        return 0;
    }
    return TCustomForm::WndProc(message, wParam, lParam);
}

void TForm1::sButton1Click([[maybe_unused]] TWinControl* Sender) {
    RunMigration(*this, baseFolder_);
}

// While the database's work goes on, Windows shows why the session should not end yet to a
// user who ends it, and the window refuses to let it end.
void TForm1::BeginDatabaseWork(std::function<void()> stop) {
    stopDatabaseWork_ = std::move(stop);
    const std::wstring reason(SessionEndBlockedText.begin(), SessionEndBlockedText.end());
    ShutdownBlockReasonCreate(Handle(), reason.c_str());
}

void TForm1::EndDatabaseWork() {
    ShutdownBlockReasonDestroy(Handle());
    stopDatabaseWork_ = nullptr;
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
