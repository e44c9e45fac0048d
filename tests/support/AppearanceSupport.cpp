#include "support/AppearanceSupport.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

double luminance(const QColor& c)
{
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
    Theme::setDark(false);
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage renderOver(QWidget& widget, const QColor& background)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

double strongestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    double strongest = 1;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrast(QColor(image.pixel(x, y)), background));
    return strongest;
}
