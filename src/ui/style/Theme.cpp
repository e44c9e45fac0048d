/*
 * Keeps the current light-or-dark scheme in one file-local flag and answers every colour read from
 * a table of light and dark pairs indexed by Theme::Color. setDark flips the flag, rebuilds and
 * installs the application palette when a QApplication exists, then emits changed on the notifier,
 * so widgets that hold a colour (through bindForeground or their own connection) read it again.
 * contrast and mixed are pure helpers on colours; focusRing uses contrast to choose between the
 * accent and three fallbacks.
 */
#include "ui/style/Theme.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace {

// One colour's two values. The table's order must follow the Color enum, because values[c] indexes
// it by the enumerator's number.
struct Pair {
    QRgb light;
    QRgb dark;
};

// Indexed by Theme::Color.
constexpr std::array<Pair, 9> values{{
    {0xF4F3F0, 0x141413}, // canvas
    {0xFFFFFF, 0x1F1F1D}, // surface
    {0xEEEDE9, 0x2A2A27}, // surfaceMuted
    {0x1B1B1A, 0xECEAE6}, // ink
    {0x6B6A66, 0xA3A19C}, // inkSecondary
    {0xE4E2DD, 0x34332F}, // hairline
    {0x1F5E4B, 0x6FB89A}, // accent
    {0xFFFFFF, 0x0F1A15}, // onAccent
    // Text fields' and pickers' edges: at least 3:1 against the surface, the
    // muted surface and the canvas, so an empty or filled field reads as one.
    {0x85837E, 0x7A7873}, // fieldOutline
}};

// The scheme every read answers for: false (light) until setDark first runs. Only setDark writes
// it.
bool darkScheme = false;

QColor opaque(QRgb rgb)
{
    // Takes the red, green and blue channels alone, so whatever sits in the top byte of a table
    // entry never becomes alpha; every colour built here is fully opaque.
    return QColor::fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

} // namespace

QColor Theme::light(Color c)
{
    return opaque(values[c].light);
}

QColor Theme::dark(Color c)
{
    return opaque(values[c].dark);
}

QColor Theme::color(Color c)
{
    return darkScheme ? dark(c) : light(c);
}

QColor Theme::destructive()
{
    return opaque(darkScheme ? 0xFF453A : 0xFF3B30);
}

// Order of the arguments does not matter, since the larger luminance always goes on top: white
// against black gives (1 + 0.05) / (0 + 0.05) = 21, and any colour against itself gives 1.
double Theme::contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve per channel: 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214,
        // while values up to 0.04045 are only divided by 12.92.
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::mixed(const QColor& a, const QColor& b, double t)
{
    // Linear per channel: t = 0 gives `a`, t = 1 gives `b`, t = 0.5 the midpoint. Alpha is not
    // carried over; fromRgbF sets it to full.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

QColor Theme::focusRing(const QColor& under)
{
    const QColor accentColor = color(accent);
    // The accent is kept whenever it reaches 3:1 against `under`.
    if (contrast(accentColor, under) >= boundaryContrast)
        return accentColor;
    const QColor candidates[] = {color(onAccent), color(ink), color(surface)};
    // The candidate with the highest contrast wins; max_element keeps the first of equal ones, so
    // a tie goes to onAccent, then ink.
    return *std::max_element(std::begin(candidates), std::end(candidates),
                             [&](const QColor& a, const QColor& b) { return contrast(a, under) < contrast(b, under); });
}

bool Theme::isDark()
{
    return darkScheme;
}

Theme& Theme::notifier()
{
    // Created on first call and never deleted; the constructor is private, so this is the only
    // Theme object.
    static Theme* instance = new Theme();
    return *instance;
}

void Theme::setDark(bool dark)
{
    // The flag changes first, so palette() and every slot connected to changed already read the
    // new scheme.
    darkScheme = dark;
    // QApplication::setPalette needs a QApplication; with none (or only a QCoreApplication) only
    // the signal goes out.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(palette());
    emit notifier().changed();
}

QPalette Theme::palette()
{
    const QColor canvasColor = color(canvas);
    const QColor surfaceColor = color(surface);
    const QColor inkColor = color(ink);
    const QColor secondary = color(inkSecondary);
    const QColor rule = color(hairline);

    QPalette p;
    p.setColor(QPalette::Window, canvasColor);
    p.setColor(QPalette::WindowText, inkColor);
    p.setColor(QPalette::Base, surfaceColor);
    p.setColor(QPalette::AlternateBase, color(surfaceMuted));
    p.setColor(QPalette::Text, inkColor);
    p.setColor(QPalette::BrightText, color(onAccent));
    p.setColor(QPalette::Button, surfaceColor);
    p.setColor(QPalette::ButtonText, inkColor);
    p.setColor(QPalette::PlaceholderText, secondary);
    p.setColor(QPalette::Highlight, color(accent));
    p.setColor(QPalette::HighlightedText, color(onAccent));
    p.setColor(QPalette::Link, color(accent));
    p.setColor(QPalette::LinkVisited, color(accent));
    p.setColor(QPalette::ToolTipBase, surfaceColor);
    p.setColor(QPalette::ToolTipText, inkColor);
    // The bevel roles of the widget style, derived from the hairline.
    p.setColor(QPalette::Light, surfaceColor);
    // The bevel roles step from the surface through the hairline towards the ink: Midlight is
    // halfway between hairline and surface, Dark a quarter and Shadow half of the way from
    // hairline to ink.
    p.setColor(QPalette::Midlight, mixed(rule, surfaceColor, 0.5));
    p.setColor(QPalette::Mid, rule);
    p.setColor(QPalette::Dark, mixed(rule, inkColor, 0.25));
    p.setColor(QPalette::Shadow, mixed(rule, inkColor, 0.5));
    // Disabled text of every kind reads in the secondary ink; a disabled selection sits on the
    // hairline colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, secondary);
    p.setColor(QPalette::Disabled, QPalette::Highlight, rule);
    return p;
}

void Theme::bindForeground(QWidget* widget, Color c)
{
    auto apply = [widget, c] {
        // Starts from the widget's own palette so any other role set on it survives each
        // re-application.
        QPalette p = widget->palette();
        // The disabled look stays the application palette's.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                p.setColor(group, role, color(c));
        widget->setPalette(p);
    };
    apply();
    // The widget is the connection's context, so the binding ends when the widget is destroyed;
    // calling this twice on one widget connects twice.
    QObject::connect(&notifier(), &Theme::changed, widget, apply);
}
