#include "ui/list/status_icons.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>
#include <map>

using namespace velquist;

namespace {

enum class Tint { None, Red, Yellow, Green, Blue, Purple };

Tint TintOfHue(int hue) {
    if (hue < 20 || hue >= 340) return Tint::Red;
    if (hue >= 35 && hue < 70) return Tint::Yellow;
    if (hue >= 90 && hue < 170) return Tint::Green;
    if (hue >= 195 && hue < 245) return Tint::Blue;
    if (hue >= 260 && hue < 320) return Tint::Purple;
    return Tint::None;
}

// The colour most of an image's strongly coloured pixels share; None for a drawing in greys and
// white. Swapped or missing drawings show up as the wrong tint or as no pixels at all.
Tint MainTint(const QImage& image, int* opaque) {
    std::map<Tint, int> counts;
    *opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() < 128) continue;
            ++*opaque;
            if (colour.hsvSaturation() < 100 || colour.value() < 80) continue;
            const Tint tint = TintOfHue(colour.hsvHue());
            if (tint != Tint::None) ++counts[tint];
        }
    }
    Tint best = Tint::None;
    int most = image.width() * image.height() / 64;  // a few stray pixels say nothing
    for (const auto& [tint, count] : counts) {
        if (count > most) {
            best = tint;
            most = count;
        }
    }
    return best;
}

}  // namespace

Q_DECLARE_METATYPE(Tint)

class StatusIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachImageHasItsColourAtBothSizes_data();
    void eachImageHasItsColourAtBothSizes();
    void imagesDifferAndOutOfRangeIsNull();
};

void StatusIconsTest::eachImageHasItsColourAtBothSizes_data() {
    QTest::addColumn<int>("image");
    QTest::addColumn<Tint>("tint");
    QTest::newRow("idle: white sheet") << 0 << Tint::None;
    QTest::newRow("queued: hourglass") << 1 << Tint::Yellow;
    QTest::newRow("hashing: blue play") << 2 << Tint::Blue;
    QTest::newRow("failed: red err") << 3 << Tint::Red;
    QTest::newRow("done: green check") << 4 << Tint::Green;
    QTest::newRow("not listed: red marks") << 5 << Tint::Red;
    QTest::newRow("missing: red marks") << 6 << Tint::Red;
    QTest::newRow("differs: red cross") << 7 << Tint::Red;
    QTest::newRow("uncertain: purple triangle") << 8 << Tint::Purple;
    QTest::newRow("match: blue circle") << 9 << Tint::Blue;
    QTest::newRow("paused: yellow bars") << kPauseImage << Tint::Yellow;
}

void StatusIconsTest::eachImageHasItsColourAtBothSizes() {
    QFETCH(int, image);
    QFETCH(Tint, tint);
    const QIcon& icon = StatusIcon(image);
    QVERIFY(!icon.isNull());
    for (int size : {16, 32}) {
        const QImage pixels = icon.pixmap(size).toImage();
        QCOMPARE(pixels.size(), QSize(size, size));
        int opaque = 0;
        QCOMPARE(MainTint(pixels, &opaque), tint);
        QVERIFY2(opaque > size * size / 8, qPrintable(QString::number(size)));
        // The corners stay clear so the image sits on any row colour, selected or not.
        QCOMPARE(pixels.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(pixels.pixelColor(size - 1, size - 1).alpha(), 0);
    }
}

void StatusIconsTest::imagesDifferAndOutOfRangeIsNull() {
    // Two drawings in the same colour must still be told apart; only the two verdicts that
    // share the exclamation marks look alike.
    for (int a = 0; a <= kPauseImage; ++a) {
        for (int b = a + 1; b <= kPauseImage; ++b) {
            const bool same =
                StatusIcon(a).pixmap(16).toImage() == StatusIcon(b).pixmap(16).toImage();
            QVERIFY2(same == (a == 5 && b == 6), qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        }
    }
    QVERIFY(StatusIcon(-1).isNull());
    QVERIFY(StatusIcon(kPauseImage + 1).isNull());
}

QTEST_MAIN(StatusIconsTest)
#include "status_icons_test.moc"
