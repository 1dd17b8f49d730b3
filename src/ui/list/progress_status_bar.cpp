#include "ui/list/progress_status_bar.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

#include "ui/common/number_label.h"

namespace velquist {

namespace {

constexpr int kCountPaneWidth = 80;
constexpr int kSizePaneWidth = 150;
constexpr int kProgressPaneWidth = 150;
constexpr int kComparePaneWidth = 100;

}  // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {
    // The bar covers its whole rectangle when it paints.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPalette colours = palette();
    barColour = colours.color(QPalette::Highlight);
    backColour = colours.color(QPalette::Button);
    textColour = colours.color(QPalette::ButtonText);
    // The palette pairs this colour with the highlight for readable text.
    textOnBarColour = colours.color(QPalette::HighlightedText);
}

void CTextProgressCtrl::SetRange(int newLower, int newUpper) {
    lower = newLower;
    upper = newUpper;
}

double CTextProgressCtrl::Fraction() const {
    if (lower >= upper) return 0.0;
    return double(position - lower) / double(upper - lower);
}

int CTextProgressCtrl::FilledWidth() const {
    return static_cast<int>(Fraction() * width());
}

int CTextProgressCtrl::SetPos(int newPosition) {
    const int previous = position;
    position = newPosition;
    // Steps smaller than a pixel cost nothing: the 100 ms updates of a long file mostly are.
    const int filled = FilledWidth();
    if (filled != barWidth) {
        barWidth = filled;
        update();
    }
    return previous;
}

int CTextProgressCtrl::Pos() const {
    return position;
}

void CTextProgressCtrl::SetShowText(bool show) {
    if (show == showText) return;
    showText = show;
    update();
}

void CTextProgressCtrl::SetText(const QString& newText) {
    if (newText == text) return;
    text = newText;
    update();
}

QString CTextProgressCtrl::Text() const {
    return text;
}

QSize CTextProgressCtrl::sizeHint() const {
    return {kProgressPaneWidth, fontMetrics().height() + 4};
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    barWidth = -1;
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
    // An empty range draws nothing at all.
    if (lower >= upper) return;
    const double fraction = Fraction();
    QPainter painter(this);
    const QRect whole = rect();
    const int edge = whole.left() + static_cast<int>(whole.width() * fraction);
    const QRect filled(whole.left(), whole.top(), edge - whole.left(), whole.height());
    const QRect empty(edge, whole.top(), whole.right() + 1 - edge, whole.height());
    painter.fillRect(filled, barColour);
    painter.fillRect(empty, backColour);
    if (!showText) return;

    const QString shown =
        !text.isEmpty() ? text : QString::number(static_cast<int>(fraction * 100)) + QLatin1Char('%');
    // The same text twice, each clipped to one side of the edge, so that every character
    // changes colour exactly where the bar ends.
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setClipRect(filled);
    painter.setPen(textOnBarColour);
    painter.drawText(whole, flags, shown);
    painter.setClipRect(empty);
    painter.setPen(textColour);
    painter.drawText(whole, flags, shown);
}

CProgressStatusBar::CProgressStatusBar(QWidget* parent)
    : QStatusBar(parent),
      countPane(new CNumberLabel(tr("0 파일   "), this)),
      sizePane(new CNumberLabel(tr("0 바이트"), this)),
      progress(new CTextProgressCtrl(this)),
      comparePane(new QLabel(this)) {
    setSizeGripEnabled(true);
    countPane->setFixedWidth(kCountPaneWidth);
    sizePane->setFixedWidth(kSizePaneWidth);
    progress->setFixedWidth(kProgressPaneWidth);
    comparePane->setMinimumWidth(kComparePaneWidth);
    for (QLabel* pane : {countPane, sizePane, comparePane}) {
        pane->setTextFormat(Qt::PlainText);
    }
    // Permanent widgets, so that a temporary message never covers the counts.
    addPermanentWidget(countPane);
    addPermanentWidget(sizePane);
    addPermanentWidget(progress);
    addPermanentWidget(comparePane, 1);
}

QLabel* CProgressStatusBar::Pane(int pane) const {
    switch (pane) {
        case 0: return countPane;
        case 1: return sizePane;
        case 3: return comparePane;
        default: return nullptr;
    }
}

void CProgressStatusBar::SetPaneText(int pane, const QString& text) {
    QLabel* label = Pane(pane);
    if (label == nullptr || label->text() == text) return;
    label->setText(text);
}

QString CProgressStatusBar::PaneText(int pane) const {
    if (pane == 2) return progress->Text();
    const QLabel* label = Pane(pane);
    return label != nullptr ? label->text() : QString();
}

CTextProgressCtrl* CProgressStatusBar::Progress() const {
    return progress;
}

}  // namespace velquist
