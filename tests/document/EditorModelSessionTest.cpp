#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "document/SessionWriter.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace std::chrono_literals;

QString uuidFile(const QString& extension = QStringLiteral(".jpg"))
{
    return DocumentJson::uuidString(QUuid::createUuid()) + extension;
}

// A real library folder, a session written into it, and models loading it.
class EditorModelSession : public ::testing::Test {
protected:
    ScopedLibrary library;
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();

    std::unique_ptr<EditorModel> open(std::chrono::milliseconds saveDelay = 10ms)
    {
        return std::make_unique<EditorModel>(true, testOptions(previews, saveDelay));
    }

    // A photo whose image file exists in the library.
    PhotoItem storedPhoto(const QString& name)
    {
        PhotoItem photo = makePhoto(name);
        touch(photo.file);
        return photo;
    }

    void touch(const QString& name) { library.write(name, "image bytes"); }

    bool exists(const QString& name) const { return QFileInfo::exists(library.filePath(name)); }

    void store(const Session& session) { writeSessionBytes(*DocumentJson::encodeSession(session)); }
    void writeSessionBytes(const QByteArray& bytes) { library.write(QStringLiteral("session.json"), bytes); }

    QByteArray sessionBytes() const
    {
        QFile file(library.filePath(QStringLiteral("session.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The session on disk; a test fails (and gets an empty session) when there is none.
    Session storedSession() const
    {
        const std::optional<Session> session = DocumentJson::decodeSession(sessionBytes());
        EXPECT_TRUE(session.has_value()) << "no readable session.json";
        return session.value_or(Session{});
    }

    int writes() const { return SessionWriter::shared().writeCount(); }

    // Writes the pending save now and handles its outcome (clean-up or notice).
    static void waitForSave(EditorModel& model) { model.flushPendingSave(); }

    // Sets the current photo's scale through an edit.
    static void setScale(EditorModel& model, double scale)
    {
        FrameSettings settings = model.current()->settings;
        settings.scale = scale;
        model.update(settings);
    }
};

QStringList names(const QList<PhotoItem>& photos)
{
    QStringList result;
    for (const PhotoItem& p : photos)
        result.append(p.name);
    return result;
}

QStringList layerIds(const FrameSettings& settings)
{
    QStringList ids;
    for (const TextLayer& layer : settings.layers)
        ids.append(layer.id);
    return ids;
}

// ---- loading and repair ------------------------------------------------------------

TEST_F(EditorModelSession, LoadDropsPhotosWhoseFilesAreMissingAndRestoresTheSelection)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const PhotoItem b = makePhoto(QStringLiteral("B")); // its file is gone
    const PhotoItem c = storedPhoto(QStringLiteral("C"));
    FrameSettings last;
    last.scale = 0.61;

    struct Case {
        std::optional<QUuid> selected;
        std::optional<FrameSettings> lastStyle;
        QUuid expectedSelection;
        std::optional<FrameSettings> expectedLastStyle;
    };
    const Case cases[] = {
        {b.id, last, a.id, last},           // the selected photo was dropped
        {b.id, std::nullopt, a.id, std::nullopt},
        {c.id, std::nullopt, c.id, c.settings}, // no stored last style: the selected photo's
        {std::nullopt, std::nullopt, a.id, std::nullopt},
    };
    for (const Case& test : cases) {
        store(Session{{a, b, c}, test.selected, {}, test.lastStyle});
        const auto model = open();
        EXPECT_EQ(names(model->photos()), (QStringList{"A", "C"}));
        EXPECT_EQ(model->selected(), test.expectedSelection);
        EXPECT_EQ(model->lastStyle().has_value(), test.expectedLastStyle.has_value());
        if (test.expectedLastStyle && model->lastStyle()) {
            EXPECT_TRUE(*model->lastStyle() == *test.expectedLastStyle);
        }
        EXPECT_EQ(model->message(), std::nullopt);
        ASSERT_GE(previews->count(), 1u);
        EXPECT_EQ(previews->request(previews->count() - 1).item.id, test.expectedSelection);
    }
}

TEST_F(EditorModelSession, LoadWithoutPhotosHasNoSelection)
{
    store(Session{{makePhoto(QStringLiteral("gone"))}, std::nullopt, {}, std::nullopt});
    const auto model = open();
    EXPECT_TRUE(model->photos().isEmpty());
    EXPECT_EQ(model->selected(), std::nullopt);
    EXPECT_EQ(previews->count(), 0u);
}

TEST_F(EditorModelSession, LoadAppendsMissingDefaultLayersEverywhere)
{
    PhotoItem photo = storedPhoto(QStringLiteral("A"));
    FrameSettings partial;
    partial.layers = {FrameSettings::defaultLayers()[LayerIndex::caption],
                      FrameSettings::defaultLayers()[LayerIndex::brand]};
    photo.settings = partial;
    store(Session{{photo}, photo.id, {SavedPreset{QUuid::createUuid(), QStringLiteral("p"), partial, 1.0}}, partial});

    const auto model = open();
    const QStringList expected{"caption", "brand", "model", "exif", "watermark", "title", "date"};
    EXPECT_EQ(layerIds(model->photos().first().settings), expected);
    EXPECT_EQ(layerIds(model->presets().first().settings), expected);
    EXPECT_EQ(layerIds(*model->lastStyle()), expected);
}

TEST_F(EditorModelSession, FileNamesReachingOutsideTheLibraryCountAsMissing)
{
    // Real files outside the library and in a sub-folder, so only the name rule can drop them.
    QTemporaryDir outside;
    QFile(outside.filePath(QStringLiteral("x.jpg"))).open(QIODevice::WriteOnly);
    const QString escaping = QDir(library.path()).relativeFilePath(outside.filePath(QStringLiteral("x.jpg")));
    ASSERT_TRUE(escaping.startsWith(QStringLiteral("../")));
    QDir(library.path()).mkdir(QStringLiteral("sub"));
    touch(QStringLiteral("sub/y.jpg"));

    PhotoItem escaped = makePhoto(QStringLiteral("escaped"));
    escaped.file = escaping;
    PhotoItem nested = makePhoto(QStringLiteral("nested"));
    nested.file = QStringLiteral("sub/y.jpg");
    PhotoItem absolute = makePhoto(QStringLiteral("absolute"));
    absolute.file = outside.filePath(QStringLiteral("x.jpg"));

    const QString goodBackground = uuidFile();
    FrameSettings hostile;
    hostile.background = Backdrop::image;
    hostile.backgroundFile = escaping;
    hostile.handwritingFile = QStringLiteral("../h.png");
    hostile.layers[LayerIndex::watermark].imageFile = QStringLiteral("/etc/passwd");
    PhotoItem kept = storedPhoto(QStringLiteral("kept"));
    kept.settings = hostile;
    FrameSettings fine;
    fine.backgroundFile = goodBackground;
    PhotoItem plain = storedPhoto(QStringLiteral("plain"));
    plain.settings = fine;

    store(Session{{escaped, nested, absolute, kept, plain}, std::nullopt,
                  {SavedPreset{QUuid::createUuid(), QStringLiteral("p"), hostile, std::nullopt}}, hostile});
    const auto model = open();
    EXPECT_EQ(names(model->photos()), (QStringList{"kept", "plain"}));
    for (const FrameSettings& s : {model->photos()[0].settings, model->presets()[0].settings, *model->lastStyle()}) {
        EXPECT_EQ(s.backgroundFile, std::nullopt);
        EXPECT_EQ(s.handwritingFile, std::nullopt);
        EXPECT_EQ(s.layers[LayerIndex::watermark].imageFile, std::nullopt);
        EXPECT_EQ(s.background, Backdrop::image);
    }
    EXPECT_EQ(model->photos()[1].settings.backgroundFile, goodBackground);
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("x.jpg"))));
}

