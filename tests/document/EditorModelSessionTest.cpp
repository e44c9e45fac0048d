/*
 * Tests how EditorModel, opened over a real library folder, loads and repairs session.json, sets
 * aside a session it cannot read, saves edits through the shared SessionWriter and deletes library
 * files that nothing names. Each test writes image files and a session with the fixture helpers,
 * opens one or more models with open(), then checks the model, the decoded session.json and which
 * files still exist. A model reads session.json when it is built, so store() must come before
 * open(). waitForSave forces the pending save, so a save's clean-up is done before the checks that
 * follow it.
 */
#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "document/SessionWriter.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// Builds a file name from a fresh UUID in the DocumentJson form plus an extension. The clean-up
// tests show that names of this form are deleted when nothing names them, while names like
// readme.txt are left alone.
QString uuidFile(const QString& extension = QStringLiteral(".jpg"))
{
    return DocumentJson::uuidString(QUuid::createUuid()) + extension;
}

// A real library folder, a session written into it, and models loading it.
class EditorModelSession : public ::testing::Test {
protected:
    // The folder every helper reads and writes. The models opened here find session.json in it and
    // delete files from it.
    ScopedLibrary library;
    // Shared by every model a test opens, so its request count keeps growing across loop cases and
    // reopened models. Tests look at the latest request, not at a fixed index.
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();

    // Each call builds a new model that loads session.json at once. The 10ms default lets
    // debounced saves land quickly. Tests that must see only explicit or immediate writes pass 1h,
    // so the timer cannot fire while they run.
    std::unique_ptr<EditorModel> open(std::chrono::milliseconds saveDelay = 10ms)
    {
        return std::make_unique<EditorModel>(true, testOptions(previews, saveDelay));
    }

    // A photo whose image file exists in the library.
    PhotoItem storedPhoto(const QString& name)
    {
        // The placeholder bytes are not an image. They only make the file exist, so loading does
        // not drop the photo as missing.
        PhotoItem photo = makePhoto(name);
        touch(photo.file);
        return photo;
    }

    // Only existence matters to the load and clean-up checks, so the content is a fixed
    // placeholder.
    void touch(const QString& name) { library.write(name, "image bytes"); }

    bool exists(const QString& name) const { return QFileInfo::exists(library.filePath(name)); }

    // Encodes with the same DocumentJson the model uses, so the model reads exactly what a real
    // save would have written.
    void store(const Session& session) { writeSessionBytes(*DocumentJson::encodeSession(session)); }
    void writeSessionBytes(const QByteArray& bytes) { library.write(QStringLiteral("session.json"), bytes); }

    QByteArray sessionBytes() const
    {
        QFile file(library.filePath(QStringLiteral("session.json")));
        // A missing or unopenable session.json yields empty bytes, which then fail to decode in
        // storedSession.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The session on disk; a test fails (and gets an empty session) when there is none.
    Session storedSession() const
    {
        // Decoding empty or broken bytes gives no value. The EXPECT records the failure, and
        // value_or hands back an empty Session so the test can go on and report its other checks.
        const std::optional<Session> session = DocumentJson::decodeSession(sessionBytes());
        EXPECT_TRUE(session.has_value()) << "no readable session.json";
        return session.value_or(Session{});
    }

    // The counter belongs to the process-wide writer and is never reset between tests or models.
    // Tests take it just before the step under test and compare against that value.
    int writes() const { return SessionWriter::shared().writeCount(); }

    // Writes the pending save now and handles its outcome (clean-up or notice).
    static void waitForSave(EditorModel& model) { model.flushPendingSave(); }

    // Sets the current photo's scale through an edit.
    static void setScale(EditorModel& model, double scale)
    {
        // Copies the whole settings and hands them back through update, so the change takes the
        // same path as any edit and schedules the debounced save. It needs a selected photo,
        // because current() is dereferenced.
        FrameSettings settings = model.current()->settings;
        settings.scale = scale;
        model.update(settings);
    }
};

// Keeps the order of the list, so the comparisons also check photo order.
QStringList names(const QList<PhotoItem>& photos)
{
    QStringList result;
    for (const PhotoItem& p : photos)
        result.append(p.name);
    return result;
}

// Layer ids in stored order, so the comparisons check which layers exist and in what order.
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
    // Only B's file is missing, so A and C load. When a dropped B was selected, the selection
    // falls to the first photo left, A, and a stored last style stays as it was. When the selected
    // C survives and no last style is stored, the last style is taken from C's settings. No
    // selection at all also gives A.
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
        // Compares only when both sides hold a value, so a failed has_value check above cannot
        // lead to dereferencing an empty optional.
        if (test.expectedLastStyle && model->lastStyle()) {
            EXPECT_TRUE(*model->lastStyle() == *test.expectedLastStyle);
        }
        EXPECT_EQ(model->message(), std::nullopt);
        // The last preview request shows that loading also started the preview of the restored
        // selection.
        ASSERT_GE(previews->count(), 1u);
        EXPECT_EQ(previews->request(previews->count() - 1).item.id, test.expectedSelection);
    }
}

