#include "platform/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>
#include <QUuid>

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");

std::function<void(const QString&, const QStringList&)>& testHandler()
{
    static std::function<void(const QString&, const QStringList&)> handler;
    return handler;
}

bool fileManagerAvailable(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A D-Bus activatable file manager need not run yet.
    return bus.interface()->isServiceRegistered(service).value()
           || bus.interface()->activatableServiceNames().value().contains(service);
}

bool showItems(const QStringList& files)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (files.isEmpty() || !fileManagerAvailable(bus))
        return false;
    QStringList uris;
    for (const QString& file : files)
        uris << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    // The startup id lets the file manager's window take the focus.
    call << uris << QStringLiteral("tavelo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Asynchronous: a slow file manager never holds up the window.
    return bus.send(call);
}

} // namespace

namespace FileRevealer {

void reveal(const QString& folder, const QStringList& files)
{
    if (testHandler()) {
        testHandler()(folder, files);
        return;
    }
    if (!showItems(files))
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void setHandlerForTesting(std::function<void(const QString&, const QStringList&)> handler)
{
    testHandler() = std::move(handler);
}

} // namespace FileRevealer
