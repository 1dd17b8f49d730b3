#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>

#include "ui/common/app_icon.h"

using namespace velquist;

namespace {

// Pixels of the check mark's green: a drawing that was never read (a resource left out of the
// link, say) gives a null or blank icon without a word at run time.
int GreenPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() > 200 && colour.green() > 100 && colour.red() < 80 &&
                colour.blue() < 100) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace

class AppIconTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drawsTheSheetWithTheCheckMarkAtEverySize();
};

void AppIconTest::drawsTheSheetWithTheCheckMarkAtEverySize() {
    const QIcon icon = AppIcon();
    QVERIFY(!icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY2(GreenPixels(image) > size * size / 64, qPrintable(QString::number(size)));
        // The corners around the sheet stay transparent, so the icon sits on any panel.
        QCOMPARE(image.pixelColor(0, size - 1).alpha(), 0);
    }
}

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