TEST_F(EditorModelSession, LoadWithoutPhotosHasNoSelection)
{
    // The session's only photo has no file, so loading drops it. With no photo left there is
    // nothing to select and no preview load starts.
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
    // Holds only two of the defaults. The expected list shows the missing five appended after
    // them, in default order, in photos, presets and the last style.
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

// A frame defines seven layers; a file listing thousands (one section each
// in the inspector) is cut back to them on load, everywhere settings live.
TEST_F(EditorModelSession, LoadKeepsOnlyTheLayersTheFrameDefines)
{
    FrameSettings crowded;
    crowded.layers.clear();
    // Cycles through the seven default layers 5000 times with k % 7, numbering each copy's text by
    // k. The first copy of the date layer is k = 6, so "layer 6" below shows that the first copy
    // of each layer is kept and the rest are dropped.
    for (int k = 0; k < 5000; ++k) {
        TextLayer layer = FrameSettings::defaultLayers()[k % 7];
        layer.text = QStringLiteral("layer %1").arg(k);
        crowded.layers.append(layer);
    }
    PhotoItem photo = storedPhoto(QStringLiteral("A"));
    photo.settings = crowded;
    store(Session{{photo}, photo.id, {SavedPreset{QUuid::createUuid(), QStringLiteral("p"), crowded, 1.0}}, crowded});

    const auto model = open();
    // The trimmed session is written back, so written.photos also shows the cut as it lands on
    // disk.
    waitForSave(*model);
    const Session written = storedSession();
    const QStringList defaults = layerIds(FrameSettings{});
    for (const FrameSettings& s : {model->photos().first().settings, model->presets().first().settings,
                                   *model->lastStyle(), written.photos.value(0).settings}) {
        EXPECT_EQ(layerIds(s), defaults);
        EXPECT_EQ(s.layers.value(LayerIndex::date).text, QStringLiteral("layer 6")); // the first of each
    }
}

// Ids name photos for removal, undo and selection: a file that repeats one
// must not make one command act on several photos, nor delete a file that
// another entry still shows.
TEST_F(EditorModelSession, RepeatedIdsAreRenewedAndSharedFilesStayWhileNamed)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    PhotoItem b = storedPhoto(QStringLiteral("B"));
    // B repeats A's id with its own file, and C repeats both A's id and A's file. The presets
    // repeat one id in the same way, because twin is a copy of look.
    b.id = a.id;
    PhotoItem c = makePhoto(QStringLiteral("C"));
    c.id = a.id;
    c.file = a.file; // the same file named twice
    const SavedPreset look{QUuid::createUuid(), QStringLiteral("look"), FrameSettings{}, std::nullopt};
    SavedPreset twin = look;
    twin.name = QStringLiteral("twin");
    store(Session{{a, b, c}, a.id, {look, twin}, std::nullopt});

    const auto model = open();
    ASSERT_EQ(names(model->photos()), (QStringList{"A", "B", "C"}));
    const QList<PhotoItem> loaded = model->photos();
    // The first entry with an id keeps it. Each later repeat gets a new id, different from every
    // other id, so the selection of a.id still means exactly one photo.
    EXPECT_EQ(loaded[0].id, a.id); // the first of an id keeps it
    EXPECT_NE(loaded[1].id, a.id);
    EXPECT_NE(loaded[2].id, a.id);
    EXPECT_NE(loaded[1].id, loaded[2].id);
    EXPECT_EQ(model->selected(), a.id);
    EXPECT_EQ(model->presets()[0].id, look.id);
    EXPECT_NE(model->presets()[1].id, look.id);

    // Only one preset goes, because twin no longer shares look's id.
    model->deletePreset(look.id);
    EXPECT_EQ(model->presets().size(), 1);
    model->removePhotos({a.id});
    EXPECT_EQ(names(model->photos()), (QStringList{"B", "C"}));
    waitForSave(*model);
    // A is removed, but C still names the same file, so the clean-up keeps it.
    EXPECT_TRUE(exists(a.file)); // C still names it
    EXPECT_TRUE(exists(b.file));
    model->removePhotos({loaded[2].id});
    waitForSave(*model);
    // With C gone, no entry names the file any more, and the save's clean-up deletes it.
    EXPECT_FALSE(exists(a.file));
    EXPECT_TRUE(exists(b.file));

    // A photo handed in with an id already in the set joins under a new one.
    PhotoItem d = storedPhoto(QStringLiteral("D"));
    // The appended photo is given B's current id. The checks show it placed first, renamed to a
    // fresh id and selected, while B keeps its id.
    d.id = loaded[1].id;
    model->append({d});
    ASSERT_EQ(names(model->photos()), (QStringList{"D", "B"}));
    EXPECT_NE(model->photos()[0].id, loaded[1].id);
    EXPECT_EQ(model->photos()[1].id, loaded[1].id);
    EXPECT_EQ(model->selected(), model->photos()[0].id);
}

