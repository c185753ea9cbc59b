#include "app/window/kwRibbonIcons.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kw {
namespace {

using G = TkwRibbonGlyph;

// A page outline with a folded corner, in the 32-unit box.
QPainterPath PagePath(QRectF ARect) {
  QPainterPath p;
  qreal fold = ARect.width() * 0.3;
  p.moveTo(ARect.topLeft());
  p.lineTo(ARect.right() - fold, ARect.top());
  p.lineTo(ARect.right(), ARect.top() + fold);
  p.lineTo(ARect.bottomRight());
  p.lineTo(ARect.bottomLeft());
  p.closeSubpath();
  return p;
}

void Arrow(QPainter& P, QPointF AFrom, QPointF ATo) {
  P.drawLine(AFrom, ATo);
  QLineF l(ATo, AFrom);
  QLineF a = l, b = l;
  a.setLength(5);
  b.setLength(5);
  a.setAngle(l.angle() + 35);
  b.setAngle(l.angle() - 35);
  P.drawLine(a);
  P.drawLine(b);
}

void Chevron(QPainter& P, qreal AX, bool ALeft) {
  qreal d = ALeft ? 5 : -5;
  P.drawPolyline(QPolygonF{{AX + d, 9}, {AX, 16}, {AX + d, 23}});
}

void Magnifier(QPainter& P) {
  P.drawEllipse(QPointF(14, 14), 7, 7);
  P.drawLine(QPointF(19, 19), QPointF(25, 25));
}

void RotateArrow(QPainter& P, bool AClockwise) {
  // Three quarters of a circle ending at the bottom, with the head showing
  // the direction of the turn there.
  QRectF r(8, 8, 16, 16);
  if (AClockwise) P.drawArc(r, 180 * 16, -270 * 16);
  else P.drawArc(r, 0, 270 * 16);
  qreal d = AClockwise ? 4 : -4;
  P.drawPolyline(QPolygonF{{16 + d, 20}, {16, 24}, {16 + d, 28}});
}

// The symbol of a glyph, white on the tile, in a 32-unit box.
void DrawSymbol(QPainter& P, G AGlyph) {
  QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  P.setPen(pen);
  P.setBrush(Qt::NoBrush);
  switch (AGlyph) {
    case G::Open: {
      QPainterPath p;
      p.moveTo(7, 10);
      p.lineTo(13, 10);
      p.lineTo(15, 12);
      p.lineTo(25, 12);
      p.lineTo(25, 23);
      p.lineTo(7, 23);
      p.closeSubpath();
      P.drawPath(p);
      P.drawLine(QPointF(7, 15), QPointF(25, 15));
      break;
    }
    case G::Save:
    case G::SaveAs: {
      P.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
      P.drawRect(QRectF(11, 7, 10, 6));
      P.setBrush(Qt::white);
      P.drawRect(QRectF(11, 17, 10, 8));
      if (AGlyph == G::SaveAs) {
        P.setPen(QPen(QColor(255, 220, 80), 2.6, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(19, 27), QPointF(28, 18));
      }
      break;
    }
    case G::Close:
      P.drawLine(QPointF(10, 10), QPointF(22, 22));
      P.drawLine(QPointF(22, 10), QPointF(10, 22));
      break;
    case G::Print:
      P.drawRect(QRectF(11, 6, 10, 6));
      P.drawRoundedRect(QRectF(6, 12, 20, 10), 2, 2);
      P.setBrush(Qt::white);
      P.drawRect(QRectF(11, 19, 10, 7));
      break;
    case G::Find:
    case G::Zoom:
      Magnifier(P);
      if (AGlyph == G::Zoom) {
        P.setPen(QPen(Qt::white, 1.4));
        P.setFont(QFont("DejaVu Sans", 6, QFont::Bold));
        P.drawText(QRectF(7, 7, 14, 14), Qt::AlignCenter, "%");
      }
      break;
    case G::ZoomIn:
    case G::ZoomOut:
      Magnifier(P);
      P.drawLine(QPointF(10.5, 14), QPointF(17.5, 14));
      if (AGlyph == G::ZoomIn) P.drawLine(QPointF(14, 10.5), QPointF(14, 17.5));
      break;
    case G::SelectTool: {
      QPainterPath p;
      p.moveTo(10, 6);
      p.lineTo(10, 24);
      p.lineTo(14.5, 19.5);
      p.lineTo(18, 26);
      p.lineTo(21, 24.5);
      p.lineTo(17.5, 18.5);
      p.lineTo(23, 18);
      p.closeSubpath();
      P.setBrush(Qt::white);
      P.drawPath(p);
      break;
    }
    case G::HandTool: {
      P.setBrush(Qt::white);
      P.drawRoundedRect(QRectF(9, 15, 14, 11), 4, 4);
      for (int i = 0; i < 4; ++i) P.drawRoundedRect(QRectF(9.5 + i * 3.4, 7 + (i == 0 || i == 3 ? 2 : 0), 2.4, 10), 1.2, 1.2);
      break;
    }
    case G::SelectAll:
      P.setPen(QPen(Qt::white, 2, Qt::DashLine, Qt::FlatCap));
      P.drawRect(QRectF(7, 7, 18, 18));
      P.setPen(QPen(Qt::white, 2));
      for (int y : {12, 16, 20}) P.drawLine(QPointF(11, y), QPointF(21, y));
      break;
    case G::PrevPage: Chevron(P, 14, true); break;
    case G::NextPage: Chevron(P, 18, false); break;
    case G::FirstPage:
      P.drawLine(QPointF(10, 9), QPointF(10, 23));
      Chevron(P, 15, true);
      break;
    case G::LastPage:
      P.drawLine(QPointF(22, 9), QPointF(22, 23));
      Chevron(P, 17, false);
      break;
    case G::PrevView: Arrow(P, QPointF(24, 16), QPointF(8, 16)); break;
    case G::NextView: Arrow(P, QPointF(8, 16), QPointF(24, 16)); break;
    case G::Navigate: {
      P.drawEllipse(QPointF(16, 16), 10, 10);
      QPainterPath needle;
      needle.moveTo(16, 8);
      needle.lineTo(19, 16);
      needle.lineTo(16, 24);
      needle.lineTo(13, 16);
      needle.closeSubpath();
      P.setBrush(Qt::white);
      P.drawPath(needle);
      break;
    }
    case G::RotateClockwise: RotateArrow(P, true); break;
    case G::RotateCounterClockwise: RotateArrow(P, false); break;
    case G::Rotate:
      P.drawPath(PagePath(QRectF(10, 8, 12, 16)));
      P.drawArc(QRectF(5, 5, 22, 22), 200 * 16, 60 * 16);
      break;
    case G::SinglePageContinuous:
      P.drawPath(PagePath(QRectF(10, 4, 12, 11)));
      P.drawPath(PagePath(QRectF(10, 17, 12, 11)));
      break;
    case G::Picture:
      P.drawRoundedRect(QRectF(6, 8, 20, 16), 2, 2);
      P.drawPolyline(QPolygonF{{8, 22}, {14, 15}, {18, 19}, {21, 16}, {25, 21}});
      P.setBrush(Qt::white);
      P.drawEllipse(QPointF(21, 12.5), 1.8, 1.8);
      break;
    case G::ReadOnly:
      P.drawArc(QRectF(11, 6, 10, 12), 0, 180 * 16);
      P.drawLine(QPointF(11, 12), QPointF(11, 15));
      P.drawLine(QPointF(21, 12), QPointF(21, 15));
      P.setBrush(Qt::white);
      P.drawRoundedRect(QRectF(8, 15, 16, 11), 2, 2);
      break;
    case G::Export:
      P.drawPath(PagePath(QRectF(7, 6, 13, 19)));
      Arrow(P, QPointF(14, 17), QPointF(27, 17));
      break;
    case G::Import:
      P.drawPath(PagePath(QRectF(12, 6, 13, 19)));
      Arrow(P, QPointF(4, 17), QPointF(18, 17));
      break;
    case G::Reset:
      P.drawArc(QRectF(8, 8, 16, 16), 120 * 16, 300 * 16);
      P.drawPolyline(QPolygonF{{8, 8}, {11, 12.5}, {15, 9}});
      break;
    case G::Heart: {
      QPainterPath p;
      p.moveTo(16, 25);
      p.cubicTo(4, 17, 6, 7, 12, 8);
      p.cubicTo(14, 8.3, 15.5, 10, 16, 11.5);
      p.cubicTo(16.5, 10, 18, 8.3, 20, 8);
      p.cubicTo(26, 7, 28, 17, 16, 25);
      P.setBrush(Qt::white);
      P.drawPath(p);
      break;
    }
    case G::Coin:
      P.drawEllipse(QPointF(16, 16), 10, 10);
      P.drawPolyline(QPolygonF{{12, 10}, {16, 15}, {20, 10}});
      P.drawLine(QPointF(16, 15), QPointF(16, 23));
      P.drawLine(QPointF(12.5, 16.5), QPointF(19.5, 16.5));
      break;
    case G::Application:
      P.setBrush(Qt::white);
      P.drawPath(PagePath(QRectF(8, 5, 16, 22)));
      P.setPen(QPen(QColor(230, 120, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
      P.drawPolyline(QPolygonF{{12, 19}, {15, 15}, {18, 18}, {21, 12}});
      break;
  }
}

QPixmap Tile(G AGlyph, QColor AColor, int ASize, bool ADisabled) {
  QPixmap pixmap(ASize, ASize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor color = AColor;
  if (ADisabled) {
    int grey = qGray(AColor.rgb());
    color = QColor(grey, grey, grey).lighter(150);
  }
  qreal radius = ASize * 0.22;
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(0.5, 0.5, ASize - 1, ASize - 1), radius, radius);
  p.scale(ASize / 32.0, ASize / 32.0);
  DrawSymbol(p, AGlyph);
  return pixmap;
}

}  // namespace

QIcon kwRibbonIcon(TkwRibbonGlyph AGlyph, QColor AColor) {
  QIcon icon;
  for (int size : {16, 24, 32, 48}) {
    icon.addPixmap(Tile(AGlyph, AColor, size, false), QIcon::Normal);
    icon.addPixmap(Tile(AGlyph, AColor, size, true), QIcon::Disabled);
  }
  return icon;
}

QIcon kwApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addPixmap(Tile(G::Application, QColor(33, 115, 200), size, false));
  return icon;
}

}  // namespace kw
