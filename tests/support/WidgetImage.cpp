/*
 * Grabs what the widget paints and converts it to RGB32, so that two images compare pixel by pixel
 * whatever format the grab came in.
 */
#include "WidgetImage.h"

#include <QWidget>

QImage imageOf(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
