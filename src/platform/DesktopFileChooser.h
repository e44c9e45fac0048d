#pragma once

#include <QString>

// Where the desktop's own file chooser comes from. On GTK-based desktops
// (GNOME and its kin) Qt loads its GTK theme by itself, which shows GTK's
// chooser. Elsewhere the chooser is reached through the XDG desktop portal,
// whose theme Qt loads only when asked for it; that theme falls back to Qt's
// own dialog when no portal answers for a file chooser, as Qt does with no
// theme at all. Every file dialog of the program asks for the native
// dialog; this only decides who answers.
namespace DesktopFileChooser {

// What the decision reads from the environment.
struct Desktop {
    QString platformTheme;   // QT_QPA_PLATFORMTHEME: already chosen by the user or the session
    QString currentDesktop;  // XDG_CURRENT_DESKTOP, names separated by ':'
    bool sessionBus = false; // a D-Bus session bus a portal could answer on
};

// The desktop this process runs on.
Desktop current();

// The platform theme to ask Qt for, or empty to leave the choice to Qt.
QString themeFor(const Desktop& desktop);

// Before the application object exists: asks Qt for the portal's theme
// where that is the way to the desktop's chooser.
void selectTheme();

// Once the application object exists: takes back what selectTheme put in
// the environment, so the programs Tavelo starts (the file manager, a
// photo's own application) keep their desktop's theme.
void releaseTheme();

} // namespace DesktopFileChooser
