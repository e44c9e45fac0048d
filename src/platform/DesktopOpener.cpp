#include "platform/DesktopOpener.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace {

std::function<bool(const QUrl&)>& testHandler()
{
    static std::function<bool(const QUrl&)> handler;
    return handler;
}

// The desktop's command that opens `address`.
std::optional<QStringList> openerCommand(const QUrl& address)
{
    const QString encoded = address.toString(QUrl::FullyEncoded);
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return QStringList{xdgOpen, encoded};
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty())
        return QStringList{gio, QStringLiteral("open"), encoded};
    return std::nullopt;
}

// Queued, so the asker always hears after its own call returned, and never
// once `context` is gone.
void tell(QObject* context, const std::function<void()>& failed)
{
    if (failed)
        QMetaObject::invokeMethod(context, failed, Qt::QueuedConnection);
}

} // namespace

namespace DesktopOpener {

void open(const QUrl& address, QObject* context, std::function<void()> failed)
{
    if (testHandler()) {
        if (!testHandler()(address))
            tell(context, failed);
        return;
    }
    const std::optional<QStringList> command = openerCommand(address);
    if (!command)
        return tell(context, failed);
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(command->first());
    process->setArguments(command->mid(1));
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both signals reach the asker through `context`: a screen closed
    // meanwhile drops them with its connections. The process goes either way.
    QObject::connect(process, &QProcess::finished, context, [failed](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && failed)
            failed();
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [failed](QProcess::ProcessError error) {
        // Other errors (a crash) end in finished() too.
        if (error == QProcess::FailedToStart && failed)
            failed();
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
}

void setHandlerForTesting(std::function<bool(const QUrl&)> handler)
{
    testHandler() = std::move(handler);
}

} // namespace DesktopOpener
