#pragma once

#include <chrono>

class EditorView;
class QApplication;

// The application entry: one QApplication and its one editor window, in the
// light, dark or system appearance that the user chose.
class TaveloApp {
public:
    static int main(int argc, char** argv);

    // What follows the event loop: image work still queued or running
    // (previews, a collage being saved) finishes while the application
    // object it draws with still exists. Work that has not finished after
    // `grace` (a file system that stopped answering) does not keep a quit
    // process alive, holding the library for good: the process ends here
    // with `code`. The session was written before, on aboutToQuit.
    static constexpr std::chrono::milliseconds quitGrace{5000};
    static int afterEventLoop(int code, std::chrono::milliseconds grace = quitGrace);

    // Every way of quitting wired for `window`, the application's one editor
    // window, in this one place (the quit test runs it as the application
    // does): SIGTERM and SIGINT leave the event loop the normal way, and the
    // window's frame is kept for the next start. The session is not written
    // here: the model's session store writes a save still waiting by itself,
    // once. False when the signals could not be caught.
    static bool connectQuit(EditorView& window);

    // Fusion widgets (TaveloStyle) drawn with the Theme palette and the system face.
    static void applyInterfaceStyle(QApplication& app);

    // Keeps Theme's scheme on the "appearance" setting: "light" and "dark"
    // force theirs, anything else follows the desktop, live.
    static void followAppearance();
};
