#pragma once

#include <QLabel>

namespace velquist {

// A label whose text is a figure followed by its unit ("1,234 파일", " 605,018 바이트"). Shaped as
// one run, the figure takes the unit's script, and with it the digits of the CJK font that
// script falls back to, smaller than the window font's digits in the labels beside it; drawn
// apart, the figure keeps the window font. The text, as text() gives it, stays whole.
class CNumberLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velquist
