#include "ui/common/number_label.h"

#include <QFontMetrics>
#include <QPainter>

namespace velquist {

void CNumberLabel::paintEvent(QPaintEvent* event) {
    const QString whole = text();
    qsizetype start = 0;
    while (start < whole.size() && whole[start] == QLatin1Char(' ')) ++start;
    const qsizetype split = whole.indexOf(QLatin1Char(' '), start);
    if (split < 0) {
        QLabel::paintEvent(event);
        return;
    }
    const QString figure = whole.left(split);
    const QString unit = whole.mid(split);
    const QFontMetrics metrics(font());
    const int figureWidth = metrics.horizontalAdvance(figure);
    const int width = figureWidth + metrics.horizontalAdvance(unit);
    const QRect area = contentsRect();
    int x = area.left();
    if ((alignment() & Qt::AlignRight) != 0) {
        x = area.right() + 1 - width;
    } else if ((alignment() & Qt::AlignHCenter) != 0) {
        x = area.left() + (area.width() - width) / 2;
    }
    const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   foregroundRole()));
    painter.drawText(QPoint(x, baseline), figure);
    painter.drawText(QPoint(x + figureWidth, baseline), unit);
}

}  // namespace velquist
