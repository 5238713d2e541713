/*
 * Builds the main form, TForm1, on a TApplication and an empty temporary installation. The tests
 * check the form's controls against the table in form1: place, parent, class, font, tab stop and
 * caption. They check the fixed window frame, its centred opening and focus, and the keys that
 * press the button. They also check the services that set status, progress and the button's state,
 * and that a close or Terminate only posts a termination that ProcessMessages carries out.
 */
#include "app/qt/UPrincipal.h"
#include "ExpectedTexts.h"
#include "Form1Facts.h"
#include "TempFolder.h"
#include "app/qt/Application.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

class Window : public testing::Test {
protected:
    // The tests that need focus, keys or a grab call this first; the others check the form before
    // it is shown.
    void showForm() {
        application.ShowMainForm(form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // These tests are about the window, not the run behind its button.
    void detachRun() {
        // Disconnects every slot of the form from the button's clicked signal, so a click counts
        // without starting anything.
        QObject::disconnect(form.sButton1, &QAbstractButton::clicked, &form, nullptr);
    }

    TApplication application;
    TempFolder emptyInstallation;
    // Declared after application and emptyInstallation, so the form is built from both and
    // destroyed before either.
    TForm1 form{application, emptyInstallation.base()};
};

// One line of the control's font, as the toolkit measures it.
int lineOf(const QWidget* control) {
    // The status label's line height feeds placeAt, so places that depend on the font follow it.
    return QFontMetrics(control->font()).height();
}

TEST_F(Window, ControlsLieAtTheirPlacesInAFixedClientArea) {
    // In the same order as form1::controls, whose index i gives each control's expected entry.
    const QList<QWidget*> declared = {form.progresso, form.lbStatus, form.sButton1, form.sPanel1};
    // The geometry is checked twice, after construction and again after showing, to catch a layout
    // that moves controls when the form is shown.
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown ? "shown" : "created");
        if (shown)
            showForm();
        for (int i = 0; i < declared.size(); ++i) {
            const form1::Control& c = form1::controls[i];
            SCOPED_TRACE(c.name);
            const TRect place = form1::placeAt(i, 96, lineOf(form.lbStatus));
            EXPECT_EQ(declared[i]->geometry(),
                      QRect(place.Left, place.Top, place.Width(), place.Height()));
            EXPECT_EQ(declared[i]->parentWidget(), &form);
            EXPECT_STREQ(declared[i]->metaObject()->className(), c.className);
        }
        const QSize client(form1::clientWidth, form1::clientHeight);
        EXPECT_EQ(form.size(), client);
        EXPECT_EQ(form.minimumSize(), client);
        // Equal minimum, maximum and current size keep the client area fixed.
        EXPECT_EQ(form.maximumSize(), client);
    }
    // Declared and created in this order.
    EXPECT_EQ(form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly), declared);
}

TEST_F(Window, CaptionFrameFontsAndSkinSections) {
    EXPECT_EQ(form.windowTitle().toStdU16String(), expected::caption);
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
    // Only the title, the system menu and the close button are asked for; there are no minimize or
    // maximize buttons.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));

    const auto expectFont = [](const QWidget* control, const form1::Font& font) {
        EXPECT_EQ(control->font().family().toStdU16String(), font.face);
        EXPECT_EQ(control->font().pixelSize(), font.height);
        EXPECT_EQ(control->font().bold(), font.bold);
    };
    expectFont(&form, form1::windowFont);
    const QList<QWidget*> declared = {form.progresso, form.lbStatus, form.sButton1, form.sPanel1};
    for (int i = 0; i < declared.size(); ++i) {
        const form1::Control& c = form1::controls[i];
        SCOPED_TRACE(c.name);
        expectFont(declared[i], c.font);
        EXPECT_EQ(declared[i]->focusPolicy() != Qt::NoFocus, c.tabStop);
    }

    // Entry 2 of the table is the button's, matching its index in declared.
    EXPECT_EQ(form.sButton1->text().toStdU16String(), form1::controls[2].caption);
    EXPECT_EQ(form.sButton1->SkinData()->SkinSection(), u"BUTTON");
    EXPECT_EQ(form.progresso->SkinData()->SkinSection(), u"GAUGE");
    EXPECT_EQ(form.sPanel1->SkinData()->SkinSection(), u"PANEL");

    EXPECT_TRUE(form.lbStatus->text().isEmpty());
    EXPECT_EQ(form.lbStatus->alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_FALSE(form.lbStatus->wordWrap());
    EXPECT_EQ(form.progresso->minimum(), 0);
    EXPECT_EQ(form.progresso->maximum(), 100);
    EXPECT_EQ(form.progresso->value(), 0);
}

TEST_F(Window, OpensCentredWithTheFocusedButton) {
    showForm();
    const QPoint screenCentre = form.screen()->geometry().center();
    // Centred within two pixels, counted as horizontal plus vertical distance, to allow for
    // rounding of the frame.
    EXPECT_LE((form.frameGeometry().center() - screenCentre).manhattanLength(), 2);
    EXPECT_TRUE(form.sButton1->hasFocus());
    EXPECT_TRUE(form.sButton1->IsFocused());
    EXPECT_EQ(form.sButton1->ElementState(), TThemedButton::tbPushButtonDefaulted);
}

TEST_F(Window, EnterAndSpacePressTheButtonAndEscDoesNothing) {
    showForm();
    detachRun();
    QSignalSpy clicks(form.sButton1, &QAbstractButton::clicked);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);
    QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
    // Events the Escape key posted are run here, so a deferred close or termination would already
    // show.
    application.ProcessMessages();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(application.Terminated());
}

