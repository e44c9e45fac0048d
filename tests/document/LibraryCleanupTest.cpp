#include "document/DocumentJson.h"
#include "document/FrameSettings.h"
#include "document/LibraryCleanup.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace {

QString uuidName(const QString& prefix = {}, const QString& extension = QStringLiteral(".jpg"))
{
    return prefix + DocumentJson::uuidString(QUuid::createUuid()) + extension;
}

TEST(LibraryCleanup, LibraryNames)
{
    const QString id = DocumentJson::uuidString(QUuid::createUuid());
    struct Case {
        QString name;
        bool expected;
    };
    const Case cases[] = {
        {id + ".jpg", true},
        {id.toLower() + ".heic", true},
        {id, true},
        {"handwriting-" + id + ".png", true},
        {"handwriting-handwriting-" + id + ".png", false},
        {"collage-" + id + ".jpg", true},
        {"collage-handwriting-" + id + ".jpg", false},
        {"collage-collage-" + id + ".jpg", false},
        {id + ".tar.gz", false},
        {id + "\n.jpg", false},
        {"../" + id + ".jpg", false},
        {"sub/" + id + ".jpg", false},
        {"session.json", false},
        {"notes.txt", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryCleanup::isLibraryName(c.name), c.expected) << c.name.toStdString();
}

// A folder holding every kind of entry the clean-up must tell apart.
class LibraryCleanupFolder : public ::testing::Test {
protected:
    QTemporaryDir folder;
    const QString photo = uuidName();
    const QString signature = uuidName(QStringLiteral("handwriting-"), QStringLiteral(".png"));
    const QString link = uuidName();
    const QString directory = uuidName();
    const QString collage = uuidName(QStringLiteral("collage-"));

    void SetUp() override
    {
        for (const QString& name : {photo, signature, collage, QStringLiteral("notes.txt"), QStringLiteral("session.json")})
            touch(name);
        ASSERT_TRUE(QFile::link(folder.filePath(photo), folder.filePath(link)));
        ASSERT_TRUE(QDir(folder.path()).mkdir(directory));
    }

    void touch(const QString& name)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    bool exists(const QString& name) const
    {
        return QFileInfo(folder.filePath(name)).exists() || QFileInfo(folder.filePath(name)).isSymLink();
    }
};

TEST_F(LibraryCleanupFolder, CandidatesAreRegularFilesWithLibraryNames)
{
    EXPECT_EQ(LibraryCleanup::candidates(folder.path()), (QSet<QString>{photo, signature, collage}));
    EXPECT_TRUE(LibraryCleanup::candidates(folder.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST_F(LibraryCleanupFolder, RemovesOnlyUnretainedCandidatesCheckedAgainAtDeletion)
{
    const QString gone = uuidName();
    // Every entry is offered, as a stale candidate set might: only real
    // library files that nothing retains may go.
    const QSet<QString> offered{photo, signature, link, directory, collage, QStringLiteral("notes.txt"),
                                QStringLiteral("session.json"), gone, QStringLiteral("../") + photo};
    const QSet<QString> removed = LibraryCleanup::removeUnused(offered, {signature}, folder.path());
    EXPECT_EQ(removed, (QSet<QString>{photo, collage}));
    EXPECT_FALSE(exists(photo));
    EXPECT_FALSE(exists(collage));
    for (const QString& kept : {signature, link, directory, QStringLiteral("notes.txt"), QStringLiteral("session.json")})
        EXPECT_TRUE(exists(kept)) << kept.toStdString();
}

// A session set aside as unreadable may be the only record of some photos:
// whatever it names stays, however damaged the file, while files it does
// not name are cleaned up as usual. Only its regular files are read.
TEST_F(LibraryCleanupFolder, FilesNamedByASetAsideSessionAreNeverCandidates)
{
    const QString named = uuidName(), namedInLowerCase = uuidName(QString(), QStringLiteral(".png"));
    const QString namedCollage = uuidName(QStringLiteral("collage-"));
    const QString behindLink = uuidName(); // named only by a session kept elsewhere through a link
    for (const QString& name : {named, namedInLowerCase, namedCollage, behindLink})
        touch(name);
    {
        // Truncated mid-way, as a crash leaves a file.
        QFile broken(folder.filePath(QStringLiteral("session.broken-20240501-101500.json")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(("{\"photos\":[{\"file\":\"" + named + "\"},{\"file\":\"" + namedInLowerCase.toLower()
                      + "\"},{\"file\":\"" + namedCollage + "\"},{\"fi")
                         .toUtf8());
    }
    QTemporaryDir outside;
    QFile elsewhere(outside.filePath(QStringLiteral("session.json")));
    ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
    elsewhere.write(behindLink.toUtf8());
    elsewhere.close();
    ASSERT_TRUE(QFile::link(elsewhere.fileName(), folder.filePath(QStringLiteral("session.broken-1-2.json"))));

    const QSet<QString> found = LibraryCleanup::candidates(folder.path());
    EXPECT_EQ(found, (QSet<QString>{photo, signature, collage}));

    const QSet<QString> everything{photo, named, namedInLowerCase, namedCollage, behindLink};
    EXPECT_EQ(LibraryCleanup::removeUnused(everything, {}, folder.path()), (QSet<QString>{photo}));
    for (const QString& kept : {named, namedInLowerCase, namedCollage, behindLink})
        EXPECT_TRUE(exists(kept)) << kept.toStdString();
}

// A set-aside session that cannot be read names files no one can tell: while
// it is there, nothing is deleted, and reading it never waits. One larger
// than any session is not read either (it was set aside for its size).
TEST_F(LibraryCleanupFolder, ASetAsideSessionThatCannotBeReadKeepsEverything)
{
    const QString dangling = QStringLiteral("session.broken-1-2.json");
    const QString fifo = QStringLiteral("session.broken-3.json");
    const QString huge = QStringLiteral("session.broken-4.json");
    const std::function<void()> makeUnreadable[] = {
        [&] { ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone.json")), folder.filePath(dangling))); },
        [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(fifo)).constData(), 0600), 0); },
        [&] {
            QFile file(folder.filePath(huge));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(DocumentJson::maxSessionBytes + 1)); // sparse: costs no disk
        },
    };
    for (const auto& make : makeUnreadable) {
        make();
        EXPECT_TRUE(LibraryCleanup::candidates(folder.path()).isEmpty());
        EXPECT_TRUE(LibraryCleanup::removeUnused({photo, signature, collage}, {}, folder.path()).isEmpty());
        for (const QString& kept : {photo, signature, collage})
            EXPECT_TRUE(exists(kept)) << kept.toStdString();
        for (const QString& name : {dangling, fifo, huge})
            QFile::remove(folder.filePath(name));
    }
    EXPECT_EQ(LibraryCleanup::candidates(folder.path()), (QSet<QString>{photo, signature, collage}));
}

TEST(LibraryCleanup, OnlyASignatureImageHasAStrokesFileBesideIt)
{
    const QString id = DocumentJson::uuidString(QUuid::createUuid());
    struct Case {
        QString image;
        std::optional<QString> strokes;
    };
    const Case cases[] = {
        {"handwriting-" + id + ".png", "handwriting-" + id + ".strokes"},
        {"handwriting-" + id + ".jpg", std::nullopt},
        {id + ".png", std::nullopt},
        {"handwriting-not-a-uuid.png", std::nullopt},
        {"../handwriting-" + id + ".png", std::nullopt},
        {"/tmp/handwriting-" + id + ".png", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> strokes = FrameSettings::handwritingStrokesFile(c.image);
        EXPECT_EQ(strokes, c.strokes) << c.image.toStdString();
        if (strokes) {
            EXPECT_TRUE(LibraryCleanup::isLibraryName(*strokes)) << strokes->toStdString();
        }
    }
}

TEST_F(LibraryCleanupFolder, SignatureStrokesLiveAndGoWithTheImage)
{
    FrameSettings settings;
    settings.handwritingFile = signature;
    const QString strokes = *FrameSettings::handwritingStrokesFile(signature);
    touch(strokes);

    // While anything refers to the image, its strokes stay too (the photo
    // and the collage, which nothing names, go).
    EXPECT_EQ(LibraryCleanup::removeUnused(LibraryCleanup::candidates(folder.path()), settings.referencedFiles(),
                                           folder.path()),
              (QSet<QString>{photo, collage}));
    EXPECT_TRUE(exists(signature));
    EXPECT_TRUE(exists(strokes));

    // Once nothing does, both go.
    const QSet<QString> removed =
        LibraryCleanup::removeUnused(LibraryCleanup::candidates(folder.path()), {}, folder.path());
    EXPECT_EQ(removed, (QSet<QString>{signature, strokes}));
    EXPECT_FALSE(exists(strokes));
}

} // namespace
