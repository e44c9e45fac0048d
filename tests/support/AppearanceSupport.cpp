/*
 * Helpers for checking how widgets look in the light and dark themes. They switch the theme,
 * render a widget over a flat colour, give it keyboard focus and measure contrast with the
 * relative-luminance formula. drawnEdge compares two renderings to find the first line a control
 * draws and the colours on either side of it, so a test can check that edge's contrast.
 */
#include "support/AppearanceSupport.h"

#include "ui/style/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

double luminance(const QColor& c)
{
    // sRGB relative luminance: each channel is linearised (v/12.92 up to 0.04045, otherwise the
    // 2.4 power curve) and weighted 0.2126, 0.7152 and 0.0722. Alpha is ignored.
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

ScopedAppearance::ScopedAppearance(bool dark)
{
    Theme::setDark(dark);
}

ScopedAppearance::~ScopedAppearance()
{
    // The destructor always returns to light, whatever was active before.
    Theme::setDark(false);
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // Adding 0.05 to both keeps the ratio finite for black: white on black gives 1.05/0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage renderOver(QWidget& widget, const QColor& background)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(background);
    // Passing DrawChildren without DrawWindowBackground keeps the prefilled background wherever
    // the widget paints nothing.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

double strongestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    // Starting at 1, the ratio of a colour to itself, means an empty area reports no contrast.
    double strongest = 1;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrast(QColor(image.pixel(x, y)), background));
    return strongest;
}

void focusByKeyboard(QWidget& widget)
{
    QWidget* window = widget.window();
    window->show();
    window->activateWindow();
    // The result of the wait is discarded, so a window that never becomes active still goes on to
    // take focus.
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
    widget.setFocus(Qt::TabFocusReason);
    // This marks the window as having had a keyboard focus change, which styles consult when
    // deciding to draw focus rings.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    widget.update();
}

double DrawnEdge::contrast() const
{
    return std::min(::contrast(line, outside), ::contrast(line, inside));
}

DrawnEdge drawnEdge(const QImage& before, const QImage& after, QPoint start, QPoint step, int reach)
{
    const auto differs = [&](QPoint p) {
        const QRgb a = before.pixel(p), b = after.pixel(p);
        // A summed RGB difference must exceed 6 to count, so slight rendering noise is not taken
        // for an edge.
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 6;
    };
    DrawnEdge edge;
    QPoint p = start;
    for (int i = 0; i < reach && after.rect().contains(p) && !differs(p); ++i)
        p += step;
    // No edge is reported when the scan left the image, ran out of reach without a change, or
    // found its first differing pixel with no pixel before it to sample.
    if (!after.rect().contains(p) || !differs(p) || !after.rect().contains(p - step))
        return edge;
    edge.found = true;
    edge.outside = QColor(after.pixel(p - step));
    // The line's own colour: a first pixel that antialiasing left paler than
    // the next one of the run is passed over.
    QPoint strongest = p;
    const QPoint next = p + step;
    // The next pixel is used instead only if it also differs, is at least 1.1 apart from the
    // first, and stands out more from the outside colour.
    if (after.rect().contains(next) && differs(next)
        && ::contrast(QColor(after.pixel(next)), QColor(after.pixel(p))) >= 1.1
        && ::contrast(QColor(after.pixel(next)), edge.outside) > ::contrast(QColor(after.pixel(p)), edge.outside))
        strongest = next;
    edge.line = QColor(after.pixel(strongest));
    // Past the pixels of the line's colour.
    QPoint past = strongest + step;
    // The walk stops at the first pixel 1.1 or more away from the line colour, or where the next
    // step would leave the image.
    while (after.rect().contains(past + step) && ::contrast(QColor(after.pixel(past)), edge.line) < 1.1)
        past += step;
    edge.inside = QColor(after.pixel(past));
    return edge;
}
