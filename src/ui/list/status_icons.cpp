#include "ui/list/status_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>
#include <array>

namespace velquist {

namespace {

// In image order; the file names are those of res/status/.
const char* const kImageFiles[kStatusImageCount] = {"idle",      "queued",     "hashing", "failed",
                                                    "done",      "not_listed", "missing", "differs",
                                                    "uncertain", "match",      "paused"};

// Rendered here at the sizes a list asks for (16 pixels, and twice that on a high-density
// screen) rather than left to Qt's SVG icon plugin, a separate package that may be missing.
QIcon Render(const char* name) {
    QSvgRenderer renderer(QStringLiteral(":/velquist/status/%1.svg").arg(QLatin1String(name)));
    QIcon made;
    if (!renderer.isValid()) return made;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        made.addPixmap(pixmap);
    }
    return made;
}

}  // namespace

const QIcon& StatusIcon(int image) {
    static const QIcon none;
    static const std::array<QIcon, kStatusImageCount> icons = [] {
        std::array<QIcon, kStatusImageCount> made;
        for (int i = 0; i < kStatusImageCount; ++i) made[size_t(i)] = Render(kImageFiles[i]);
        return made;
    }();
    if (image < 0 || image >= kStatusImageCount) return none;
    return icons[size_t(image)];
}

}  // namespace velquist
