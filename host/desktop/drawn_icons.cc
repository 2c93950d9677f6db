/*
 * Builds icons from painting functions that are run again for each size asked for. The functions
 * give their coordinates on a 48 by 48 square; the engine centres and scales that square into the
 * target before it calls them. Colours that come from a palette are captured when an icon is made,
 * so an icon must be made again to follow a changed palette.
 */
#include "host/desktop/drawn_icons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <functional>

namespace host::desktop {
namespace {

// Paints the picture into any rectangle it is asked for, on a square of 48 units.
class DrawnIconEngine final : public QIconEngine {
 public:
  explicit DrawnIconEngine(std::function<void(QPainter&)> draw) : draw_(std::move(draw)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int side = std::min(rect.width(), rect.height());
    // Centres the largest square that fits: in a 60 by 24 rectangle side is 24, so the origin
    // moves 18 to the right and the scale is 0.5.
    painter->translate(rect.x() + (rect.width() - side) / 2.0,
                       rect.y() + (rect.height() - side) / 2.0);
    painter->scale(side / 48.0, side / 48.0);
    if (mode == QIcon::Disabled) painter->setOpacity(0.4);
    draw_(*painter);
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap picture(size);
    // A new pixmap's pixels are undefined, and the pictures leave their corners unpainted.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return picture;
  }
  QIconEngine* clone() const override { return new DrawnIconEngine(draw_); }

 private:
  std::function<void(QPainter&)> draw_;
};

QIcon drawn(std::function<void(QPainter&)> draw) {
  // QIcon takes ownership of the engine.
  return QIcon(new DrawnIconEngine(std::move(draw)));
}

void drawInstaller(QPainter& p) {
  const QColor blue(0x1f, 0x5f, 0x99);
  p.setPen(Qt::NoPen);
  p.setBrush(blue);
  p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(14, 8, 20, 10), 1, 1);
  p.setBrush(QColor(0xd7, 0xe3, 0xee));
  p.drawRoundedRect(QRectF(8, 17, 32, 15), 3, 3);
  p.setBrush(QColor(0x2e, 0x9d, 0x4f));
  p.drawEllipse(QPointF(34, 22), 1.6, 1.6);
  // Painted last because the sheet overlaps the body, which ends at y 32, while the sheet runs
  // from 27 to 41.
  p.setPen(QPen(blue, 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(14, 27, 20, 14), 1, 1);
  p.setPen(QPen(blue, 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(17, 31), QPointF(31, 31));
  p.drawLine(QPointF(17, 34), QPointF(31, 34));
  p.drawLine(QPointF(17, 37), QPointF(26, 37));
}

}  // namespace

QIcon installerIcon() { return drawn(drawInstaller); }

QColor errorColour(const QPalette& palette) {
  // Lightness runs from 0 to 255: black text gives the dark red, white text the pale one.
  const bool darkText = palette.color(QPalette::WindowText).lightness() < 128;
  return darkText ? QColor(0xb3, 0x1b, 0x1b) : QColor(0xff, 0x80, 0x80);
}

void showInErrorColour(QWidget& widget, bool error) {
  // An empty palette inherits everything, so the plain look follows the desktop's as it changes.
  QPalette colours;
  if (error) colours.setColor(QPalette::WindowText, errorColour(QGuiApplication::palette()));
  widget.setPalette(colours);
}

QIcon errorMark(const QPalette& palette) {
  const auto colour = errorColour(palette);
  return drawn([colour](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(4, 4, 40, 40));
    // The dark red has lightness 103 and gets a white mark; the pale one has 191 and gets a black
    // mark.
    p.setBrush(colour.lightness() < 128 ? Qt::white : Qt::black);
    p.drawRoundedRect(QRectF(21, 11, 6, 18), 3, 3);
    p.drawEllipse(QRectF(20.5, 32, 7, 7));
  });
}

QIcon informationMark(const QPalette& palette) {
  const QColor disc = palette.color(QPalette::Highlight);
  const QColor letter = palette.color(QPalette::HighlightedText);
  return drawn([disc, letter](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(2, 2, 44, 44));
    p.setBrush(letter);
    p.drawEllipse(QRectF(20, 8.5, 8, 8));
    p.drawRoundedRect(QRectF(20.5, 20, 7, 19), 2, 2);
  });
}

QIcon eye(const QColor& colour, bool struck) {
  return drawn([colour, struck](QPainter& p) {
    p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath lids;
    lids.moveTo(4, 24);
    // A quadratic curve reaches only halfway to its control point, so the lids span y 14 to 34 and
    // leave room for the pupil's 18 to 30.
    lids.quadTo(24, 4, 44, 24);
    lids.quadTo(24, 44, 4, 24);
    p.drawPath(lids);
    p.setBrush(colour);
    p.drawEllipse(QPointF(24, 24), 6, 6);
    if (struck) p.drawLine(QPointF(8, 40), QPointF(40, 8));
  });
}

}  // namespace host::desktop
