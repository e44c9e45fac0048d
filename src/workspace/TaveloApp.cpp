#include "workspace/TaveloApp.h"

#include "platform/Appearance.h"
#include "platform/LibraryInstance.h"
#include "platform/MessageFilter.h"
#include "platform/Preferences.h"
#include "platform/TerminationSignals.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "document/QtTranslations.h"
#include "imaging/ImagePipeline.h"
#include "workspace/AppearanceChoice.h"
#include "workspace/EditorView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "workspace/WindowSizing.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

namespace {

void applyAppearance()
{
    const QString stored = Preferences::shared().string(PreferenceKey::appearance, QStringLiteral("system"));
    Theme::setDark(Appearances::isDark(stored, Appearance::shared().systemIsDark()));
}

// Shows the window above the others, restored when it was minimised.
void bringToFront(QWidget& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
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
    MessageFilter::install();
    QApplication::setOrganizationName(QStringLiteral("Tavelo"));
    QApplication::setApplicationName(QStringLiteral("Tavelo"));
    // The review policy asks at most once per version.
    QApplication::setApplicationVersion(QStringLiteral(TAVELO_VERSION));
    QApplication app(argc, argv);
    // Before the session is read: a second program on the same library
    // only brings the first one's window forward.
    LibraryInstance instance(LibraryPaths::root());
    if (!instance.acquire())
        return 0;
    Symbols::loadResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    // SIGTERM and SIGINT leave the event loop normally, so aboutToQuit saves.
    TerminationSignals::install();
    Preferences::shared();
    Appearance::shared();
    applyInterfaceStyle(app);
    followAppearance();
    QtTranslations::follow();

    EditorView window;
    window.setObjectName(QStringLiteral("main-window"));
    if (!WindowSizing::restoreFrame(&window))
        window.resize(WindowSizing::minimumSize);
    // Quitting writes what is still waiting for its debounce, and keeps the
    // window's frame for the next start.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] {
        window.model().flushPendingSave();
        WindowSizing::keepFrame(&window);
    });
    QObject::connect(&instance, &LibraryInstance::activationRequested, &window, [&window] { bringToFront(window); });
    window.show();
    const int code = app.exec();
    // Image work still queued (previews, a collage being saved) ends while the
    // application object it draws with still exists.
    ImagePipeline::shared().waitForIdle();
    return code;
}
