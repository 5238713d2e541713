/*
 * Renders a TsButton under the fusion and the windows styles and reads back its pixels. The
 * palette's text, light and dark colours are made distinct, so pixelsOf can find the caption's ink
 * and its disabled emboss by colour alone. The tests send enter, leave, mouse, focus and enable
 * changes, then compare ElementState, the hover flag, the focused look and the click count. They
 * also compare where the caption's pixels land: centred, one pixel lower right while pressed, and
 * embossed while disabled.
 */
#include "controls/qt/TsButton.h"
#include "WidgetImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

namespace {

// ---- The push button's own drawing, under a styled and the classic look ----

const QColor textColour(0, 160, 0);
const QColor highlightColour(255, 0, 0);
const QColor shadowColour(0, 0, 255);

// The bounding box of the pixels of exactly one colour, inside the button's frame.
QRect pixelsOf(const QImage& image, const QColor& colour) {
    // Four pixels are skipped at each edge so the style's frame cannot count as caption ink. With
    // no match the box stays null.
    QRect box;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (image.pixelColor(x, y) == colour)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// The parameter is a style name, passed to QStyleFactory for each instantiation.
class ButtonLook : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // QStyleFactory::create returns null for an unknown name, which the assertion turns into a
        // failure before any use.
        style.reset(QStyleFactory::create(GetParam()));
        ASSERT_TRUE(style);
        window.setStyle(style.get());
        window.resize(300, 120);
        button = new TsButton(&window);
        // The button gets the style too, so its drawing does not depend on the style it would
        // otherwise inherit.
        button->setStyle(style.get());
        button->setGeometry(40, 30, 197, 49);
        QFont font("Arial");
        font.setPixelSize(21);
        font.setBold(true);
        button->setFont(font);
        button->setText("Iniciar");
        QPalette colours = button->palette();
        colours.setColor(QPalette::WindowText, textColour);
        colours.setColor(QPalette::Light, highlightColour);
        colours.setColor(QPalette::Dark, shadowColour);
        button->setPalette(colours);
    }

    QImage look() { return imageOf(*button); }

    void enter() {
        QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(button, &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(button, &event);
    }

    // Declared before window, so the style is destroyed after the window and the button that still
    // point to it.
    std::unique_ptr<QStyle> style;
    QWidget window;
    // Owned by window as its parent; the fixture never deletes it.
    TsButton* button = nullptr;
};

// Each caption gives its expected number of wrapped lines: none for an empty caption, two for the
// long one.
TEST_P(ButtonLook, CaptionIsCentredAndWraps) {
    struct Case {
        const char* caption;
        int lines;
    };
    const Case cases[] = {
        {"Iniciar", 1},
        {"Iniciar a migração agora mesmo", 2},
        {"", 0},
    };
    const int lineHeight = button->fontMetrics().height();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        button->setText(c.caption);
        const QSize size = button->GetCaptionSize();
        // The caption's height lies within half a line above lines times the line height, so a
        // third line or a lost line fails.
        EXPECT_GE(size.height(), c.lines * lineHeight);
        EXPECT_LT(size.height(), c.lines * lineHeight + lineHeight / 2);
        // Wrapping must keep the text inside the button, less ContentMargin on both sides.
        EXPECT_LE(size.width(), button->width() - 2 * button->ContentMargin);
        const QRect caption = button->CaptionRect();
        EXPECT_EQ(caption.width(), size.width() + 2);
        const QRect text = pixelsOf(look(), textColour);
        if (c.lines == 0) {
            EXPECT_TRUE(text.isNull());
            continue;
        }
        EXPECT_TRUE(caption.contains(text));
        // Centred across the button to within the rounding of the two halves.
        EXPECT_LE(std::abs((text.left() + text.right()) - (button->width() - 1)), 3);
    }
}

