#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// The project's own includes ("folder/File.h") of every source file under `folder`.
QMultiHash<QString, QString> includesUnder(const QString& folder)
{
    const QString sourceRoot = QDir(QStringLiteral(TAVELO_TEST_DATA "/../../src")).absolutePath();
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    QMultiHash<QString, QString> found;
    QDirIterator files(QDir(sourceRoot).filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();)
            found.insert(QDir(sourceRoot).relativeFilePath(path), match.next().captured(1));
    }
    EXPECT_FALSE(found.isEmpty()) << "no sources found under " << folder.toStdString();
    return found;
}

// Pure maths shares nothing above it; the document layer's values and rules
// never depend on image code (the one exception is the preview source,
// which hands its loads to the image pipeline).
TEST(Layering, CoreAndDocumentNeverReachUpward)
{
    const QMultiHash<QString, QString> core = includesUnder(QStringLiteral("core"));
    for (auto it = core.cbegin(); it != core.cend(); ++it)
        EXPECT_TRUE(it.value().startsWith(QStringLiteral("core/"))) << it.key().toStdString() << " includes "
                                                                    << it.value().toStdString();

    const QMultiHash<QString, QString> document = includesUnder(QStringLiteral("document"));
    for (auto it = document.cbegin(); it != document.cend(); ++it) {
        if (it.key() == QStringLiteral("document/PreviewSource.cpp"))
            continue;
        EXPECT_FALSE(it.value().startsWith(QStringLiteral("imaging/"))) << it.key().toStdString() << " includes "
                                                                        << it.value().toStdString();
    }
}

} // namespace
