#pragma once

class QApplication;

// The application entry: one QApplication and its one editor window, in the
// light, dark or system appearance that the user chose.
class TaveloApp {
public:
    static int main(int argc, char** argv);

    // Fusion widgets drawn with the Theme palette and the system face.
    static void applyInterfaceStyle(QApplication& app);

    // Keeps Theme's scheme on the "appearance" setting: "light" and "dark"
    // force theirs, anything else follows the desktop, live.
    static void followAppearance();
};
