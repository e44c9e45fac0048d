#pragma once

#include <QProxyStyle>

// The widget style of the whole interface: Fusion, which draws every control
// from the Theme palette, with the edges of text fields, spin boxes, pickers
// and push buttons in Theme::fieldOutline and their keyboard focus in the
// program's one focus ring, both of which stand out in either appearance
// (Fusion derives them from the window colour, which left a dark field's
// edge all but invisible).
class TaveloStyle : public QProxyStyle {
    Q_OBJECT
public:
    TaveloStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};