TEST_F(EditorModelSession, RepairedSessionIsWrittenBackAndLeftoverFilesAreDeleted)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const PhotoItem b = makePhoto(QStringLiteral("B"));
    const QString leftover = uuidFile();        // e.g. a photo copied in just before quitting
    const QString lastStyleOnly = uuidFile();   // named only by the last style
    const QString presetOnly = uuidFile(QStringLiteral(".png"));
    const QString collage = QStringLiteral("collage-") + uuidFile();
    for (const QString& name : {leftover, lastStyleOnly, presetOnly, collage, QStringLiteral("readme.txt")})
        touch(name);
    FrameSettings last;
    last.backgroundFile = lastStyleOnly;
    FrameSettings presetLook;
    presetLook.layers[LayerIndex::watermark].imageFile = presetOnly;
    store(Session{{a, b}, b.id, {SavedPreset{QUuid::createUuid(), QStringLiteral("p"), presetLook, std::nullopt}}, last});

    const auto model = open();
    waitForSave(*model);
    const Session written = storedSession();
    EXPECT_EQ(names(written.photos), QStringList{"A"});
    EXPECT_EQ(written.selected, a.id);

    EXPECT_FALSE(exists(leftover));
    for (const QString& name : {a.file, lastStyleOnly, presetOnly, collage, QStringLiteral("readme.txt")})
        EXPECT_TRUE(exists(name)) << name.toStdString();
}