// A stored size that is no pixel size (blank canvases, blank exports) is
// read again from the photo's file; one that is fine is trusted as stored.
TEST_F(EditorModelSession, StoredSizesThatAreNoPixelSizeAreReadFromTheFile)
{
    const QByteArray jpeg = ImagingFixtures::encode(ImagingFixtures::markedImage(60, 40), "jpeg");
    struct Case {
        const char* name;
        double width, height;
        QSizeF expected;
    };
    // The file is 60x40. Zero, negative, overflowing, fractional, an over-large side and
    // 20000x20000 (4e8 pixels) are all read again from the file. 4000x3000 is kept as stored even
    // though it does not match the file, so a plausible stored size is not checked.
    const Case cases[] = {
        {"zero", 0, 0, {60, 40}},
        {"negative", -4000, 3000, {60, 40}},
        {"huge", 1e308, 1e308, {60, 40}},
        {"fraction", 60.5, 40, {60, 40}},
        {"over a side", 70000, 40, {60, 40}},
        {"over the pixels", 20000, 20000, {60, 40}},
        {"trusted", 4000, 3000, {4000, 3000}},
    };
    Session session;
    for (const Case& c : cases) {
        PhotoItem photo = makePhoto(QString::fromLatin1(c.name));
        photo.width = c.width;
        photo.height = c.height;
        library.write(photo.file, jpeg);
        session.photos.append(photo);
    }
    // A stored width of -1 for a file that is not an image: the reread cannot succeed, and the
    // checks at the end show the photo kept with size 0x0.
    PhotoItem unreadable = makePhoto(QStringLiteral("unreadable"));
    unreadable.width = -1;
    library.write(unreadable.file, "not an image");
    session.photos.append(unreadable);
    store(session);

    const auto model = open();
    // The sizes are read in the background, so the test polls. The last photo, the unreadable one,
    // is left out of the check, and a width of 4000 marks the trusted case.
    const auto sizesRead = [&] {
        return std::all_of(model->photos().cbegin(), model->photos().cend() - 1,
                           [](const PhotoItem& p) { return p.size() == QSizeF(60, 40) || p.width == 4000; });
    };
    ASSERT_TRUE(waitUntil(sizesRead));
    // The pipeline waits until idle and settle runs, so every reread has reached the model before
    // the save whose result is checked below.
    ImagePipeline::shared().waitForIdle();
    settle();
    waitForSave(*model);
    const Session written = storedSession();
    ASSERT_EQ(written.photos.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(model->photos()[int(i)].size(), cases[i].expected) << cases[i].name;
        EXPECT_EQ(written.photos[int(i)].size(), cases[i].expected) << cases[i].name;
    }
    // Its file cannot tell: the size stays unknown, and the photo stays in the set.
    EXPECT_EQ(model->photos().last().name, QStringLiteral("unreadable"));
    EXPECT_EQ(model->photos().last().size(), QSizeF(0, 0));
}