TEST_F(Window, ServicesReachTheControls) {
    showForm();
    form.SetStatus(std::u16string(expected::readingPath));
    EXPECT_EQ(form.lbStatus->text(), QStringView(expected::readingPath).toString());
    form.SetProgressMax(8);
    form.SetProgressPosition(5);
    EXPECT_EQ(form.progresso->minimum(), 0);
    // stepShown turns the bar's value back into a step, so the test does not depend on the bar's
    // internal maximum.
    EXPECT_EQ(form1::stepShown(form.progresso->value(), form.progresso->maximum()), 5);
    form.SetProgressBetween(5, 0.5);
    // Step 5 plus half of the next is 5.5 of 8. With a maximum of 800, for example, the value must
    // be 550, and 550 * 2 equals 800 * 11 / 8.
    EXPECT_EQ(form.progresso->value() * 2, form.progresso->maximum() * 11 / 8)
        << "half way from 5 to 6 of 8";
    form.SetProgressPosition(9);
    EXPECT_EQ(form.progresso->value(), form.progresso->maximum())
        << "a position past the end fills the bar";
    form.DisableButton();
    EXPECT_FALSE(form.sButton1->isEnabled());
    EXPECT_EQ(form.sButton1->ElementState(), TThemedButton::tbPushButtonDisabled);
    // Disabling the focused button must move the focus off it, and the window is no button to take
    // the focused look.
    EXPECT_FALSE(form.sButton1->IsFocused()) << "the focus left it for the window, no button";
    QSignalSpy clicks(form.sButton1, &QAbstractButton::clicked);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, form.sButton1->geometry().center());
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0);
    form.Terminate();
    // Terminate only posts the request; the application is not terminated until messages are
    // processed.
    EXPECT_FALSE(application.Terminated());
    form.ProcessMessages();
    EXPECT_TRUE(application.Terminated());
}

TEST_F(Window, LongStatusIsCutAtTheRightEdgeAndNothingGrows) {
    showForm();
    const QRect place = form.lbStatus->geometry();
    form.SetStatus(std::u16string(200, u'W'));
    application.ProcessMessages();
    EXPECT_EQ(form.lbStatus->geometry(), place);
    EXPECT_EQ(form.size(), QSize(form1::clientWidth, form1::clientHeight));
    // The text runs on to the window's last column: cut, neither wrapped nor shortened.
    const QImage image = form.grab().toImage();
    // The background is sampled in column 667, the last column scanned; any other colour in the
    // last eight columns is text reaching the edge.
    const QColor background = image.pixelColor(667, place.bottom());
    bool textAtTheEdge = false;
    for (int x = 660; x < 668; ++x)
        for (int y = place.top(); y <= place.bottom(); ++y)
            textAtTheEdge = textAtTheEdge || image.pixelColor(x, y) != background;
    EXPECT_TRUE(textAtTheEdge);
}

TEST_F(Window, ClosingRequestsTerminationAndKeepsTheWindow) {
    showForm();
    // close returns false, so the window stays visible; the termination it requests is only posted
    // until messages are processed.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(application.Terminated()) << "only posted so far";
    application.ProcessMessages();
    EXPECT_TRUE(application.Terminated());
    EXPECT_TRUE(form.isVisible());
}

} // namespace
