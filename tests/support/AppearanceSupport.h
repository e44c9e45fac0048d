#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

class QWidget;

// The dark or the light appearance for the life of the object; light after.
class ScopedAppearance {
public:
    explicit ScopedAppearance(bool dark);
    ~ScopedAppearance();
};

// The contrast ratio of two opaque colours as accessibility guidelines
// measure it: 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b);

// `widget` at its current size drawn over a plain `background`, as it shows
// on a panel of that colour.
QImage renderOver(QWidget& widget, const QColor& background);

// The strongest contrast to `background` among the pixels of `area`.
double strongestContrast(const QImage& image, const QRect& area, const QColor& background);

// Gives `widget` the focus as the Tab key does: its window shown and active,
// and marked as one whose focus the keyboard moves, so focus rings show.
void focusByKeyboard(QWidget& widget);

// An edge as drawn: what a scan meets first where `after` differs from
// `before` (a field over its plain background, a control before and after it
// takes the focus). `line` is that run's colour (its first pixel, or the
// second where antialiasing left the first paler), `outside` the pixel
// before the run, `inside` the first pixel past the line.
struct DrawnEdge {
    bool found = false;
    QColor outside;
    QColor line;
    QColor inside;
    // The line's contrast to the weaker of its two sides.
    double contrast() const;
};

// Scans from `start` by `step` (one pixel right, left, down...) for at most
// `reach` pixels.
DrawnEdge drawnEdge(const QImage& before, const QImage& after, QPoint start, QPoint step, int reach);
