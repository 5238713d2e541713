/*
 * Builds the Qt main window from Form1Definition and serves the migration run through
 * WindowServices. The constructor sets fonts before it lays the widgets out at 96 dpi, because the
 * layout measures each widget's font; a click on the button runs RunMigration inside HandleErrors.
 * The run reports back through the status and progress setters, which turn steps into finer bar
 * units, and through ShowMessage and Terminate, which pass to TApplication.
 */
#include "app/qt/UPrincipal.h"

#include "app/FormDefinition.h"
#include "app/ProgressRules.h"
#include "migration/MigrationRun.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QScreen>

#include <algorithm>
#include <array>

namespace {

// AnsiCharset is not used here; only the face, the pixel height and the weight reach the QFont.
QFont fontOf(const TFontDefinition& definition) {
    QFont font(QString::fromStdU16String(std::u16string(definition.Name)));
    font.setPixelSize(definition.Height);
    font.setBold(definition.Bold);
    return font;
}

} // namespace

// CustomizeWindowHint with these hints leaves only the title bar, the system menu and the close
// button. The widgets are children of the window, which deletes them.
TForm1::TForm1(TApplication& application, std::u16string baseFolder)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      progresso(new TsProgressBar(this)), lbStatus(new TsLabel(this)), sButton1(new TsButton(this)),
      sPanel1(new TsPanel(this)), application_(application), baseFolder_(std::move(baseFolder)) {
    const TFormDefinition& form = Form1Definition();
    setWindowTitle(QString::fromStdU16String(std::u16string(form.Caption)));
    setFont(fontOf(form.Font));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);

    // In the order of the definition.
    const std::array<QWidget*, 4> controls = {progresso, lbStatus, sButton1, sPanel1};
    // form.Controls[i] pairs with controls[i] by index, so the array above must follow the
    // definition's order.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const TControlDefinition& control = form.Controls[i];
        if (control.Font)
            controls[i]->setFont(fontOf(*control.Font));
        // Without TabStop, a widget takes focus by neither Tab nor click.
        controls[i]->setFocusPolicy(control.TabStop ? Qt::StrongFocus : Qt::NoFocus);
    }
    sButton1->setText(QString::fromStdU16String(std::u16string(form.Controls[2].Caption)));
    // Enter presses the button that has the focus, as in a dialog.
    sButton1->setAutoDefault(true);
    lbStatus->setTextFormat(Qt::PlainText);
    lbStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbStatus->setWordWrap(false);

    const std::vector<std::size_t> tabOrder = TabOrderOf(form);
    // Chains each consecutive pair; with fewer than two entries, nothing is set.
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(controls[tabOrder[i - 1]], controls[tabOrder[i]]);

    // Qt scales the window itself: it is laid out at 96 dpi.
    const TFormLayout layout = LayOutForm(
        form, 96, [&](std::size_t i) { return QFontMetrics(controls[i]->font()).height(); });
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const TRect& r = layout.Controls[i];
        controls[i]->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    }
    // Fixed at the laid-out client size, so the user cannot resize the window.
    setFixedSize(layout.ClientWidth, layout.ClientHeight);

    connect(sButton1, &QAbstractButton::clicked, this,
            [this] { application_.HandleErrors([this] { sButton1Click(sButton1); }); });
}

void TForm1::showEvent(QShowEvent* event) {
    // Only the first show centres the window on its screen; later shows keep its place.
    if (!shown_) {
        shown_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->geometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open; the application's loop ends once it takes the quit
    // request.
    event->ignore();
    application_.Terminate();
}

void TForm1::sButton1Click([[maybe_unused]] QObject* Sender) {
    RunMigration(*this, baseFolder_);
}

void TForm1::SetStatus(const std::u16string& text) {
    lbStatus->setText(QString::fromStdU16String(text));
}

void TForm1::SetProgressMax(int maximum) {
    progresso->setMaximum(ProgressUnits(maximum));
}

void TForm1::SetProgressPosition(int position) {
    showProgress(ProgressUnits(position));
}

// Position 2 with share 0.5 gives 2500 units; share 1 gives 2999, still short of 3000.
void TForm1::SetProgressBetween(int position, double share) {
    showProgress(ProgressUnits(position, share));
}

void TForm1::showProgress(int units) {
    // A native bar takes a position outside its range as the nearest end; QProgressBar
    // would ignore it.
    progresso->setValue(std::clamp(units, progresso->minimum(), progresso->maximum()));
}

void TForm1::DisableButton() {
    sButton1->setEnabled(false);
}

void TForm1::ProcessMessages() {
    application_.ProcessMessages();
}

void TForm1::ShowMessage(const std::u16string& text) {
    application_.ShowMessage(QString::fromStdU16String(text));
}

void TForm1::Terminate() {
    application_.Terminate();
}
