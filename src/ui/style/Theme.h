#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

class QWidget;

// The application's palette: nine named colours, each with a light and a
// dark value. Every read answers for the scheme in force now, so a switch
// between light and dark needs no rebuilt colour anywhere.
class Theme : public QObject {
    Q_OBJECT
public:
    enum Color { canvas, surface, surfaceMuted, ink, inkSecondary, hairline, accent, onAccent, fieldOutline };

    static QColor color(Color c);
    static QColor light(Color c);
    static QColor dark(Color c);
    // The desktop's red for destructive actions (remove, delete): not one of
    // the nine, but it follows the scheme the same way.
    static QColor destructive();

    // The contrast ratio of two opaque colours as accessibility guidelines
    // measure it: 1 (the same) to 21 (black on white).
    static double contrast(const QColor& a, const QColor& b);
    // The least contrast a boundary or focus ring keeps against what is
    // next to it.
    static constexpr double boundaryContrast = 3.0;
    // The colour of a keyboard focus ring drawn over `under`: the accent,
    // unless `under` is too close to it (the accent plate of a default
    // button, a switched-on toggle, a red plate); then the colour that
    // stands out most from `under`.
    static QColor focusRing(const QColor& under);
    // `a` moved the fraction `t` of the way towards `b`, channel by channel;
    // always opaque.
    static QColor mixed(const QColor& a, const QColor& b, double t);

    static bool isDark();
    // Switches every colour at once, re-applies the application palette and
    // notifies widgets that cache a colour.
    static void setDark(bool dark);

    // The Qt palette built from the eight colours for the scheme in force.
    static QPalette palette();

    // Colours a widget's foreground roles now and after every scheme switch.
    static void bindForeground(QWidget* widget, Color c);

    // Emits `changed` after every switch.
    static Theme& notifier();

signals:
    void changed();

private:
    Theme() = default;
};
