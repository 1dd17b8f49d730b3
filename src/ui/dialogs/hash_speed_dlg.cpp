#include "ui/dialogs/hash_speed_dlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "algo/algorithm_set.h"
#include "platform/process.h"

namespace velquist {

namespace {

constexpr uint32_t kBufferSize = 10 * 1024 * 1024;
// The clock's ticks per second: the figures are computed in ticks of a counter of this rate.
constexpr int64_t kFrequency = 1'000'000'000;

QString Introduction() {
    return CHashSpeedDlg::tr(
        "測定開始ボタンを押すと、この画面に計測した速度が表示されます。各ハッシュの速度の表示の後、"
        "CRC16を100としたその他のハッシュとの相対速度の比較が表示されます。\n\n");
}

// Sized for the report: at the dialog's first size its lines stay unwrapped whatever the font,
// the comparison lines included, which grow long when a fast CRC makes the ratios large.
class ReportEdit final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int margins = 2 * (frameWidth() + int(document()->documentMargin()));
        return {metrics.horizontalAdvance(QString(100, QLatin1Char('0'))) + margins +
                    verticalScrollBar()->sizeHint().width(),
                metrics.lineSpacing() * 24 + margins};
    }
};

// The measurement blocks the event loop; the cursor says so until it is over, however it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Each figure beside its algorithm's name: a bare row of numbers cannot be read. Small
// figures keep a decimal, since 1 and 1.9 are nearly twice apart.
QString RelativeLine(const std::array<int64_t, kAlgorithmCount>& numerators,
                     const std::array<int64_t, kAlgorithmCount>& denominators) {
    QStringList values;
    for (int i = 0; i < kAlgorithmCount; ++i) {
        const double ratio = double(numerators[i]) * 100.0 / double(denominators[i]);
        const QString figure = ratio < 10.0 ? QString::number(ratio, 'f', 1)
                                            : QString::number(std::llround(ratio));
        values << QString::fromLatin1(kAlgorithms[size_t(i)].label) + QLatin1Char(' ') + figure;
    }
    return values.join(QStringLiteral(" : ")) + QLatin1Char('\n');
}

}  // namespace

CHashSpeedDlg::CHashSpeedDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("해쉬 계산속도 측정"));

    output = new ReportEdit(this);
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A report, not an input: Enter goes on to the default button.
    output->setReadOnly(true);

    startButton = new QPushButton(tr("측정 시작"), this);
    startButton->setDefault(true);
    auto* closeButton = new QPushButton(tr("닫기"), this);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(startButton);
    buttons->addWidget(closeButton);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(output, 1);
    layout->addLayout(buttons);

    connect(startButton, &QPushButton::clicked, this, &CHashSpeedDlg::Measure);
    connect(closeButton, &QPushButton::clicked, this, &CHashSpeedDlg::reject);

    // Qt's own first size stops at two thirds of the screen, which on a small screen would wrap
    // the report; the whole screen is the only limit that matters here.
    resize(sizeHint().boundedTo(screen()->availableSize()));

    output->insertPlainText(Introduction());
    introShown = true;
}

void CHashSpeedDlg::Measure() {
    // Disabling the focused button would pass the focus, and with it Enter, to "close".
    const bool startHadFocus = startButton->hasFocus();
    startButton->setEnabled(false);
    const WaitCursor waitCursor;

    // The passes hold the thread; whatever changed is drawn in full before the next one starts,
    // so the window is never left half drawn while it cannot paint.
    const auto settle = [this] {
        output->repaint();
        repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Each piece goes in where the caret is, like typing.
    const auto show = [this, &settle](const QString& text) {
        output->insertPlainText(text);
        output->ensureCursorVisible();
        settle();
    };

    // A report follows the introduction directly but is set apart from an earlier report.
    if (!introShown) show(QStringLiteral("\n\n"));
    settle();

    // steady_clock always exists, so unlike a high-resolution counter that a machine may lack
    // there is no "timer could not be created" failure to report here.
    using Clock = std::chrono::steady_clock;

    const std::vector<uint8_t> data(kBufferSize, 0);
    // Real-time keeps other programs from stretching the timed passes. An unprivileged process
    // is refused, and then measures at its own class.
    SetProcessPriorityClass(RealtimePriorityClass);

    // The table runs in the order the report lists the algorithms, CRC-16 first.
    std::array<int64_t, kAlgorithmCount> ticks{};
    for (int i = 0; i < kAlgorithmCount; ++i) {
        const AlgorithmDescriptor& descriptor = kAlgorithms[size_t(i)];
        const std::unique_ptr<HashAlgorithm> algorithm = descriptor.create();
        uint8_t digest[HashAlgorithm::kMaxDigestSize];

        // An untimed pass first brings the tables, the code and the buffer into the caches.
        algorithm->Update(data.data(), kBufferSize);
        algorithm->TakeDigest(digest);
        algorithm->Reset();

        const Clock::time_point start = Clock::now();
        algorithm->Update(data.data(), kBufferSize);
        algorithm->TakeDigest(digest);
        const Clock::time_point stop = Clock::now();

        // A pass too short for the clock still counts one tick, so no ratio divides by zero.
        const auto elapsedTime = std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start);
        const int64_t elapsed = std::max<int64_t>(1, elapsedTime.count());
        ticks[size_t(i)] = elapsed;

        const double seconds = double(elapsed) / double(kFrequency);
        const double megabytesPerSecond = double(kBufferSize) / seconds / double(1 << 20);
        const double milliseconds = double(elapsed * 10000 / kFrequency) * 0.1;
        show(QString::asprintf("%s : %.1fMB/s  [%.1fms]\n", descriptor.label, megabytesPerSecond,
                               milliseconds));
    }

    std::array<int64_t, kAlgorithmCount> crc16Ticks;
    crc16Ticks.fill(ticks[0]);
    show(tr("\n比較 (sec)\n"));
    show(RelativeLine(ticks, crc16Ticks));
    show(tr("\n比較 (MB/s)\n"));
    show(RelativeLine(crc16Ticks, ticks));

    SetProcessPriorityClass(NormalPriorityClass);
    introShown = false;

    startButton->setEnabled(true);
    if (startHadFocus) startButton->setFocus();
}

}  // namespace velquist