TEST_F(EditorModelSession, FileNamesReachingOutsideTheLibraryCountAsMissing)
{
    // Real files outside the library and in a sub-folder, so only the name rule can drop them.
    QTemporaryDir outside;
    // Creates an empty real file outside the library, so that when the photo is dropped it is only
    // because of its name.
    QFile(outside.filePath(QStringLiteral("x.jpg"))).open(QIODevice::WriteOnly);
    const QString escaping = QDir(library.path()).relativeFilePath(outside.filePath(QStringLiteral("x.jpg")));
    ASSERT_TRUE(escaping.startsWith(QStringLiteral("../")));
    QDir(library.path()).mkdir(QStringLiteral("sub"));
    // sub/y.jpg exists, yet the expected names show the nested photo dropped, like the relative
    // path with ../ and the absolute path.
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
    // A ../ name and an absolute path in the file fields of the settings. The checks below show
    // all three cleared to nullopt, while the background kind stays image.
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
    // A plain UUID name is kept even though the test never creates that file, so file names in
    // settings are judged by their form here, not by whether the file exists.
    EXPECT_EQ(model->photos()[1].settings.backgroundFile, goodBackground);
    // Dropping the entries deletes nothing outside the library.
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("x.jpg"))));
}

TEST_F(EditorModelSession, RepairedSessionIsWrittenBackAndLeftoverFilesAreDeleted)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const PhotoItem b = makePhoto(QStringLiteral("B"));
    const QString leftover = uuidFile();        // e.g. a photo copied in just before quitting
    const QString lastStyleOnly = uuidFile();   // named only by the last style
    const QString presetOnly = uuidFile(QStringLiteral(".png"));
    // A collage- name is counted among the library's own files, so it is deleted when unnamed, as
    // the check below shows.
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
    // B had no file and was selected, so the repaired session written back holds only A and
    // selects it.
    EXPECT_EQ(names(written.photos), QStringList{"A"});
    EXPECT_EQ(written.selected, a.id);

    EXPECT_FALSE(exists(leftover));
    EXPECT_FALSE(exists(collage)); // a collage no entry names (written just before a crash)
    // Files named only by the last style or by a preset survive the clean-up. readme.txt survives
    // because it does not have the form of a library copy.
    for (const QString& name : {a.file, lastStyleOnly, presetOnly, QStringLiteral("readme.txt")})
        EXPECT_TRUE(exists(name)) << name.toStdString();
}

TEST_F(EditorModelSession, MissingSessionStartsEmptyWithoutSaving)
{
    const int before = writes();
    const auto model = open();
    settle();
    EXPECT_TRUE(model->photos().isEmpty());
    EXPECT_EQ(model->message(), std::nullopt);
    // Even a forced flush writes nothing when no session was found and nothing changed, so no
    // session.json appears.
    model->flushPendingSave();
    EXPECT_EQ(writes(), before);
    EXPECT_FALSE(exists(QStringLiteral("session.json")));
}

