/*
 * Talks to the desktop portal's Settings interface on the session bus. Read is a blocking call
 * with a short timeout, and SettingChanged is re-emitted as changed. Availability is decided once,
 * in the constructor: when the bus or the portal service is missing then, every read gives nullopt
 * and no change ever arrives.
 */
#include "platform/DesktopSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

// A portal that hangs must not hold up start-up for D-Bus's 25 s default.
constexpr int callTimeoutMs = 500;

// Strips every layer of D-Bus variant, so reads and signals both hand back the bare value.
QVariant unwrap(QVariant value)
{
    // Read answers a variant inside a variant; a signal carries one.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopSettings& DesktopSettings::shared()
{
    static DesktopSettings* instance = new DesktopSettings();
    return *instance;
}

DesktopSettings::DesktopSettings()
{
    // Moved to the application's thread, so the D-Bus slot runs there even if it is first used
    // from another thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no bus, or no bus interface, the settings stay unavailable.
    if (!bus.isConnected() || !bus.interface())
        return;
    // Asking only a registered service avoids starting a portal on demand.
    available_ = bus.interface()->isServiceRegistered(service).value();
    // The change signal is subscribed to only when the service was registered.
    if (available_)
        bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

std::optional<QVariant> DesktopSettings::read(const QString& nameSpace, const QString& key) const
{
    if (!available_)
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << nameSpace << key;
    // A timeout or an error returns a message that is not a reply, which gives nullopt.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().constFirst());
}

void DesktopSettings::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    // The value is unwrapped the same way as in read, so listeners receive values of the same
    // shape.
    emit changed(nameSpace, key, unwrap(value.variant()));
}
