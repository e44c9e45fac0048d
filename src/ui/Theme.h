#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

class QWidget;

// The application's palette: eight named colours, each with a light and a
// dark value. Every read answers for the scheme in force now, so a switch
// between light and dark needs no rebuilt colour anywhere.
class Theme : public QObject {
    Q_OBJECT
public:
    enum Color { canvas, surface, surfaceMuted, ink, inkSecondary, hairline, accent, onAccent };

    static QColor color(Color c);
    static QColor light(Color c);
    static QColor dark(Color c);
    // The desktop's red for destructive actions (remove, delete): not one of
    // the eight, but it follows the scheme the same way.
    static QColor destructive();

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