// A first import cut short (the process ended before any session was
// written) leaves its copies behind with nothing that names them. The next
// start deletes them, except what a set-aside session names, and nothing at
// all while a set-aside session cannot be read.
TEST_F(EditorModelSession, WithoutASessionCopiesNoSessionNamesAreDeletedAtStart)
{
    enum class SetAside { none, namingOne, unreadable };
    const struct {
        const char* name;
        SetAside setAside;
    } cases[] = {
        {"no set-aside session", SetAside::none},
        {"a set-aside session naming one copy", SetAside::namingOne},
        {"a set-aside session that cannot be read", SetAside::unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same set-aside name is used in every case, and it is removed at the start and end of
        // each case so one case cannot affect the next.
        const QString setAsideName = QStringLiteral("session.broken-20240501-101500.json");
        QFile::remove(library.filePath(setAsideName));
        QStringList copies;
        for (int i = 0; i < 4; ++i)
            copies << uuidFile();
        // Four UUID copies plus a collage and a handwriting file: each name form the start-up
        // clean-up may delete.
        copies << QStringLiteral("collage-") + uuidFile() << QStringLiteral("handwriting-") + uuidFile(QStringLiteral(".png"));
        for (const QString& copy : copies)
            touch(copy);
        touch(QStringLiteral("notes.txt")); // not a name of ours
        if (c.setAside == SetAside::namingOne)
            library.write(setAsideName, ("{\"photos\":[{\"file\":\"" + copies[1] + "\"},{\"fi").toUtf8());
        if (c.setAside == SetAside::unreadable) {
            // A symbolic link to a file that does not exist, so the set-aside session is present
            // but cannot be read. In that case every copy is kept.
            ASSERT_TRUE(QFile::link(library.filePath(QStringLiteral("gone.json")), library.filePath(setAsideName)));
        }
        const int before = writes();

        const auto model = open();
        settle();
        EXPECT_TRUE(model->photos().isEmpty());
        // The clean-up at start happens without writing a session.
        EXPECT_EQ(writes(), before);
        EXPECT_FALSE(exists(QStringLiteral("session.json")));
        for (int i = 0; i < copies.size(); ++i) {
            // Every copy is kept when the set-aside session cannot be read. Only copies[1] is kept
            // when the set-aside session names it. Otherwise all are deleted.
            const bool kept = c.setAside == SetAside::unreadable || (c.setAside == SetAside::namingOne && i == 1);
            EXPECT_EQ(exists(copies[i]), kept) << copies[i].toStdString();
        }
        EXPECT_TRUE(exists(QStringLiteral("notes.txt")));
        QFile::remove(library.filePath(setAsideName));
        for (const QString& copy : copies)
            QFile::remove(library.filePath(copy));
    }
}

// ---- a session file that cannot be read ----------------------------------------------

TEST_F(EditorModelSession, UnreadableSessionIsKeptAsideAndNothingIsDeleted)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const QByteArray valid = *DocumentJson::encodeSession(Session{{a}, a.id, {}, std::nullopt});
    // Three kinds of unreadable content: bytes that are not JSON, a valid session cut in half, and
    // JSON whose shape is not a session.
    const QByteArray contents[] = {
        QByteArray("\x89PNG garbage \x00\x01", 16),
        valid.left(valid.size() / 2),                      // truncated
        QByteArray("{\"photos\": [{\"id\": 42}], \"presets\": []}"), // JSON, but not a session
    };
    for (const QByteArray& content : contents) {
        // Old set-aside copies are removed first, so exactly one new copy proves that this open
        // set the file aside.
        for (const QString& old : brokenSessionCopies(library.path()))
            QFile::remove(library.filePath(old));
        writeSessionBytes(content);
        const ScopedLanguage english(QStringLiteral("en"));
        const auto model = open();

        EXPECT_TRUE(model->photos().isEmpty());
        const QStringList kept = brokenSessionCopies(library.path());
        ASSERT_EQ(kept.size(), 1);
        QFile copy(library.filePath(kept.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The set-aside copy holds the original bytes unchanged, and the notice names that copy.
        EXPECT_EQ(copy.readAll(), content);
        ASSERT_TRUE(model->message().has_value());
        EXPECT_EQ(*model->message(), QStringLiteral("Could not open your last session. It was kept as “%1” in the library folder.")
                                         .arg(kept.first()));

        // Work in this run is saved to a fresh file, and no file is deleted:
        // the broken session may be the only thing that names them.
        const PhotoItem dropped = storedPhoto(QStringLiteral("new"));
        // Added and then removed, so its file is unnamed. It must still survive, because while a
        // set-aside session exists this run deletes nothing.
        model->append({dropped});
        model->removePhotos({dropped.id});
        model->append({storedPhoto(QStringLiteral("newer"))});
        waitForSave(*model);
        EXPECT_EQ(names(storedSession().photos), QStringList{"newer"});
        EXPECT_TRUE(exists(dropped.file));
        EXPECT_TRUE(exists(a.file));
    }
}

// A session file larger than any Tavelo writes is set aside unread, as an
// unreadable one is, even when it would decode: reading it would hold the
// start and the memory. What it names stays while it is there.
TEST_F(EditorModelSession, ASessionFileLargerThanAnySessionIsSetAsideUnread)
{
    // A file of exactly the maximum size is read. One byte more is set aside unread.
    for (const qint64 size : {DocumentJson::maxSessionBytes, DocumentJson::maxSessionBytes + 1}) {
        SCOPED_TRACE(size);
        for (const QString& old : brokenSessionCopies(library.path()))
            QFile::remove(library.filePath(old));
        const PhotoItem a = storedPhoto(QStringLiteral("A"));
        const QString leftover = uuidFile(); // would go after a readable session's save
        touch(leftover);
        QByteArray bytes = *DocumentJson::encodeSession(Session{{a}, a.id, {}, std::nullopt});
        // Pads with spaces up to the target size. This assumes the encoded session is smaller than
        // maxSessionBytes.
        bytes.append(QByteArray(size - bytes.size(), ' ')); // blanks: still a valid document
        writeSessionBytes(bytes);
        const ScopedLanguage english(QStringLiteral("en"));
        const auto model = open();
        const QStringList kept = brokenSessionCopies(library.path());

        if (size <= DocumentJson::maxSessionBytes) {
            EXPECT_EQ(names(model->photos()), QStringList{"A"});
            EXPECT_TRUE(kept.isEmpty());
            waitForSave(*model);
            // At the limit, the session is read normally and its save deletes the unnamed
            // leftover.
            EXPECT_FALSE(exists(leftover));
            continue;
        }
        EXPECT_TRUE(model->photos().isEmpty());
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(QFileInfo(library.filePath(kept.first())).size(), size);
        EXPECT_EQ(model->message(),
                  QStringLiteral("Could not open your last session. It was kept as “%1” in the library folder.").arg(kept.first()));
        model->append({storedPhoto(QStringLiteral("new"))});
        waitForSave(*model);
        // The later run lists the library again but finds the oversized copy still there, so it
        // deletes neither A's file nor the leftover.
        const auto next = open(); // a later run lists the library afresh
        waitForSave(*next);
        EXPECT_EQ(names(next->photos()), QStringList{"new"});
        EXPECT_TRUE(exists(a.file));
        EXPECT_TRUE(exists(leftover));
    }
}

// The session set aside is the only record of its photos: later runs, which
// list the library afresh, must not clean them up.
TEST_F(EditorModelSession, FilesOfASetAsideSessionOutliveLaterRuns)
{
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const QByteArray valid = *DocumentJson::encodeSession(Session{{a}, a.id, {}, std::nullopt});
    // Dropping the last 8 bytes makes the session unreadable while the set-aside copy still lists
    // A's file.
    writeSessionBytes(valid.left(valid.size() - 8));
    {
        const auto model = open();
        ASSERT_EQ(brokenSessionCopies(library.path()).size(), 1);
        model->append({storedPhoto(QStringLiteral("new"))});
        // The inner scope ends the model, so the loop below opens models the way later runs would.
        waitForSave(*model);
    }
    const QString leftover = uuidFile();
    touch(leftover);
    for (int run = 0; run < 2; ++run) {
        const auto model = open();
        ASSERT_EQ(names(model->photos()), QStringList{"new"});
        // A different scale in each run gives each run an edit to save, so each run's clean-up
        // actually runs.
        setScale(*model, 0.5 + run * 0.1);
        waitForSave(*model);
    }
    EXPECT_TRUE(exists(a.file));
    // The leftover is deleted while A's file is kept, so later runs spare exactly what the
    // set-aside session names.
    EXPECT_FALSE(exists(leftover)); // the clean-up itself still runs
}

// A file just written into the library (an import's copy, a collage) is
// named by the session at once, not after the edit delay: a crash in
// between would lose the photo and orphan the file.
TEST_F(EditorModelSession, PhotosJoiningTheSetAreSavedAtOnce)
{
    // The delay is an hour, so the write seen within waitUntil can only come from the immediate
    // save that append triggers.
    const auto model = open(1h);
    const PhotoItem a = storedPhoto(QStringLiteral("A"));
    const int before = writes();
    model->append({a});
    ASSERT_TRUE(waitUntil([&] { return writes() > before; }));
    EXPECT_EQ(names(storedSession().photos), QStringList{"A"});
}

TEST_F(EditorModelSession, UnreadableSessionFileThatIsAFolderIsKeptToo)
{
    // A folder with content in place of session.json. The whole folder is moved aside with its
    // content, and the next save writes a normal file in its place.
    QDir(library.path()).mkdir(QStringLiteral("session.json"));
    touch(QStringLiteral("session.json/inside"));
    const auto model = open();
    const QStringList kept = brokenSessionCopies(library.path());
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
        // Rewritten on each pass, because the previous open moved session.json aside.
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
    // Three edits 40ms apart against a 350ms delay. Each edit restarts the timer, so one write
    // should come about 350ms after the last edit.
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
    ASSERT_TRUE(waitUntil([&] { return writes() > before; }));
    // The check uses 300 rather than 350 to allow for timer slack.
    EXPECT_GE(sinceLast.elapsed(), 300); // the delay counts from the last edit
    QTest::qWait(100);
    // The extra wait shows that no second write follows the first.
    EXPECT_EQ(writes(), before + 1);
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.5);
}

TEST_F(EditorModelSession, ImmediateSaveReplacesAPendingDebouncedOne)
{
    const auto model = open(1h);
    model->append({storedPhoto(QStringLiteral("A"))});
    model->flushPendingSave();
    setScale(*model, 0.3);
    const int before = writes();
    // Called with false, it writes without waiting for the hour-long delay, as the waitUntil
    // shows.
    model->scheduleSave(false);
    ASSERT_TRUE(waitUntil([&] { return writes() > before; }));
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.3);
    // Flushing writes nothing more, so the immediate save also removed the pending debounced one.
    model->flushPendingSave(); // the debounced save was dropped, not just delayed
    settle();
    EXPECT_EQ(writes(), before + 1);
}

