// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/window/RefreshPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace RefreshPicture {

QPixmap make()
{
    QPixmap picture(kWidth, kHeight);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor green(0, 128, 64);
    const QRectF circle(6.5, 5.5, 22, 22);
    // Arc angles are in sixteenths of a degree, counter-clockwise from 3 o'clock.
    constexpr int kStart = 60;
    constexpr int kSpan = 280;
    p.setPen(QPen(green, 4, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(circle, kStart * 16, kSpan * 16);

    // The arrow head sits at the arc's open end and points along it.
    const double end = qDegreesToRadians(double(kStart));
    const QPointF tip(circle.center().x() + 11 * std::cos(end), circle.center().y() - 11 * std::sin(end));
    QPainterPath head;
    head.moveTo(tip + QPointF(-1, -7));
    head.lineTo(tip + QPointF(7, 1));
    head.lineTo(tip + QPointF(-3, 5));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawPath(head);
    return picture;
}

} // namespace RefreshPicture
