/*
 * Builds the application and main form on a folder, answers message boxes through MessageBoxes,
 * and clicks the start button once the event loop runs; startTool does the same in a forked child.
 */
#include "WindowDriver.h"

#include "Form1Facts.h"
#include "app/qt/Application.h"
#include "app/qt/UPrincipal.h"

#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

void runToolAndPressIniciar(const std::u16string& baseFolder,
                            std::function<void(int position)> onPosition,
                            MessageBoxes::Answer answer) {
    TApplication application;
    application.MainFormOnTaskBar = true;
    TForm1 form(application, baseFolder);
    MessageBoxes boxes(std::move(answer));
    if (onPosition)
        QObject::connect(
            form.progresso, &QProgressBar::valueChanged, [&form, onPosition](int value) {
                // stepShown gives a negative value for the bar's moves between steps, which are
                // not passed on.
                if (const int step = form1::stepShown(value, form.progresso->maximum()); step >= 0)
                    onPosition(step);
            });
    // A zero timer fires only once Run's loop is going, so the click comes from inside the running
    // program.
    QTimer::singleShot(0, form.sButton1, [&form] { form.sButton1->click(); });
    application.Run(form);
}

int startTool(const std::u16string& baseFolder, std::function<void(int position)> onPosition,
              MessageBoxes::Answer answer) {
    const pid_t child = ::fork();
    // The parent, or a failed fork with -1, returns here; only the child goes on.
    if (child != 0)
        return child;
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    // Set before TGuiApplication is built, which reads it.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // Qt keeps argc and argv by reference, so they must outlive host.
    int argc = 1;
    char name[] = "migrador";
    char* argv[] = {name, nullptr};
    TGuiApplication host(argc, argv);
    // The child then ends with _exit, skipping the exit handlers and destructors of the state it
    // copied from the parent.
    runToolAndPressIniciar(baseFolder, std::move(onPosition), std::move(answer));
    ::_exit(0);
}