TEST_F(EditorModelSession, SavesAreNumberedSoTheWriterRefusesStaleOnes)
{
    const auto model = open(1h);
    model->append({storedPhoto(QStringLiteral("A"))});
    model->flushPendingSave();
    // Each save gets a higher revision. saveNow refuses the older number and leaves the newer
    // content on disk.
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
    // A folder where session.json should be makes the next write fail.
    ASSERT_TRUE(QDir(library.path()).mkdir(QStringLiteral("session.json")));
    model->removePhotos({b.id});
    waitForSave(*model);
    EXPECT_EQ(model->message(), QStringLiteral("Could not save your edits. Check available device storage."));
    // The failed save shows the notice and skips the clean-up, so B's file stays even though B was
    // removed.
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
    // Records the state before the edit, so undo returns to the original scale and redo to 0.9.
    // Each of these is saved like an ordinary edit.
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
    // The current settings name second, but the undo record still names first, so the clean-up
    // keeps first.
    setBackground(second); // the undo record still names `first`
    waitForSave(*model);
    EXPECT_TRUE(exists(first));

    ASSERT_TRUE(model->savePreset(QStringLiteral("look"))); // names `second`
    // Removing a photo empties the history, which drops the record naming first. B's file is also
    // unnamed now.
    model->removePhotos({b.id});                           // empties the history
    setBackground(third);
    waitForSave(*model);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(second));
    EXPECT_FALSE(exists(b.file));

    // Deleting the only preset that names second leaves it unnamed, and the next save deletes it.
    // third stays because the current photo still names it.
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
        // Created after this model listed the library, so this run's clean-up leaves it. The next
        // run, which sees it at start, deletes it.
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
        // The flush writes 0.25 at once. 0.35 is still pending under the hour-long delay when the
        // scope ends, and the check after the scope shows it written when the model is destroyed.
        model->flushPendingSave();
        EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.25);
        setScale(*model, 0.35);
    }
    EXPECT_DOUBLE_EQ(storedSession().photos.value(0).settings.scale, 0.35);
}

} // namespace
