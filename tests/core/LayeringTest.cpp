#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// The engine's layers from the bottom up: each may include its own layer and
// those below it. Pure maths shares nothing above it; the platform layer
// builds on core alone; the document's values and rules never depend on image
// code; the collage engine draws with the imaging layer.
const QStringList engineLayers{QStringLiteral("core"), QStringLiteral("platform"), QStringLiteral("document"),
                               QStringLiteral("imaging"), QStringLiteral("collage")};

// Folders of screens (widgets). They sit above the whole engine, and the
// engine never includes them. `collage/studio` holds the collage screens
// inside the engine's folder.
const QStringList screenFolders{QStringLiteral("ui"),        QStringLiteral("workspace"), QStringLiteral("canvas"),
                                QStringLiteral("panels"),    QStringLiteral("export"),    QStringLiteral("signature"),
                                QStringLiteral("collage/studio")};

constexpr int screenLayer = 1000;

QString sourceRoot()
{
    return QDir(QStringLiteral(TAVELO_SOURCE_DIR)).absolutePath();
}

// The layer of a path relative to src/ ("imaging/decode/JpegReader.h"):
// a sub-folder belongs to its parent's layer unless it is a screen folder.
// -1 for a path outside every known folder.
int layerOf(const QString& path)
{
    for (const QString& folder : screenFolders) {
        if (path.startsWith(folder + QLatin1Char('/')))
            return screenLayer;
    }
    return engineLayers.indexOf(path.section(QLatin1Char('/'), 0, 0));
}

struct Include {
    QString file;  // the including file, relative to src/
    QString path;  // what it includes
    bool project;  // names a file under src/
};

// Every #include of every source file under src/, in both forms: "a/B.h"
// and <a/B.h> reach the same file, since src/ is an include folder. An
// include is the project's when its first folder is one of src/.
QList<Include> includesOf(const QStringList& sourceFolders)
{
    const QDir root(sourceRoot());
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"),
                                     QRegularExpression::MultilineOption);
    QList<Include> found;
    QDirIterator files(root.absolutePath(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString included = match.captured(2);
            const bool project = sourceFolders.contains(included.section(QLatin1Char('/'), 0, 0));
            // A quoted include is always meant as the project's own.
            found.append({root.relativeFilePath(path), included, project || match.captured(1) == u"\""});
        }
    }
    return found;
}

QStringList sourceFolders()
{
    return QDir(sourceRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(Layering, EveryFolderOfTheSourcesHasALayer)
{
    const QStringList folders = sourceFolders();
    ASSERT_FALSE(folders.isEmpty()) << sourceRoot().toStdString();
    for (const QString& folder : folders)
        EXPECT_TRUE(engineLayers.contains(folder) || screenFolders.contains(folder))
            << "src/" << folder.toStdString() << " is neither an engine layer nor a screen folder";
    for (const QString& layer : engineLayers + screenFolders)
        EXPECT_TRUE(QDir(sourceRoot()).exists(layer)) << "src/" << layer.toStdString() << " is gone";
}

TEST(Layering, LowerLayersNeverReachUpward)
{
    const QList<Include> includes = includesOf(sourceFolders());
    ASSERT_FALSE(includes.isEmpty());
    QSet<int> layersSeen;
    for (const Include& include : includes) {
        const int from = layerOf(include.file);
        if (from < 0 || from == screenLayer || !include.project)
            continue;
        layersSeen.insert(from);
        const int to = layerOf(include.path);
        EXPECT_TRUE(to >= 0 && to <= from) << include.file.toStdString() << " includes "
                                           << include.path.toStdString();
    }
    // Every layer's own sources were read.
    for (int layer = 0; layer < engineLayers.size(); ++layer)
        EXPECT_TRUE(layersSeen.contains(layer)) << "no includes read under src/" << engineLayers[layer].toStdString();
}

} // namespace
