#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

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

// Pure maths shares nothing above it; the platform layer builds on core
// alone; the document layer's values and rules never depend on image code.
TEST(Layering, LowerLayersNeverReachUpward)
{
    const struct {
        const char* folder;
        QStringList allowed;
    } layers[] = {
        {"core", {QStringLiteral("core/")}},
        {"platform", {QStringLiteral("core/"), QStringLiteral("platform/")}},
        {"document", {QStringLiteral("core/"), QStringLiteral("platform/"), QStringLiteral("document/")}},
    };
    for (const auto& layer : layers) {
        const QMultiHash<QString, QString> includes = includesUnder(QString::fromLatin1(layer.folder));
        for (auto it = includes.cbegin(); it != includes.cend(); ++it) {
            const bool allowed = std::any_of(layer.allowed.cbegin(), layer.allowed.cend(),
                                             [&](const QString& prefix) { return it.value().startsWith(prefix); });
            EXPECT_TRUE(allowed) << it.key().toStdString() << " includes " << it.value().toStdString();
        }
    }
}

} // namespace
