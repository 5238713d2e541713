#pragma once

#include <QImage>

class QWidget;

// The widget as it paints itself, in 32-bit colour, for comparisons pixel by pixel.
QImage imageOf(QWidget& widget);
