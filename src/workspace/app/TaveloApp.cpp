#include "workspace/app/TaveloApp.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "document/QtTranslations.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/Appearance.h"
#include "platform/DesktopFileChooser.h"
#include "platform/ExportCleanup.h"
#include "platform/LibraryInstance.h"
#include "platform/MessageFilter.h"
#include "platform/Preferences.h"
#include "platform/TemporaryFolder.h"
#include "platform/TerminationSignals.h"
#include "ui/style/Symbols.h"
#include "ui/style/TaveloStyle.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"
#include "workspace/app/AppearanceChoice.h"
#include "workspace/app/LaterStartTexts.h"
#include "workspace/app/LaunchArguments.h"
#include "workspace/app/WindowSizing.h"
#include "workspace/editor/EditorView.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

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

// Writes `text` as one or more whole lines.
void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
    std::fflush(stream);
}

// What a start answers without a window: the version, the usage, a mistake
// in its command line, or its files handed to the Tavelo already open on this
// library. Nothing when this start owns the library and opens the window,
// with `files` to bring in. No window system is reached on the way, so all of
// it works without a display (an ssh shell, a script).
std::optional<int> answerWithoutWindow(int& argc, char** argv, LibraryInstance& instance, QList<QUrl>& files)
{
    // Local sockets need an event dispatcher, not a display. Gone before the
    // window's application object is made; what it takes out of the
    // arguments stays out for that one.
    const QCoreApplication commandLine(argc, argv);
    const LaunchArguments arguments(QCoreApplication::arguments());
    if (arguments.wantsVersion()) {
        print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return 0;
    }
    if (arguments.wantsHelp()) {
        print(stdout, arguments.helpText());
        return 0;
    }
    if (!arguments.error().isEmpty()) {
        print(stderr, arguments.error() + QLatin1Char('\n') + arguments.helpText());
        return 1;
    }
    files = arguments.files(QDir::currentPath());
    // Before the session is read: a second program on the same library hands
    // its files to the first one, brings its window forward and ends.
    switch (instance.claim(files)) {
    case LibraryInstance::Claim::owned:
        return std::nullopt;
    case LibraryInstance::Claim::handedOver:
        return 0;
    case LibraryInstance::Claim::unanswered:
        print(stderr, LaterStartTexts::unanswered());
        return 1;
    case LibraryInstance::Claim::unreachable:
        print(stderr, LaterStartTexts::notListening());
        return 1;
    case LibraryInstance::Claim::noChannel:
        print(stderr, LaterStartTexts::noChannel(TemporaryFolder::runtimeCheck(), TemporaryFolder::diskCheck()));
        return 1;
    }
    return 1;
}

QtMessageHandler beforeWindowSystem = nullptr;

// Qt ends the process when no window system answers, advising to reinstall
// the application: the person is told what is really missing instead.
void explainMissingDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        if (beforeWindowSystem)
            beforeWindowSystem(type, context, text);
        return;
    }
    print(stderr, AppLanguage::text("Tavelo 无法打开窗口：连接不到任何显示（DISPLAY 或 WAYLAND_DISPLAY）。请在桌面会话中启动它。",
                                    "Tavelo cannot open its window: no display can be reached (DISPLAY or "
                                    "WAYLAND_DISPLAY). Start it from a desktop session.",
                                    "Tavelo ne peut pas ouvrir sa fenêtre\u00a0: aucun affichage n’est joignable "
                                    "(DISPLAY ou WAYLAND_DISPLAY). Lancez-le depuis une session de bureau."));
    std::_Exit(1);
}

} // namespace

void TaveloApp::applyInterfaceStyle(QApplication& app)
{
    // Fusion draws every control from the palette, so Theme's colours reach
    // combo boxes, scroll bars and text fields in both schemes.
    app.setStyle(new TaveloStyle);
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
    LibraryInstance instance(LibraryPaths::root());
    QList<QUrl> files;
    if (const std::optional<int> code = answerWithoutWindow(argc, argv, instance, files))
        return *code;
    // The platform theme is read when the application object is made.
    DesktopFileChooser::selectTheme();
    beforeWindowSystem = qInstallMessageHandler(explainMissingDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(beforeWindowSystem);
    DesktopFileChooser::releaseTheme();
    // Later starts can reach this window from now on; they wait for it meanwhile.
    instance.listen();
    // The desktop groups the window with its entry and shows its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVELO_APP_ID));
    Symbols::loadResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    Preferences::shared();
    // What an export killed in an earlier run left staged is finished or removed.
    ExportCleanup::atStartup();
    Appearance::shared();
    applyInterfaceStyle(app);
    followAppearance();
    QtTranslations::follow();

    EditorView window;
    window.setObjectName(QStringLiteral("main-window"));
    if (!WindowSizing::restoreFrame(&window))
        window.resize(WindowSizing::minimumSize);
    connectQuit(window);
    QObject::connect(&instance, &LibraryInstance::activationRequested, &window, [&window](const QList<QUrl>& given) {
        bringToFront(window);
        window.openFiles(given);
    });
    window.show();
    window.openFiles(files);
    return afterEventLoop(app.exec());
}

bool TaveloApp::connectQuit(EditorView& window)
{
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&window] { WindowSizing::keepFrame(&window); });
    // SIGTERM and SIGINT leave the event loop normally, so aboutToQuit saves.
    return TerminationSignals::install();
}

int TaveloApp::afterEventLoop(int code, std::chrono::milliseconds grace)
{
    // Image work and the start-up export clean-up (on the global pool) both
    // touch files; one on a file system that stopped answering must not keep
    // the process, and the library lock, alive.
    const auto deadline = std::chrono::steady_clock::now() + grace;
    const auto left = [&] {
        return std::max<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
            std::chrono::milliseconds(0));
    };
    if (!ImagePipeline::shared().waitForIdle(grace)
        || !QThreadPool::globalInstance()->waitForDone(int(left().count()))) {
        Preferences::shared().sync();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
