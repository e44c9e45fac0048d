#include "platform/DesktopFileChooser.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>

namespace DesktopFileChooser {

namespace {

const QString portalTheme = QStringLiteral("xdgdesktopportal");

// The desktops on which Qt loads its GTK theme by itself.
const QStringList gtkDesktops{QStringLiteral("GNOME"), QStringLiteral("X-CINNAMON"), QStringLiteral("UNITY"),
                              QStringLiteral("MATE"),  QStringLiteral("XFCE"),       QStringLiteral("LXDE")};

bool portalSelected = false;

bool hasSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // The per-user bus of a systemd session, found without the variable.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

Desktop current()
{
    return {qEnvironmentVariable("QT_QPA_PLATFORMTHEME"), qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
            hasSessionBus()};
}

QString themeFor(const Desktop& desktop)
{
    if (!desktop.platformTheme.isEmpty() || !desktop.sessionBus)
        return {};
    const QStringList names = desktop.currentDesktop.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& name : names)
        if (gtkDesktops.contains(name))
            return {};
    return portalTheme;
}

void selectTheme()
{
    const QString theme = themeFor(current());
    if (theme.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORMTHEME", theme.toUtf8());
    portalSelected = true;
}

void confirmPortal()
{
    if (!portalSelected)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.portal.FileChooser") << QStringLiteral("version");
    // Asked without waiting: the answer is in long before anyone opens a dialog.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* answer) {
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        if (reply.isError())
            QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        answer->deleteLater();
    });
}

} // namespace DesktopFileChooser
