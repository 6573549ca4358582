/*
 * Draws the program icon in code at six square sizes from 16 to 128 pixels and gathers them into
 * one QIcon, so each use can take the size nearest to what it needs.
 */
#include "program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace rigwin {

namespace {

// A seat on two actuators: a rounded square, a seat outline and two short struts.
QPixmap Draw(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate and the pen width are fractions of the side, so each size draws the same
    // picture; at 16 pixels the pen is 16 × 0.09 ≈ 1.4 pixels wide.
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0x9f));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    QPen pen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath seat;
    seat.moveTo(s * 0.30, s * 0.22);
    seat.lineTo(s * 0.36, s * 0.56);
    seat.lineTo(s * 0.72, s * 0.56);
    p.drawPath(seat);
    pen.setColor(QColor(0xff, 0xb0, 0x30));
    p.setPen(pen);
    p.drawLine(QPointF(s * 0.40, s * 0.66), QPointF(s * 0.40, s * 0.82));
    p.drawLine(QPointF(s * 0.66, s * 0.66), QPointF(s * 0.66, s * 0.82));
    return pm;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64, 128})
        icon.addPixmap(Draw(size));
    return icon;
}

}  // namespace rigwin
