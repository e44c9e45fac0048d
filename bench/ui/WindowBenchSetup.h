#pragma once

#include "platform/Preferences.h"

#include <QTemporaryDir>

// What a window benchmark sets up before and after creating its
// application: the offscreen platform unless another is asked for, and
// settings in a throwaway home, so the user's own are never read or written.
class WindowBenchSetup {
public:
    WindowBenchSetup()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    }

    // Once the application exists: the window opens at its remembered size,
    // as on every start after the first.
    static void windowSized() { Preferences::shared().setValue(PreferenceKey::windowSized, true); }

private:
    QTemporaryDir home_;
};
