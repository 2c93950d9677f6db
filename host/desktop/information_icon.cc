/*
 * Paints the information icon once, into a pixmap sized for the given widget, with proportions
 * taken from the icon's side.
 */
#include "host/desktop/information_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

namespace host::desktop {

QIcon informationIcon(const QWidget& widget) {
  const int side = widget.style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, &widget);
  const qreal ratio = widget.devicePixelRatioF();
  // The pixmap is sized in device pixels but painted in logical ones: a side of 16 at ratio 2
  // gives 32 pixels, while the drawing below still spans 16.
  QPixmap picture(QSize(side, side) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);

  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QPalette& palette = widget.palette();
  painter.setBrush(palette.color(QPalette::Highlight));
  const qreal s = side;
  painter.drawEllipse(QRectF(0, 0, s, s));
  painter.setBrush(palette.color(QPalette::HighlightedText));
  // The dot, and the stem below it.
  painter.drawEllipse(QRectF(s * 0.42, s * 0.18, s * 0.16, s * 0.16));
  painter.drawRoundedRect(QRectF(s * 0.43, s * 0.40, s * 0.14, s * 0.42), s * 0.04, s * 0.04);
  painter.end();
  return QIcon(picture);
}

}  // namespace host::desktop
