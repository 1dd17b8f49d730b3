#pragma once

#include <QColor>
#include <QStatusBar>
#include <QString>
#include <QWidget>

class QLabel;

namespace velquist {

// A progress bar that paints its own text in two colours: the highlighted-text colour over the
// filled part, the window-text colour over the rest, changing exactly at the bar's edge.
class CTextProgressCtrl final : public QWidget {
    Q_OBJECT
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);
    void SetRange(int lower, int upper);
    int SetPos(int position);  // returns the previous position; repaints only when the filled width moves a pixel
    int Pos() const;
    void SetShowText(bool show);
    void SetText(const QString& text);  // empty: the bar writes its own percentage
    QString Text() const;
    QSize sizeHint() const override;

    // The filled part's width in pixels for the current position and size.
    int FilledWidth() const;
    // The colours, taken from the palette when the bar is made.
    QColor BarColour() const { return barColour; }
    QColor BackColour() const { return backColour; }
    QColor TextColour() const { return textColour; }
    QColor TextOnBarColour() const { return textOnBarColour; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double Fraction() const;

    int position = 0;
    int lower = 0;
    int upper = 100;
    QString text;
    bool showText = true;
    // The filled width at the last repaint decision; -1 forces the next one.
    int barWidth = -1;
    QColor barColour;
    QColor backColour;
    QColor textColour;
    QColor textOnBarColour;
};

// The list window's status bar: pane 0 file count (80 px), pane 1 total size (150 px), pane 2
// the progress bar (150 px), pane 3 the compare counts (stretching).
class CProgressStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit CProgressStatusBar(QWidget* parent = nullptr);
    void SetPaneText(int pane, const QString& text);  // panes 0, 1, 3; shown at once
    QString PaneText(int pane) const;
    CTextProgressCtrl* Progress() const;

private:
    QLabel* Pane(int pane) const;

    QLabel* countPane;
    QLabel* sizePane;
    CTextProgressCtrl* progress;
    QLabel* comparePane;
};

}  // namespace velquist
