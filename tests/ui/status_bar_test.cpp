#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <cmath>

#include "ui/list/progress_status_bar.h"
#include "ui/support/app_session.h"

using namespace velquist;

namespace {

int Distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The pixel of columns [left, right) that differs most from background.
QColor FarthestFrom(const QImage& image, int left, int right, QColor background) {
    QColor farthest = background;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = left; x < right; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (Distance(pixel, background) > Distance(farthest, background)) farthest = pixel;
        }
    }
    return farthest;
}

class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class StatusBarTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panes();
    void textChangesColourAtTheBarsEdge_data();
    void textChangesColourAtTheBarsEdge();
    void repaintsOnlyWhenWidthOrTextChanges();
};

void StatusBarTest::panes() {
    CProgressStatusBar bar;
    QCOMPARE(bar.PaneText(0), QStringLiteral("0 파일   "));
    QCOMPARE(bar.PaneText(1), QStringLiteral("0 바이트"));
    QCOMPARE(bar.PaneText(3), QString());
    bar.SetPaneText(0, QStringLiteral(" 1,000 파일   "));
    bar.SetPaneText(1, QStringLiteral(" 1,048,576,000 바이트"));
    bar.SetPaneText(3, QStringLiteral(" ○:3  △:1  ×:2  －:2"));
    bar.SetPaneText(2, QStringLiteral("ignored"));
    QCOMPARE(bar.PaneText(0), QStringLiteral(" 1,000 파일   "));
    QCOMPARE(bar.PaneText(1), QStringLiteral(" 1,048,576,000 바이트"));
    QCOMPARE(bar.PaneText(3), QStringLiteral(" ○:3  △:1  ×:2  －:2"));
    QCOMPARE(bar.PaneText(2), QString());
    bar.Progress()->SetText(QStringLiteral("50%"));
    QCOMPARE(bar.PaneText(2), QStringLiteral("50%"));

    // The progress bar keeps its pane's width when the window is resized.
    bar.resize(900, 24);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.Progress()->width(), 150);
    bar.resize(1200, 24);
    QTRY_COMPARE(bar.Progress()->width(), 150);
    QVERIFY(bar.Progress()->isVisible());
}

void StatusBarTest::textChangesColourAtTheBarsEdge_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("half, own percentage") << 32768 << QString();
    QTest::newRow("half, set text") << 32768 << QStringLiteral("50%");
}

void StatusBarTest::textChangesColourAtTheBarsEdge() {
    QFETCH(int, position);
    QFETCH(QString, text);

    CTextProgressCtrl progress;
    QFont font = progress.font();
    font.setPixelSize(14);
    progress.setFont(font);
    progress.resize(150, 22);
    progress.SetRange(0, 65536);
    progress.SetPos(position);
    progress.SetText(text);
    const QImage image = progress.grab().toImage();
    const int edge = progress.FilledWidth();
    QCOMPARE(edge, 75);

    // Away from the text the two parts have their colours.
    QCOMPARE(image.pixelColor(2, 1), progress.BarColour());
    QCOMPARE(image.pixelColor(edge - 1, 1), progress.BarColour());
    QCOMPARE(image.pixelColor(edge, 1), progress.BackColour());
    QCOMPARE(image.pixelColor(147, 1), progress.BackColour());

    // "50%" is centred, so the edge runs through it: left of the edge its strokes are in the
    // colour for the bar, right of it in the colour for the face.
    const QColor left = FarthestFrom(image, edge - 20, edge, progress.BarColour());
    const QColor right = FarthestFrom(image, edge, edge + 20, progress.BackColour());
    QVERIFY2(Distance(left, progress.TextOnBarColour()) < 120, qPrintable(left.name()));
    QVERIFY2(Distance(right, progress.TextColour()) < 120, qPrintable(right.name()));
    QVERIFY(Distance(left, progress.TextColour()) > Distance(left, progress.TextOnBarColour()));
    QVERIFY(Distance(right, progress.TextOnBarColour()) > Distance(right, progress.TextColour()));
}

void StatusBarTest::repaintsOnlyWhenWidthOrTextChanges() {
    CTextProgressCtrl progress;
    progress.resize(150, 20);
    progress.SetRange(0, 65536);
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    PaintCounter counter(&progress);
    progress.SetPos(0);  // the first position after a resize always repaints
    QTRY_COMPARE(counter.paints, 1);

    // 65536 / 150 is about 437 units a pixel.
    QCOMPARE(progress.SetPos(200), 0);
    progress.SetText(QString());
    FlushPaints();
    QCOMPARE(counter.paints, 1);

    QCOMPARE(progress.SetPos(1000), 200);
    QTRY_COMPARE(counter.paints, 2);
    progress.SetText(QStringLiteral("1%"));
    QTRY_COMPARE(counter.paints, 3);
    progress.SetText(QStringLiteral("1%"));
    FlushPaints();
    QCOMPARE(counter.paints, 3);
    QCOMPARE(progress.Pos(), 1000);
}

QTEST_MAIN(StatusBarTest)
#include "status_bar_test.moc"
