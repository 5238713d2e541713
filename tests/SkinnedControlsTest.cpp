/*
 * Checks the skinned Qt controls against the plain ones. Each kind of control gets its own default
 * skin section. The label, progress bar and panel paint pixel for pixel like a QLabel, a bar
 * without text and a raised QFrame that are set up the same way. A new bar starts empty out of
 * 100. The panel calls its OnPaint handler once per paint, after drawing its frame.
 */
#include "ExpectedTexts.h"
#include "WidgetImage.h"
#include "controls/qt/TsButton.h"
#include "controls/qt/TsLabel.h"
#include "controls/qt/TsPanel.h"
#include "controls/qt/TsProgressBar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace {

TEST(Skinned, SectionsDefaultByKindOfControl) {
    TsButton button;
    TsProgressBar bar;
    TsPanel panel;
    EXPECT_EQ(button.SkinData()->SkinSection(), u"BUTTON");
    EXPECT_EQ(bar.SkinData()->SkinSection(), u"GAUGE");
    EXPECT_EQ(panel.SkinData()->SkinSection(), u"PANEL");
}

// ---- Standard controls ----

TEST(StandardControls, PaintExactlyAsTheStandardOnes) {
    TsLabel label;
    QLabel plainLabel;
    // Both widgets go through the same loop, so any difference in their images can come only from
    // their classes.
    for (QLabel* l : {static_cast<QLabel*>(&label), &plainLabel}) {
        l->setGeometry(0, 0, 200, 24);
        l->setText(QStringView(expected::readingPath).toString());
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    EXPECT_EQ(imageOf(label), imageOf(plainLabel));

    TsProgressBar bar;
    QProgressBar plainBar;
    // The skinned bar must match a plain bar with its text hidden, so it shows no percentage.
    plainBar.setTextVisible(false);
    for (QProgressBar* b : {static_cast<QProgressBar*>(&bar), &plainBar}) {
        b->setGeometry(0, 0, 300, 58);
        b->setMaximum(8);
        b->setValue(5);
    }
    EXPECT_EQ(imageOf(bar), imageOf(plainBar));

    TsPanel panel;
    QFrame plainFrame;
    plainFrame.setFrameStyle(QFrame::Panel | QFrame::Raised);
    for (QFrame* f : {static_cast<QFrame*>(&panel), &plainFrame})
        f->setGeometry(0, 0, 120, 30);
    EXPECT_EQ(imageOf(panel), imageOf(plainFrame));
}

TEST(StandardControls, ProgressBarStartsEmptyAtHundred) {
    TsProgressBar bar;
    EXPECT_EQ(bar.orientation(), Qt::Horizontal);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.value(), 0);
}

TEST(StandardControls, PanelPaintHandlerDrawsOverTheFrame) {
    TsPanel panel;
    panel.setGeometry(0, 0, 40, 10);
    int calls = 0;
    // The handler covers the whole 40 by 10 panel, so any frame pixel left afterwards shows up in
    // the checks below.
    panel.OnPaint = [&](QObject* Sender, QPainter& Canvas) {
        ++calls;
        EXPECT_EQ(Sender, &panel);
        Canvas.fillRect(QRect(0, 0, 40, 10), Qt::magenta);
    };
    const QImage image = imageOf(panel);
    // A single render must call the handler exactly once.
    EXPECT_EQ(calls, 1);
    // Had the frame been painted after the handler, its edges would show.
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 9), QPoint(20, 5)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::magenta));
}

} // namespace
