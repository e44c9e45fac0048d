#include "platform/FileRevealer.h"

#include "platform/DesktopOpener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QUrl>
#include <QUuid>

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");
// A file manager that has not answered by then is not coming.
constexpr int fileManagerTimeoutMs = 5000;

using Answered = std::function<void(bool answered)>;

std::function<bool(const QString&, const QStringList&)>& testHandler()
{
    static std::function<bool(const QString&, const QStringList&)> handler;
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

// Asks the file manager to show `files`; `done` hears whether it did.
void askFileManager(const QStringList& files, QObject* context, const Answered& done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (files.isEmpty() || !fileManagerAvailable(bus))
        return done(false);
    QStringList uris;
    for (const QString& file : files)
        uris << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    // The startup id lets the file manager's window take the focus.
    call << uris << QStringLiteral("tavelo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Asynchronous: a slow file manager never holds up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, fileManagerTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [done](QDBusPendingCallWatcher* reply) {
        reply->deleteLater();
        done(!reply->isError());
    });
}

} // namespace

namespace FileRevealer {

void reveal(const QString& folder, const QStringList& files, QObject* context, std::function<void()> unanswered)
{
    if (testHandler()) {
        if (!testHandler()(folder, files) && unanswered)
            unanswered();
        return;
    }
    // The file manager's answer comes only while `context` lives.
    askFileManager(files, context, [folder, context, unanswered](bool shown) {
        if (!shown)
            DesktopOpener::open(QUrl::fromLocalFile(folder), context, unanswered);
    });
}

void setHandlerForTesting(std::function<bool(const QString&, const QStringList&)> handler)
{
    testHandler() = std::move(handler);
}

} // namespace FileRevealer
