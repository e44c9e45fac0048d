/*
 * Draws QSlider with a Theme-coloured track and a round knob through one shared proxy style on
 * Fusion. The style's pixel metrics size the handle to knobSide, so the rect it hit-tests is the
 * knob that is painted. drawComplexControl takes that handle rect and paints the track, the accent
 * fill and the knob around its centre, leaving every other control to the base style. Each
 * TaveloSlider installs the shared style and repaints when the theme changes.
 */
#include "ui/controls/TaveloSlider.h"

#include "ui/style/FocusRing.h"
#include "ui/style/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

// The widget style with the slider drawn from the Theme and sized for the
// round knob, so the knob drawn is also the knob the style hit-tests.
class SliderStyle : public QProxyStyle {
public:
    explicit SliderStyle(QStyle* base)
        : QProxyStyle(base)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_SliderLength:
        case PM_SliderControlThickness:
            return TaveloSlider::knobSide;
        case PM_SliderThickness:
            // 18 + 4 gives 22 pixels across, leaving 2 pixels on each side that paintTrack trims
            // back off its bounds.
            return TaveloSlider::knobSide + 4; // room for the focus ring
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // Any other complex control, or an option that is not a slider's, keeps the base style's
        // drawing.
        if (control != CC_Slider || !slider) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRectF knob = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
        const bool enabled = slider->state & State_Enabled;
        // save and restore undo the antialiasing, and the opacity that paintKnob sets for a
        // disabled slider.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintTrack(*painter, *slider, knob.center(), enabled);
        paintKnob(*painter, knob, enabled, FocusRing::shown(slider));
        painter->restore();
    }

private:
    static void paintTrack(QPainter& painter, const QStyleOptionSlider& slider, QPointF knobCentre, bool enabled)
    {
        const bool horizontal = slider.orientation == Qt::Horizontal;
        const QRectF bounds = QRectF(slider.rect).adjusted(2, 2, -2, -2);
        const double t = TaveloSlider::trackThickness;
        // The 4-pixel track is centred on the knob's centre across its thickness and spans the
        // whole trimmed length.
        const QRectF track = horizontal ? QRectF(bounds.left(), knobCentre.y() - t / 2, bounds.width(), t)
                                        : QRectF(knobCentre.x() - t / 2, bounds.top(), t, bounds.height());
        QColor rest = Theme::color(Theme::inkSecondary);
        rest.setAlphaF(0.55f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(rest);
        painter.drawRoundedRect(track, t / 2, t / 2);
        // The accent runs from the minimum's end to the knob.
        QRectF filled = track;
        // Horizontally the minimum is on the left unless upsideDown; vertically it is at the
        // bottom unless upsideDown. The filled part therefore ends at the knob's centre on the
        // minimum's side.
        if (horizontal) {
            if (slider.upsideDown)
                filled.setLeft(knobCentre.x());
            else
                filled.setRight(knobCentre.x());
        } else if (slider.upsideDown) {
            filled.setBottom(knobCentre.y());
        } else {
            filled.setTop(knobCentre.y());
        }
        QColor fill = enabled ? Theme::color(Theme::accent) : Theme::color(Theme::inkSecondary);
        painter.setBrush(fill);
        painter.drawRoundedRect(filled, t / 2, t / 2);
    }

    static void paintKnob(QPainter& painter, const QRectF& handle, bool enabled, bool focused)
    {
        const double side = TaveloSlider::knobSide - 2;
        // The painted disc is 16 pixels, 2 smaller than the handle rect, and centred in it.
        const QRectF knob(handle.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.setOpacity(enabled ? 1.0 : 0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        // A faint shadow, half a pixel larger on each side and shifted 0.75 pixels down.
        painter.drawEllipse(knob.translated(0, 0.75).adjusted(-0.5, -0.5, 0.5, 0.5));
        // Light on a light surface with a grey rim; the light ink on a dark one.
        const bool dark = Theme::isDark();
        painter.setBrush(Theme::color(dark ? Theme::ink : Theme::surface));
        QColor rim = Theme::color(Theme::ink);
        rim.setAlphaF(0.45f);
        painter.setPen(dark ? QPen(Qt::NoPen) : QPen(rim, 1));
        painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
        // The ring's gap colour is the knob's own face colour.
        if (focused)
            FocusRing::paint(painter, knob, side / 2, Theme::color(dark ? Theme::ink : Theme::surface));
    }
};

QStyle* sliderStyle()
{
    // One for the process, on Fusion as the rest of the interface; never
    // deleted (widgets do not own their style).
    static QStyle* style = [] {
        QStyle* base = QStyleFactory::create(QStringLiteral("Fusion"));
        auto* proxy = new SliderStyle(base);
        // Parented to the application object, which therefore owns it for the application's
        // lifetime.
        proxy->setParent(qApp);
        return proxy;
    }();
    return style;
}

} // namespace

TaveloSlider::TaveloSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    // Every slider shares this one style instance.
    setStyle(sliderStyle());
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

TaveloSlider::TaveloSlider(QWidget* parent)
    : TaveloSlider(Qt::Horizontal, parent)
{
}