TEST_P(ButtonLook, PressedCaptionLiesOnePixelRightAndDown) {
    const QPoint centre = button->rect().center();
    QTest::mouseMove(button, centre);
    enter();
    const QRect normal = pixelsOf(look(), textColour);
    ASSERT_FALSE(normal.isNull());

    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(button->ElementState(), TThemedButton::tbPushButtonPressed);
    EXPECT_TRUE(button->CurrentState());
    EXPECT_EQ(pixelsOf(look(), textColour), normal.translated(1, 1));

    // Dragged off while held: the unpressed look, caption back in place, and no click. Qt
    // sends no leave event while the press holds the mouse; the move alone must tell.
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // A move with the left button held, to a point above and left of the button.
    QMouseEvent drag(QEvent::MouseMove, QPointF(-30, -30), button->mapToGlobal(QPointF(-30, -30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &drag);
    EXPECT_FALSE(button->SkinData()->FMouseAbove);
    EXPECT_FALSE(button->CurrentState());
    EXPECT_EQ(button->ElementState(), TThemedButton::tbPushButtonNormal);
    EXPECT_EQ(pixelsOf(look(), textColour), normal);
    // And back over it while still held: pressed again.
    QMouseEvent back(QEvent::MouseMove, QPointF(centre), button->mapToGlobal(QPointF(centre)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &back);
    EXPECT_TRUE(button->SkinData()->FMouseAbove);
    EXPECT_EQ(button->ElementState(), TThemedButton::tbPushButtonPressed);
    // Dragged off again and released outside, so any click would have to come from the release
    // alone.
    QApplication::sendEvent(button, &drag);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_EQ(clicks.count(), 0);
}

// Disabled, the caption is drawn twice: in the light colour one pixel lower right, and in the dark
// colour in place. The text colour itself vanishes.
TEST_P(ButtonLook, DisabledCaptionIsEmbossed) {
    const QImage enabled = look();
    button->setEnabled(false);
    EXPECT_EQ(button->ElementState(), TThemedButton::tbPushButtonDisabled);
    const QImage disabled = look();
    const QRect highlight = pixelsOf(disabled, highlightColour);
    const QRect shadow = pixelsOf(disabled, shadowColour);
    const QRect caption = button->CaptionRect();
    EXPECT_TRUE(caption.translated(1, 1).contains(highlight)) << "highlight outside the caption";
    EXPECT_TRUE(caption.contains(shadow)) << "shadow outside the caption";
    EXPECT_FALSE(highlight.isNull());
    EXPECT_FALSE(shadow.isNull());
    EXPECT_TRUE(pixelsOf(disabled, textColour).isNull());
    EXPECT_NE(disabled, enabled);
}

TEST_P(ButtonLook, HoverIsTrackedOnlyWhileEnabled) {
    enter();
    EXPECT_TRUE(button->SkinData()->FMouseAbove);
    EXPECT_EQ(button->ElementState(), TThemedButton::tbPushButtonHot);
    leave();
    EXPECT_FALSE(button->SkinData()->FMouseAbove);

    button->setEnabled(false);
    const QImage before = look();
    enter();
    EXPECT_FALSE(button->SkinData()->FMouseAbove);
    EXPECT_EQ(look(), before);
    button->setEnabled(true);
    enter();
    button->setEnabled(false);
    leave();
    // The leave arrives while the button is disabled, so the flag set by the earlier enter stays
    // true.
    EXPECT_TRUE(button->SkinData()->FMouseAbove) << "the flag must not change while disabled";
    EXPECT_EQ(button->ElementState(), TThemedButton::tbPushButtonDisabled);
}

// The window must be exposed so the press goes through Qt's window handling.
TEST_P(ButtonLook, DoubleClickCountsAsTwoPresses) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // Through the window, so that Qt itself turns the second press into a double click.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    // Qt delivers the second press as a double click; counting both shows the button treats it as
    // a press.
    EXPECT_EQ(clicks.count(), 2);
}

// A second button and a focusable QLabel give the focus places to go that are, and are not, a
// button.
TEST_P(ButtonLook, FocusMovesTheFocusedLook) {
    auto* other = new TsButton(&window);
    other->setGeometry(40, 85, 100, 25);
    other->setText("Outro");
    auto* label = new QLabel("x", &window);
    label->setFocusPolicy(Qt::StrongFocus);
    label->setGeometry(200, 85, 20, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    leave();
    label->setFocus();
    EXPECT_FALSE(button->IsFocused());
    const QImage unfocused = look();
    button->setFocus();
    EXPECT_TRUE(button->IsFocused());
    EXPECT_FALSE(other->IsFocused());
    EXPECT_EQ(button->ElementState(), TThemedButton::tbPushButtonDefaulted);
    EXPECT_NE(look(), unfocused);

    other->setFocus();
    EXPECT_FALSE(button->IsFocused());
    EXPECT_TRUE(other->IsFocused());

    // Focus on a control that is no button: the default button takes the focused look.
    button->setDefault(true);
    label->setFocus();
    EXPECT_TRUE(button->IsFocused());
    EXPECT_FALSE(other->IsFocused());
    EXPECT_EQ(button->ElementState(), TThemedButton::tbPushButtonDefaulted);
}

// The focus rectangle is found as the pixels that differ between the focused look and the same
// state drawn without it.
TEST_P(ButtonLook, FocusRectangleLiesOnTheContentRectangleOrFourPixelsIn) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    leave();
    button->setFocus();
    ASSERT_TRUE(button->IsFocused() && button->hasFocus());
    const QImage withRect = look();
    // Focus without the focused look: the same element state, and no focus rectangle.
    button->SetButtonStyle(false);
    ASSERT_EQ(button->ElementState(), TThemedButton::tbPushButtonDefaulted);
    const QImage without = look();
    QRect dots;
    for (int y = 0; y < withRect.height(); ++y)
        for (int x = 0; x < withRect.width(); ++x)
            if (withRect.pixel(x, y) != without.pixel(x, y))
                dots = dots.united(QRect(x, y, 1, 1));
    // Under windows the rectangle is four pixels inside the edge. Under other styles it is the
    // style's push-button contents rectangle.
    QRect expected = button->rect().adjusted(4, 4, -4, -4);
    if (QString(GetParam()) != "windows") {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        expected = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    EXPECT_EQ(dots, expected);
}

TEST_P(ButtonLook, AnswersItsOwnSizeWhenMeasured) {
    // 197 by 49 is the geometry set in SetUp, so the hint is the button's own size.
    EXPECT_EQ(button->sizeHint(), QSize(197, 49));
}

// fusion and windows give a styled and a classic look to each test above.
INSTANTIATE_TEST_SUITE_P(Styles, ButtonLook, testing::Values("fusion", "windows"));

} // namespace
