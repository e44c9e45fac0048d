#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QHash>

namespace {

const char* const modeVariable = "TAVELO_TEST_CHILD";

QHash<QString, ChildMain>& modes()
{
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
    return run ? run() : 127;
}

void startChild(QProcess& process, const QString& name, const QProcessEnvironment& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(environment);
    env.insert(QString::fromLatin1(modeVariable), name);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {});
}
