#pragma once

#include <QColor>
#include <QImage>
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