TEST_F(EditorModelSession, MissingSessionStartsEmptyWithoutSavingOrDeleting)
{
    const QString stray = uuidFile();
    touch(stray);
    const int before = writes();
    const auto model = open();
    settle();
    EXPECT_TRUE(model->photos().isEmpty());
    EXPECT_EQ(model->message(), std::nullopt);
    model->flushPendingSave();
    EXPECT_EQ(writes(), before);
    EXPECT_FALSE(exists(QStringLiteral("session.json")));
    EXPECT_TRUE(exists(stray));
}

// ---- a session file that cannot be read ----------------------------------------------

QStringList brokenCopies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("session.broken-*.json")}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

TEST_F(EditorModelSession, UnreadableSessionIsKeptAsideAndNothingIsDeleted)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const QByteArray valid = *DocumentJson::encodeSession(Session{{a}, a.id, {}, std::nullopt});
    const QByteArray contents[] = {
        QByteArray("\x89PNG garbage \x00\x01", 16),
        valid.left(valid.size() / 2),                      // truncated
        QByteArray("{\"photos\": [{\"id\": 42}], \"presets\": []}"), // JSON, but not a session
    };
    for (const QByteArray& content : contents) {
        for (const QString& old : brokenCopies(library.path()))
            QFile::remove(library.filePath(old));
        writeSessionBytes(content);
        const ScopedLanguage english(QStringLiteral("en"));
        const auto model = open();

        EXPECT_TRUE(model->photos().isEmpty());
        const QStringList kept = brokenCopies(library.path());
        ASSERT_EQ(kept.size(), 1);
        QFile copy(library.filePath(kept.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), content);
        ASSERT_TRUE(model->message().has_value());
        EXPECT_EQ(*model->message(), QStringLiteral("Could not open your last session. It was kept as “%1” in the library folder.")
                                         .arg(kept.first()));

        // Work in this run is saved to a fresh file, and no file is deleted:
        // the broken session may be the only thing that names them.
        const PhotoItem dropped = storedPhoto(QStringLiteral("new"));
        model->append({dropped});
        model->removePhotos({dropped.id});
        model->append({storedPhoto(QStringLiteral("newer"))});
        waitForSave(*model);
        EXPECT_EQ(names(storedSession().photos), QStringList{"newer"});
        EXPECT_TRUE(exists(dropped.file));
        EXPECT_TRUE(exists(a.file));
    }
}

TEST_F(EditorModelSession, UnreadableSessionFileThatIsAFolderIsKeptToo)
{
    QDir(library.path()).mkdir(QStringLiteral("session.json"));
    touch(QStringLiteral("session.json/inside"));
    const auto model = open();
    const QStringList kept = brokenCopies(library.path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(library.filePath(kept.first() + QStringLiteral("/inside"))));
    model->append({storedPhoto(QStringLiteral("A"))});
    waitForSave(*model);
    EXPECT_EQ(names(storedSession().photos), QStringList{"A"});
}

TEST_F(EditorModelSession, BrokenSessionNoticeInEveryLanguage)
{
    const struct {
        const char* language;
        const char* start;
    } cases[] = {
        {"zh", "无法打开上次的编辑"},
        {"en", "Could not open your last session."},
        {"fr", "Impossible d’ouvrir votre dernière session."},
    };
    for (const auto& c : cases) {
        writeSessionBytes("not json");
        const ScopedLanguage language(QString::fromLatin1(c.language));
        const auto model = open();
        ASSERT_TRUE(model->message().has_value());
        EXPECT_TRUE(model->message()->startsWith(QString::fromUtf8(c.start))) << model->message()->toStdString();
    }
}

// ---- saving -----------------------------------------------------------------------------

TEST_F(EditorModelSession, BurstOfEditsIsWrittenOnceWithTheLastValueAfterTheRealDelay)
{
    const auto model = open(350ms);
    model->append({storedPhoto(QStringLiteral("A"))});
    waitForSave(*model);
    const int before = writes();

    QElapsedTimer sinceLast;
    for (const double scale : {0.3, 0.4, 0.5}) {
        setScale(*model, scale);
        sinceLast.start();
        QTest::qWait(40);
    }
    ASSERT_TRUE(waitUntil([&] { return writes() > before; }, 5000));
    EXPECT_GE(sinceLast.elapsed(), 300); // the delay counts from the last edit
    QTest::qWait(100);
    EXPECT_EQ(writes(), before + 1);
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.5);
}

TEST_F(EditorModelSession, ImmediateSaveReplacesAPendingDebouncedOne)
{
    const auto model = open(1h);
    model->append({storedPhoto(QStringLiteral("A"))});
    setScale(*model, 0.3);
    const int before = writes();
    model->scheduleSave(false);
    ASSERT_TRUE(waitUntil([&] { return writes() > before; }));
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.3);
    model->flushPendingSave(); // the debounced save was dropped, not just delayed
    settle();
    EXPECT_EQ(writes(), before + 1);
}

