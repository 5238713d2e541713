/*
 * Tests TApplication's message box, its message loop and its error display, each on a fresh
 * TApplication. A MessageBoxes object records every box shown while it lives and answers each one,
 * by clicking OK unless a different answer is given. Terminate only posts a quit request. The
 * Terminated flag is set only once Run or ProcessMessages dispatches that request. HandleErrors
 * turns an exception thrown by a click handler into a Critical box and leaves the window open.
 */
#include "app/qt/Application.h"
#include "MessageBoxes.h"
#include "controls/qt/TsButton.h"
#include "migration/IniFiles.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// ---- The message box ----

TEST(ShowMessage, PlainBoxWithTitleLineBreaksAndOneOkButton) {
    TApplication application;
    MessageBoxes boxes;
    // Both lone CRs and CRLF pairs must become LF. "\r\r" reads as two line breaks and "\r\n" as
    // one, as the expected text shows.
    application.ShowMessage(QString::fromUtf16(u"ATENÇÃO! \r\rNão foi possivel\r\r Feche\r\nfim"));
    ASSERT_EQ(boxes.seen().size(), 1);
    const SeenBox& box = boxes.seen()[0];
    EXPECT_EQ(box.title, application.Title());
    EXPECT_EQ(box.text, QString::fromUtf16(u"ATENÇÃO! \n\nNão foi possivel\n\n Feche\nfim"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    EXPECT_TRUE(box.okIsDefault);
    EXPECT_TRUE(box.okIsEscape);
    EXPECT_FALSE(box.okHasIcon) << "a plain OK button, whatever the style adds";
    // The box must be centred on the primary screen's available area. The two-pixel allowance
    // absorbs rounding when a size is odd.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((box.geometry.center() - screenCentre).manhattanLength(), 2);
}

TEST(ShowMessage, EnterEscAndTheCloseBoxDismissItAsOkDoes) {
    // Each answer is named for SCOPED_TRACE, and each gets its own application and recorder, so no
    // box or state carries over between them.
    const std::pair<const char*, MessageBoxes::Answer> ways[] = {
        {"OK", MessageBoxes::clickDefault},
        {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }},
        {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"close box", [](QMessageBox& box) { box.close(); }},
    };
    for (const auto& [name, answer] : ways) {
        SCOPED_TRACE(name);
        TApplication application;
        MessageBoxes boxes(answer);
        application.ShowMessage("Feito");
        EXPECT_EQ(boxes.seen().size(), 1);
        // However the box is dismissed, no modal widget may remain after ShowMessage returns.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// ---- The loop ----

TEST(MessageLoop, TerminateTwiceEndsTheLoopOnce) {
    TApplication application;
    QWidget form;
    // A zero-delay single shot fires only once Run has entered its loop. Using the form as context
    // ties the lambda to the form's lifetime.
    QTimer::singleShot(0, &form, [&] {
        application.Terminate();
        application.Terminate();
        // Inside the slot the loop has not yet dispatched either request, so the flag is still
        // false.
        EXPECT_FALSE(application.Terminated()) << "Terminate only posts the request";
    });
    // Run returns once the first quit request is dispatched, and it leaves the form shown.
    application.Run(form);
    EXPECT_TRUE(application.Terminated());
    EXPECT_TRUE(form.isVisible());
    // The second request finds the flag set and changes nothing.
    application.ProcessMessages();
    EXPECT_TRUE(application.Terminated());
}

TEST(MessageLoop, QuitRequestTakenByProcessMessagesOnlySetsTheFlag) {
    TApplication application;
    // With no loop running, the request waits in the queue until ProcessMessages dispatches it.
    application.Terminate();
    EXPECT_FALSE(application.Terminated());
    application.ProcessMessages();
    EXPECT_TRUE(application.Terminated());
}

TEST(MessageLoop, PendingQuitRequestLeavesAMessageBoxOpen) {
    TApplication application;
    QWidget form;
    bool terminatedWhileUp = false;
    bool visibleWhileUp = false;
    // The answer runs while the box is up, so it captures the flag and the box's visibility at
    // that moment before clicking OK.
    MessageBoxes boxes([&](QMessageBox& box) {
        terminatedWhileUp = application.Terminated();
        visibleWhileUp = box.isVisible();
        MessageBoxes::clickDefault(box);
    });
    // The run's ending: request termination, then report; the box waits for its answer.
    QTimer::singleShot(0, &form, [&] {
        application.Terminate();
        application.ShowMessage("ALTERAÇÕES REALIZADAS COM SUCESSO!!!");
    });
    application.Run(form);
    ASSERT_EQ(boxes.seen().size(), 1);
    EXPECT_TRUE(terminatedWhileUp) << "the request had been dispatched while the box was up";
    EXPECT_TRUE(visibleWhileUp);
}

TEST(ErrorDisplay, ErrorFromAClickShowsTheStopBoxAndTheWindowStaysOpen) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        QString shown;
    };
    // An EIniFileException's message is shown with a full stop added, while a std::runtime_error's
    // text is shown unchanged.
    const Case cases[] = {
        {"settings write",
         [] { throw EIniFileException(u"Unable to write to /srv/Talbrix/Quorvane.ini"); },
         "Unable to write to /srv/Talbrix/Quorvane.ini."},
        {"standard error", [] { throw std::runtime_error("Falha geral!"); }, "Falha geral!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TApplication application;
        QWidget form;
        form.resize(300, 100);
        // The form is the button's parent and owns it, so the button is destroyed with the form at
        // the end of each case.
        auto* button = new TsButton(&form);
        button->setGeometry(10, 10, 100, 30);
        button->setText("Iniciar");
        bool after = false;
        QObject::connect(button, &QAbstractButton::clicked, [&] {
            // The button is disabled before the throw, so the checks can show that nothing undoes
            // the handler's partial work.
            application.HandleErrors([&] {
                button->setEnabled(false);
                c.raise();
                after = true;
            });
        });
        application.ShowMainForm(form);
        // The click below only reaches the button once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The recorder is created after the form is shown, so the only box it records is the one
        // caused by the click.
        MessageBoxes boxes;

        // The click is sent to the window handle at the button's centre, which is in form
        // coordinates.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, button->geometry().center());

        ASSERT_EQ(boxes.seen().size(), 1);
        const SeenBox& box = boxes.seen()[0];
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, application.Title());
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.buttons, QStringList{"OK"});
        EXPECT_FALSE(box.okHasIcon);
        EXPECT_FALSE(after) << "the code after the error must not run";
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(button->isEnabled()) << "the window stays as the handler left it";
        // Dispatching pending events proves the error posted no quit request.
        application.ProcessMessages();
        EXPECT_FALSE(application.Terminated());
    }
}

} // namespace
