#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// The layers from the bottom up: a file may include its own folder and the
// folders of the layers below it. Pure maths shares nothing above it; the
// platform layer builds on core alone; the document's values and rules never
// depend on image code; the collage engine draws with the imaging layer. The
// screens sit above the whole engine: `ui` holds what they all share (style,
// controls, dialogs, the window's view state); the screens themselves never
// include one another; `workspace` assembles them into the window, and no
// screen reaches up into it. A sub-folder belongs to its parent's layer
// unless it is listed itself (`collage/studio` holds the collage screens
// inside the engine's folder). The imaging layer is a house of its own: its
// small shared types at the bottom, colour and drawing above them, then the
// decoders' shared work and EXIF reading, one room per file format (none of
// which includes another), the decoder over them all, and the pipeline on
// top.
const QList<QStringList> layers{
    {QStringLiteral("core")},
    {QStringLiteral("platform")},
    {QStringLiteral("document")},
    {QStringLiteral("imaging/base")},
    {QStringLiteral("imaging/colour"), QStringLiteral("imaging/analysis")},
    {QStringLiteral("imaging/render")},
    {QStringLiteral("imaging/decode/common"), QStringLiteral("imaging/decode/exif")},
    {QStringLiteral("imaging/decode/jpeg"), QStringLiteral("imaging/decode/png"), QStringLiteral("imaging/decode/tiff"),
     QStringLiteral("imaging/decode/heif"), QStringLiteral("imaging/decode/webp"), QStringLiteral("imaging/decode/qt")},
    {QStringLiteral("imaging/decode")},
    {QStringLiteral("imaging/metadata"), QStringLiteral("imaging/encode")},
    {QStringLiteral("imaging/pipeline")},
    {QStringLiteral("collage")},
    {QStringLiteral("ui")},
    {QStringLiteral("canvas"), QStringLiteral("panels"), QStringLiteral("signature"), QStringLiteral("export"),
     QStringLiteral("collage/studio")},
    {QStringLiteral("workspace")},
};

QStringList layerFolders()
{
    QStringList folders;
    for (const QStringList& layer : layers)
        folders += layer;
    return folders;
}

QString sourceRoot()
{
    return QDir(QStringLiteral(TAVELO_SOURCE_DIR)).absolutePath();
}

struct Place {
    int layer = -1;  // -1 outside every listed folder
    QString folder;  // the listed folder holding the path
};

// Where a path relative to src/ ("imaging/decode/jpeg/JpegReader.h") sits: the
// deepest listed folder holding it.
Place placeOf(const QString& path)
{
    Place place;
    for (int layer = 0; layer < layers.size(); ++layer) {
        for (const QString& folder : layers[layer]) {
            if (path.startsWith(folder + QLatin1Char('/')) && folder.size() > place.folder.size())
                place = {layer, folder};
        }
    }
    return place;
}

// Whether a file in `from` may include one in `to`: its own folder, or a
// folder of a lower layer.
bool mayInclude(const Place& from, const Place& to)
{
    return to.layer >= 0 && (to.folder == from.folder || to.layer < from.layer);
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
    ASSERT_FALSE(sourceFolders().isEmpty()) << sourceRoot().toStdString();
    // Every folder holding sources, at any depth, falls in a listed folder.
    const QDir root(sourceRoot());
    for (QDirIterator files(root.absolutePath(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                            QDirIterator::Subdirectories);
         files.hasNext();) {
        const QString file = root.relativeFilePath(files.next());
        if (file.contains(QLatin1Char('/'))) {
            EXPECT_GE(placeOf(file).layer, 0) << "src/" << file.toStdString() << " has no layer";
        }
    }
    for (const QString& folder : layerFolders())
        EXPECT_TRUE(root.exists(folder)) << "src/" << folder.toStdString() << " is gone";
}

// The README's "Code" section names every folder of the sources, sub-folders
// included, so a new folder cannot go unexplained.
TEST(Layering, TheReadmeNamesEveryFolder)
{
    const QString readme = QString::fromUtf8(fileBytes(QDir(sourceRoot()).filePath(QStringLiteral("../README.md"))));
    const qsizetype start = readme.indexOf(QStringLiteral("\n## Code\n"));
    ASSERT_GE(start, 0) << "README.md has no Code section";
    const QString code = readme.mid(start, readme.indexOf(QStringLiteral("\n## "), start + 1) - start);
    const QDir root(sourceRoot());
    for (QDirIterator folders(root.absolutePath(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         folders.hasNext();) {
        const QString folder = QStringLiteral("`src/") + root.relativeFilePath(folders.next()) + u'`';
        EXPECT_TRUE(code.contains(folder)) << folder.toStdString() << " is missing from the README";
    }
}

TEST(Layering, IncludesNeverReachUpwardNorAcrossScreens)
{
    const QList<Include> includes = includesOf(sourceFolders());
    ASSERT_FALSE(includes.isEmpty());
    QSet<QString> foldersSeen;
    for (const Include& include : includes) {
        const Place from = placeOf(include.file);
        if (from.layer < 0 || !include.project)
            continue;
        foldersSeen.insert(from.folder);
        EXPECT_TRUE(mayInclude(from, placeOf(include.path)))
            << include.file.toStdString() << " includes " << include.path.toStdString();
    }
    // Every listed folder's own sources were read.
    for (const QString& folder : layerFolders())
        EXPECT_TRUE(foldersSeen.contains(folder)) << "no includes read under src/" << folder.toStdString();
}

} // namespace