TEST_F(EditorModelSession, SavesAreNumberedSoTheWriterRefusesStaleOnes)
{
    const auto model = open(1h);
    model->append({storedPhoto(QStringLiteral("A"))});
    model->flushPendingSave();
    const int latest = SessionWriter::shared().latestRevision();
    setScale(*model, 0.7);
    model->flushPendingSave();
    EXPECT_GT(SessionWriter::shared().latestRevision(), latest);
    EXPECT_FALSE(SessionWriter::shared().saveNow(Session{}, latest));
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.7);
}

TEST_F(EditorModelSession, FailedSaveShowsTheNoticeAndDeletesNothing)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const PhotoItem b = storedPhoto(QStringLiteral("B"));
    store(Session{{a, b}, a.id, {}, std::nullopt});
    const ScopedLanguage english(QStringLiteral("en"));
    const auto model = open();
    waitForSave(*model);

    ASSERT_TRUE(QFile::remove(library.filePath(QStringLiteral("session.json"))));
    ASSERT_TRUE(QDir(library.path()).mkdir(QStringLiteral("session.json")));
    model->removePhotos({b.id});
    waitForSave(*model);
    EXPECT_EQ(model->message(), QStringLiteral("Could not save your edits. Check available device storage."));
    EXPECT_TRUE(exists(b.file));

    // Once the folder is writable again, the next save goes through and cleans up.
    model->setMessage(std::nullopt);
    ASSERT_TRUE(QDir(library.filePath(QStringLiteral("session.json"))).removeRecursively());
    setScale(*model, 0.2);
    waitForSave(*model);
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_FALSE(exists(b.file));
    EXPECT_TRUE(exists(a.file));
}

TEST_F(EditorModelSession, UndoAndRedoAreSavedLikeAnyEdit)
{
    const auto model = open(1h);
    model->append({storedPhoto(QStringLiteral("A"))});
    const double original = model->current()->settings.scale;
    model->checkpoint();
    setScale(*model, 0.9);
    waitForSave(*model);
    model->undo();
    waitForSave(*model);
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, original);
    model->redo();
    waitForSave(*model);
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.9);
}

// ---- clean-up ---------------------------------------------------------------------------

TEST_F(EditorModelSession, ReplacedFilesStayWhileHistoryOrASavedStyleNamesThem)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const PhotoItem b = storedPhoto(QStringLiteral("B"));
    store(Session{{a, b}, a.id, {}, std::nullopt});
    const auto model = open();
    const QString first = uuidFile(), second = uuidFile(), third = uuidFile();
    for (const QString& name : {first, second, third})
        touch(name);
    const auto setBackground = [&](const QString& file) {
        FrameSettings settings = model->current()->settings;
        settings.background = Backdrop::image;
        settings.backgroundFile = file;
        model->update(settings);
    };

    setBackground(first);
    model->checkpoint();
    setBackground(second); // the undo record still names `first`
    waitForSave(*model);
    EXPECT_TRUE(exists(first));

    ASSERT_TRUE(model->savePreset(QStringLiteral("look"))); // names `second`
    model->removePhotos({b.id});                           // empties the history
    setBackground(third);
    waitForSave(*model);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(second));
    EXPECT_FALSE(exists(b.file));

    model->deletePreset(model->presets().first().id);
    waitForSave(*model);
    EXPECT_FALSE(exists(second));
    EXPECT_TRUE(exists(third));
}

TEST_F(EditorModelSession, FilesNeverReferencedInThisRunWaitForTheNextRun)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    store(Session{{a}, a.id, {}, std::nullopt});
    const QString cancelledImport = uuidFile();
    {
        const auto model = open();
        touch(cancelledImport); // copied in, but its import never finished
        setScale(*model, 0.4);
        waitForSave(*model);
        EXPECT_TRUE(exists(cancelledImport));
    }
    const auto next = open();
    waitForSave(*next);
    EXPECT_FALSE(exists(cancelledImport));
    EXPECT_TRUE(exists(a.file));
}

// ---- quitting ---------------------------------------------------------------------------

TEST_F(EditorModelSession, PendingSaveIsWrittenOnFlushAndWhenTheModelGoes)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    store(Session{{a}, a.id, {}, std::nullopt});
    {
        const auto model = open(1h);
        setScale(*model, 0.25);
        model->flushPendingSave();
        EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.25);
        setScale(*model, 0.35);
    }
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.35);
}

} // namespace
