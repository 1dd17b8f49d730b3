#include "ui/common/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velquist {

namespace {

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);

    // A sheet with a folded corner.
    QPainterPath sheet;
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(10.0, 0.5);
    sheet.lineTo(13.5, 4.0);
    sheet.lineTo(13.5, 15.5);
    sheet.lineTo(2.5, 15.5);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(0x44, 0x4f, 0x5a), 1.0));
    painter.setBrush(QColor(0xf7, 0xf9, 0xfb));
    painter.drawPath(sheet);
    painter.drawLine(QPointF(10.0, 0.5), QPointF(10.0, 4.0));
    painter.drawLine(QPointF(10.0, 4.0), QPointF(13.5, 4.0));

    // Lines of digits.
    painter.setPen(QPen(QColor(0x9a, 0xa5, 0xb1), 1.0));
    for (double y : {4.5, 7.0}) painter.drawLine(QPointF(4.5, y), QPointF(8.5, y));

    // The check mark.
    painter.setPen(QPen(QColor(0x1e, 0x8e, 0x3e), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath check;
    check.moveTo(5.0, 11.0);
    check.lineTo(7.5, 13.5);
    check.lineTo(15.0, 6.5);
    painter.drawPath(check);
    return pixmap;
}

}  // namespace

QIcon AppIcon() {
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) made.addPixmap(DrawIcon(size));
        return made;
    }();
    return icon;
}

}  // namespace velquist
