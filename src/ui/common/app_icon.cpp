#include "ui/common/app_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velquist {

QIcon AppIcon() {
    // Rendered here rather than left to Qt's SVG icon plugin, which is a separate package on
    // Debian: without it the windows would come up without an icon and nobody would be told.
    static const QIcon icon = [] {
        QSvgRenderer renderer(QStringLiteral(":/velquist/velquist.svg"));
        QIcon made;
        if (!renderer.isValid()) return made;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            made.addPixmap(pixmap);
        }
        return made;
    }();
    return icon;
}

}  // namespace velquist
