#include "support/FakeOpener.h"

#include "support/EditorFixtures.h"

#include <QFile>

FakeOpener::FakeOpener(const char* program, const QByteArray& body)
    : path_("PATH", QFile::encodeName(bin_.path()))
{
    if (!program)
        return;
    QFile script(bin_.filePath(QString::fromLatin1(program)));
    if (!script.open(QIODevice::WriteOnly))
        return;
    // Written aside and moved into place, so the test never reads it half written.
    const QByteArray target = QFile::encodeName(asked());
    script.write("#!/bin/sh\necho \"$@\" > '" + target + ".part' && /bin/mv '" + target + ".part' '" + target + "'\n"
                 + body + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray FakeOpener::arguments() const
{
    if (!waitUntil([&] { return QFile::exists(asked()); }))
        return {};
    QFile arguments(asked());
    return arguments.open(QIODevice::ReadOnly) ? arguments.readAll().trimmed() : QByteArray();
}

QString FakeOpener::asked() const
{
    return bin_.filePath(QStringLiteral("asked"));
}
