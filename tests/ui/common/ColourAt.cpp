/*
 * Reads one pixel's colour from a fresh grab of a widget's rendering.
 */
#include <QWidget>

#include "ui/common/ProbeSkin.h"

namespace uitest {

QColor ColourAt(QWidget& widget, QPoint point) { return widget.grab().toImage().pixelColor(point); }

}  // namespace uitest
