#include "workspace/TaveloApp.h"

#include "platform/Appearance.h"
#include "platform/Preferences.h"
#include "workspace/AppearanceChoice.h"
#include "workspace/Theme.h"
#include "workspace/Typography.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace {

void applyAppearance()
{
    const QString stored = Preferences::shared().string(PreferenceKey::appearance, QStringLiteral("system"));
    Theme::setDark(Appearances::isDark(stored, Appearance::shared().systemIsDark()));
}

} // namespace

void TaveloApp::applyInterfaceStyle(QApplication& app)
{
    // Fusion draws every control from the palette, so Theme's colours reach
    // combo boxes, scroll bars and text fields in both schemes.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setFont(Typography::font(Typography::TextStyle::body));
    app.setPalette(Theme::palette());
}

void TaveloApp::followAppearance()
{
    static bool following = false;
    if (following)
        return;
    following = true;
    // The desktop's palette must be read before ours replaces it.
    Appearance& desktop = Appearance::shared();
    QObject::connect(&Preferences::shared(), &Preferences::changed, &Theme::notifier(), [](const QString& key) {
        if (key == PreferenceKey::appearance)
            applyAppearance();
    });
    QObject::connect(&desktop, &Appearance::systemSchemeChanged, &Theme::notifier(), applyAppearance);
    applyAppearance();
}

int TaveloApp::main(int argc, char** argv)
{
    QApplication::setOrganizationName(QStringLiteral("Tavelo"));
    QApplication::setApplicationName(QStringLiteral("Tavelo"));
    QApplication app(argc, argv);
    Preferences::shared();
    Appearance::shared();
    applyInterfaceStyle(app);
    followAppearance();

    QWidget window;
    window.setObjectName(QStringLiteral("main-window"));
    window.setWindowTitle(QString());
    window.setMinimumSize(1100, 720);
    window.resize(1100, 720);
    window.show();
    return app.exec();
}
