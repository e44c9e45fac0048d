/*
 * Runs test modes in a child copy of the test binary. Static registrations fill a name-to-function
 * table, and the parent starts the binary with an environment variable naming the mode. The
 * child's main looks that name up and runs it instead of the tests. The child reports back by
 * writing lines to stdout, which the parent reads.
 */
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>

namespace {

const char* const modeVariable = "TAVELO_TEST_CHILD";

QHash<QString, ChildMain>& modes()
{
    // A function-local static is built on first use, so registrations made by static objects in
    // other files find it ready whatever their initialisation order.
    static QHash<QString, ChildMain> registered;
    return registered;
}

} // namespace

ChildModeRegistration::ChildModeRegistration(const char* name, ChildMain run)
{
    modes().insert(QString::fromLatin1(name), run);
}

std::optional<int> runRequestedChildMode()
{
    const QString name = qEnvironmentVariable(modeVariable);
    if (name.isEmpty())
        return std::nullopt;
    const ChildMain run = modes().value(name);
    // An unknown mode name exits with 127 rather than running the tests.
    return run ? run() : 127;
}

void startChild(QProcess& process, const QString& name, const QProcessEnvironment& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(environment);
    env.insert(QString::fromLatin1(modeVariable), name);
    process.setProcessEnvironment(env);
    // stderr goes straight to the parent's, so child failures show in the test log, while stdout
    // stays a pipe for readChildUntil.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {});
}

void tellParent(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    // Flushing at once matters because stdout to a pipe is block-buffered, and the parent might
    // otherwise wait for a line still held in the buffer.
    std::fflush(stdout);
}

bool readChildUntil(QProcess& child, const QString& prefix, QStringList& seen)
{
    const auto found = [&] {
        while (child.canReadLine())
            seen << QString::fromUtf8(child.readLine()).trimmed();
        return std::any_of(seen.cbegin(), seen.cend(), [&](const QString& line) { return line.startsWith(prefix); });
    };
    // The whole wait is 90000 ms, and each read waits at most one second, so a child that has
    // ended is noticed quickly.
    QDeadlineTimer deadline(90000);
    while (!found()) {
        // A child that ended has left all it wrote in the buffer by now.
        if (deadline.hasExpired() || (!child.waitForReadyRead(1000) && child.state() == QProcess::NotRunning))
            return found();
    }
    return true;
}
