#include "platform/FileRevealer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");
// A file manager that has not answered by then is not coming.
constexpr int fileManagerTimeoutMs = 5000;
// An opener still running by then has opened something and waits for it.
constexpr int openerPatienceMs = 3000;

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

// The desktop's command that opens `folder` in its file manager.
std::optional<QStringList> openerCommand(const QString& folder)
{
    const QString url = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return QStringList{xdgOpen, url};
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty())
        return QStringList{gio, QStringLiteral("open"), url};
    return std::nullopt;
}

// Opens `folder`; `done` hears whether the opener succeeded. The opener
// belongs to the application, so closing the screen that asked never ends
// the file manager it started.
void openFolder(const QString& folder, const Answered& done)
{
    const std::optional<QStringList> command = openerCommand(folder);
    if (!command)
        return done(false);
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(command->first());
    process->setArguments(command->mid(1));
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto reported = std::make_shared<bool>(false);
    const auto report = [done, reported](bool answered) {
        if (!std::exchange(*reported, true))
            done(answered);
    };
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        report(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        report(false);
        process->deleteLater();
    });
    QTimer::singleShot(openerPatienceMs, process, [report] { report(true); });
    process->start();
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
    const QPointer<QObject> asker(context);
    const auto tell = [asker, unanswered](bool opened) {
        if (!opened && asker && unanswered)
            unanswered();
    };
    askFileManager(files, context, [folder, tell](bool shown) {
        if (!shown)
            openFolder(folder, tell);
    });
}

void setHandlerForTesting(std::function<bool(const QString&, const QStringList&)> handler)
{
    testHandler() = std::move(handler);
}

} // namespace FileRevealer
