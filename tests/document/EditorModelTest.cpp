/*
 * Exercises EditorModel through its public calls: appending, moving, removing and selecting
 * photos, editing with undo and redo, styling imports with running film numbers, apply-to-all, and
 * saved presets. Every fixture test builds an in-memory model from `false` and test options around
 * a FakePreviewSource, so each preview load stays pending until the test completes it by index.
 * That lets a test check which previews select, remove or undo clear before the new load arrives.
 * Helpers read the model's photo list by name, and the session and preset tests write files
 * through ScopedLibrary.
 */
#include "document/BuiltInTemplate.h"
#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "platform/Preferences.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <limits>

namespace {

// An in-memory model (no session file) whose previews the test completes.
class EditorModelTest : public ::testing::Test {
protected:
    // Shared with the model through testOptions; the test keeps its own reference so it can count
    // and complete the loads the model requests.
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    // The `false` argument gives a model with no session file. It is declared after `previews`
    // because members initialize in declaration order, and testOptions needs the preview source to
    // exist.
    EditorModel model{false, testOptions(previews)};

    // Adds photos named by `names` so that the set reads in that order, and
    // selects the first.
    QList<PhotoItem> addPhotos(const QStringList& names)
    {
        // The photos go to the model in one append call, which puts the whole batch in front in
        // the given order; the returned items are as made, before the model stored them.
        QList<PhotoItem> items;
        for (const QString& name : names)
            items.append(makePhoto(name));
        model.append(items);
        return items;
    }

    QStringList order() const
    {
        // Names front to back, as the model currently holds them.
        QStringList names;
        for (const PhotoItem& photo : model.photos())
            names.append(photo.name);
        return names;
    }

    const PhotoItem& photoNamed(const QString& name) const
    {
        // First match wins; each test uses distinct names, so that is the one photo.
        for (const PhotoItem& photo : model.photos()) {
            if (photo.name == name)
                return photo;
        }
        // A reference cannot be empty, so an unknown name throws and fails the test instead of
        // returning a dangling value.
        throw std::runtime_error("no such photo");
    }

    // Throws for unknown names through photoNamed; tests that need an id matching no photo use
    // QUuid::createUuid instead.
    QUuid idOf(const QString& name) const { return photoNamed(name).id; }

    // Checkpoint, then change the current photo's scale.
    void edit(double scale)
    {
        // The checkpoint records the state before the scale change; update alone adds no undo
        // step, as the preset test's single-step undo stack shows.
        model.checkpoint();
        // Needs a selected photo: current() is dereferenced, and only scale differs from the
        // photo's settings.
        FrameSettings settings = model.current()->settings;
        settings.scale = scale;
        model.update(settings);
    }

    // Completes the newest preview load.
    void completeLatestLoad() { previews->complete(previews->count() - 1); }
};

// A film style whose four text layers read "style …", so tests can tell text taken from the style
// from each photo's own captions ("A brand", "A date"). With nullopt the film options stay empty,
// which import numbers from 1.
FrameSettings filmStyle(std::optional<int> number)
{
    FrameSettings style;
    style.style = FrameStyle::film;
    if (number) {
        FilmOptions film;
        film.number = *number;
        style.film = film;
    }
    // Title, caption and watermark come through from this style on import, while the brand text
    // here is replaced by each photo's own brand.
    style.layers[LayerIndex::title].text = QStringLiteral("style title");
    style.layers[LayerIndex::caption].text = QStringLiteral("style caption");
    style.layers[LayerIndex::brand].text = QStringLiteral("style brand");
    style.layers[LayerIndex::watermark].text = QStringLiteral("style logo");
    return style;
}

// -1 stands for a photo with no film options, so a missing number shows in the compared list
// instead of being skipped.
QList<int> filmNumbers(const QList<PhotoItem>& photos)
{
    QList<int> numbers;
    for (const PhotoItem& photo : photos)
        numbers.append(photo.settings.film ? photo.settings.film->number : -1);
    return numbers;
}

// ---- document operations -------------------------------------------------------

TEST_F(EditorModelTest, AppendPutsNewPhotosInFrontAndSelectsTheFirst)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    addPhotos({QStringLiteral("C"), QStringLiteral("D")});
    // Each new batch goes in front of the older photos but keeps its own order: C, D before A, B.
    EXPECT_EQ(order(), (QStringList{"C", "D", "A", "B"}));
    EXPECT_EQ(model.selected(), idOf(QStringLiteral("C")));
    // Appending makes the first new photo's settings the last style.
    EXPECT_TRUE(model.lastStyle() == photoNamed(QStringLiteral("C")).settings);
}

TEST_F(EditorModelTest, AppendStopsAtFiftyPhotos)
{
    QStringList old;
    // 48 old photos leave room for only two of the three new ones.
    for (int i = 0; i < 48; ++i)
        old.append(QStringLiteral("old%1").arg(i));
    addPhotos(old);
    addPhotos({QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")});
    ASSERT_EQ(model.photos().size(), 50);
    // D and E are kept and F dropped, while all old photos stay: the cap trims the incoming batch
    // rather than pushing old photos out.
    EXPECT_EQ(order().mid(0, 3), (QStringList{"D", "E", "old0"}));
    EXPECT_EQ(model.selected(), idOf(QStringLiteral("D")));

    // At 50 photos an append adds nothing and leaves the selection on D.
    addPhotos({QStringLiteral("G")});
    EXPECT_EQ(model.photos().size(), 50);
    EXPECT_FALSE(order().contains(QStringLiteral("G")));
    EXPECT_EQ(model.selected(), idOf(QStringLiteral("D")));
}

TEST_F(EditorModelTest, MovePhotoPlacesItBeforeOrAfterTheTarget)
{
    struct Case {
        const char* moved;
        const char* target;
        QStringList expected;
    };
    // A at index 0 moved onto C at index 2 lands after it; D at index 3 moved onto B at index 1
    // lands before it. A move onto itself, or one with an unknown id on either side, leaves A B C
    // D unchanged.
    const Case cases[] = {
        {"A", "C", {"B", "C", "A", "D"}},
        {"D", "B", {"A", "D", "B", "C"}},
        {"A", "A", {"A", "B", "C", "D"}},
        {"A", "unknown", {"A", "B", "C", "D"}},
        {"unknown", "B", {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        // A fresh model per case so each starts from A B C D; it shares the fixture's preview
        // source.
        EditorModel fresh(false, testOptions(previews));
        QList<PhotoItem> items;
        for (const char* name : {"A", "B", "C", "D"})
            items.append(makePhoto(QString::fromLatin1(name)));
        fresh.append(items);
        const auto id = [&](const char* name) {
            for (const PhotoItem& p : fresh.photos()) {
                if (p.name == QLatin1String(name))
                    return p.id;
            }
            // A new random id matches no photo, giving the "unknown" cases.
            return QUuid::createUuid();
        };
        const std::optional<QUuid> selectedBefore = fresh.selected();
        fresh.movePhoto(id(c.moved), id(c.target));
        QStringList names;
        for (const PhotoItem& p : fresh.photos())
            names.append(p.name);
        EXPECT_EQ(names, c.expected) << c.moved << " before " << c.target;
        // Moving never changes the selection.
        EXPECT_EQ(fresh.selected(), selectedBefore);
    }
}

TEST_F(EditorModelTest, RemovingOtherPhotosKeepsSelectionAndPreviewsButEmptiesHistory)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Completing A's load gives a preview that can survive the removal.
    completeLatestLoad();
    edit(0.5);
    edit(0.6);
    // Two edits and one undo leave one step on each stack.
    model.undo();
    ASSERT_FALSE(model.undoStack().isEmpty());
    ASSERT_FALSE(model.redoStack().isEmpty());

    // Removing an unselected photo keeps A selected and its preview without a new load, yet both
    // undo and redo stacks end up empty.
    model.removePhotos({idOf(QStringLiteral("B"))});
    EXPECT_EQ(order(), (QStringList{"A", "C"}));
    EXPECT_EQ(model.selected(), idOf(QStringLiteral("A")));
    // imageTag matches the photo's file, showing the preview still belongs to A.
    EXPECT_EQ(imageTag(model.preview()), photoNamed(QStringLiteral("A")).file);
    EXPECT_TRUE(model.undoStack().isEmpty());
    EXPECT_TRUE(model.redoStack().isEmpty());
}

TEST_F(EditorModelTest, RemovingTheSelectedPhotoSelectsTheFirstRemaining)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    completeLatestLoad();
    // Removing the selected A selects B, the first remaining, and clears the photo and background
    // previews until B's load completes.
    model.removePhotos({idOf(QStringLiteral("A"))});
    EXPECT_EQ(model.selected(), idOf(QStringLiteral("B")));
    EXPECT_TRUE(model.preview().isNull());
    EXPECT_TRUE(model.backgroundPreview().isNull());
    completeLatestLoad();
    EXPECT_EQ(imageTag(model.preview()), photoNamed(QStringLiteral("B")).file);

    // Removing every remaining photo clears the selection, all previews and the palette.
    model.removePhotos({idOf(QStringLiteral("B")), idOf(QStringLiteral("C"))});
    EXPECT_TRUE(model.photos().isEmpty());
    EXPECT_EQ(model.selected(), std::nullopt);
    EXPECT_TRUE(model.preview().isNull());
    EXPECT_TRUE(model.watermarkPreview().isNull());
    EXPECT_TRUE(model.handwritingPreview().isNull());
    EXPECT_TRUE(model.palette().isEmpty());
}

TEST_F(EditorModelTest, UpdateStoresOnTheCurrentPhotoAndBecomesTheLastStyle)
{
    FrameSettings settings;
    settings.scale = 0.5;
    // With no current photo the settings are dropped, so no last style appears.
    model.update(settings); // no current photo: nothing at all
    EXPECT_EQ(model.lastStyle(), std::nullopt);

    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    // The spy starts after the append, so it counts only update's emission: exactly one.
    QSignalSpy photosChanged(&model, &EditorModel::photosChanged);
    model.update(settings);
    EXPECT_EQ(photosChanged.count(), 1);
    EXPECT_TRUE(model.current()->settings == settings);
    EXPECT_TRUE(*model.lastStyle() == settings);
    // Only the selected A changes; B keeps the default scale.
    EXPECT_EQ(photoNamed(QStringLiteral("B")).settings.scale, FrameSettings{}.scale);
}

TEST_F(EditorModelTest, UpdateRefusesNumbersThatCouldNeverBeSaved)
{
    addPhotos({QStringLiteral("A")});
    const FrameSettings before = model.current()->settings;
    // NaN and infinity are values a JSON number cannot hold; a title position with either is
    // refused, leaving the settings and last style as before.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        FrameSettings settings = before;
        settings.layers[LayerIndex::title].x = bad;
        model.update(settings);
        EXPECT_TRUE(model.current()->settings == before);
        EXPECT_TRUE(*model.lastStyle() == before);
    }
}

TEST_F(EditorModelTest, SelectClearsPhotoAndBackgroundButKeepsLogoAndSignatureUntilTheLoad)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    // Completing A's load fills all four previews before the selection changes.
    completeLatestLoad();
    FrameSettings bSettings = photoNamed(QStringLiteral("B")).settings;

    // Selecting B clears the photo and background previews at once but keeps watermark and
    // handwriting until B's load arrives, and B's settings become the last style.
    model.select(idOf(QStringLiteral("B")));
    EXPECT_TRUE(model.preview().isNull());
    EXPECT_TRUE(model.backgroundPreview().isNull());
    EXPECT_FALSE(model.watermarkPreview().isNull());
    EXPECT_FALSE(model.handwritingPreview().isNull());
    EXPECT_TRUE(*model.lastStyle() == bSettings);

    // An id that names no photo leaves no current photo but does not touch the last style or the
    // order.
    model.select(QUuid::createUuid()); // names no photo
    EXPECT_EQ(model.current(), std::nullopt);
    EXPECT_TRUE(*model.lastStyle() == bSettings);
    EXPECT_EQ(order(), (QStringList{"A", "B"}));
}

TEST_F(EditorModelTest, ModelWithoutSessionNeverTouchesTheSessionFile)
{
    ScopedLibrary library;
    // These exact bytes are compared after the model is gone.
    const QByteArray stored = "{\"photos\": [], \"presets\": []}";
    library.write(QStringLiteral("session.json"), stored);
    {
        // Scoped so the model is destroyed before the file is read, covering any save made on
        // destruction.
        EditorModel inMemory(false, testOptions(previews));
        EXPECT_TRUE(inMemory.photos().isEmpty());
        inMemory.append({makePhoto(QStringLiteral("A"))});
        FrameSettings settings = inMemory.current()->settings;
        settings.scale = 0.3;
        inMemory.update(settings);
        // The scheduled save is flushed at once and settle lets queued work finish, so any write
        // would already have happened.
        inMemory.scheduleSave(false);
        inMemory.flushPendingSave();
        settle();
        // No message is reported, not even a save error.
        EXPECT_EQ(inMemory.message(), std::nullopt);
    }
    QFile file(library.filePath(QStringLiteral("session.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
}

// ---- undo and redo ---------------------------------------------------------------

TEST_F(EditorModelTest, UndoKeepsAtMostFortySteps)
{
    addPhotos({QStringLiteral("A")});
    // 41 checkpointed edits with scales 0.01 to 0.41; only the newest 40 steps are kept, so the
    // step holding the original scale is dropped.
    for (int i = 1; i <= 41; ++i)
        edit(i / 100.0);
    EXPECT_EQ(model.undoStack().size(), 40);
    while (!model.undoStack().isEmpty())
        model.undo();
    // The state before the first edit is gone: the oldest reachable one is after edit 1.
    EXPECT_DOUBLE_EQ(model.current()->settings.scale, 0.01);
    // Each undo moves its step onto the redo stack, giving 40.
    EXPECT_EQ(model.redoStack().size(), 40);
}

TEST_F(EditorModelTest, UndoRedoAndANewEditEndingTheRedoPath)
{
    addPhotos({QStringLiteral("A")});
    const double original = model.current()->settings.scale;
    edit(0.5);
    model.undo();
    EXPECT_DOUBLE_EQ(model.current()->settings.scale, original);
    EXPECT_DOUBLE_EQ(model.lastStyle()->scale, original);
    model.redo();
    EXPECT_DOUBLE_EQ(model.current()->settings.scale, 0.5);
    EXPECT_DOUBLE_EQ(model.lastStyle()->scale, 0.5);

    model.undo();
    ASSERT_EQ(model.redoStack().size(), 1);
    // A new edit after an undo clears the redo stack, so the redo below does nothing and the scale
    // stays 0.7.
    edit(0.7);
    EXPECT_TRUE(model.redoStack().isEmpty());
    model.redo(); // nothing to redo
    EXPECT_DOUBLE_EQ(model.current()->settings.scale, 0.7);
}

TEST_F(EditorModelTest, CheckpointWithoutAPhotoRecordsNothing)
{
    addPhotos({QStringLiteral("A")});
    edit(0.5);
    model.undo();
    // Neither an empty selection nor an id matching no photo gives a current photo, so both
    // checkpoints record nothing and leave the redo step in place.
    model.setSelected(std::nullopt);
    model.checkpoint();
    model.setSelected(QUuid::createUuid());
    model.checkpoint();
    EXPECT_TRUE(model.undoStack().isEmpty());
    EXPECT_EQ(model.redoStack().size(), 1);
}

TEST_F(EditorModelTest, UndoReturnsToThePhotoThatWasEdited)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    completeLatestLoad();
    const double original = model.current()->settings.scale;
    // The step records A as the edited photo; the selection then moves to B and B's load
    // completes.
    edit(0.5); // on A
    model.select(idOf(QStringLiteral("B")));
    completeLatestLoad();
    ASSERT_EQ(imageTag(model.preview()), photoNamed(QStringLiteral("B")).file);

    const size_t loadsBefore = previews->count();
    // Undo selects A again, restores its scale, clears all four previews because the photo
    // changed, and requests exactly one new load, for A.
    model.undo();
    EXPECT_EQ(model.selected(), idOf(QStringLiteral("A")));
    EXPECT_DOUBLE_EQ(photoNamed(QStringLiteral("A")).settings.scale, original);
    EXPECT_TRUE(model.preview().isNull());
    EXPECT_TRUE(model.backgroundPreview().isNull());
    EXPECT_TRUE(model.watermarkPreview().isNull());
    EXPECT_TRUE(model.handwritingPreview().isNull());
    ASSERT_EQ(previews->count(), loadsBefore + 1);
    EXPECT_EQ(previews->request(loadsBefore).item.id, idOf(QStringLiteral("A")));

    // Redo's record holds the selection at undo time: back to B.
    model.redo();
    EXPECT_DOUBLE_EQ(photoNamed(QStringLiteral("A")).settings.scale, 0.5);
    EXPECT_EQ(model.selected(), idOf(QStringLiteral("B")));
}

TEST_F(EditorModelTest, UndoOnTheSamePhotoKeepsPreviewsUntilTheNewLoad)
{
    addPhotos({QStringLiteral("A")});
    completeLatestLoad();
    edit(0.5);
    // Undo on the photo already shown keeps its previews, photo included, until a new load
    // arrives.
    model.undo();
    EXPECT_EQ(imageTag(model.preview()), photoNamed(QStringLiteral("A")).file);
    EXPECT_FALSE(model.watermarkPreview().isNull());
}

// ---- import styling --------------------------------------------------------------

TEST_F(EditorModelTest, StyleForImportChoosesExplicitThenHomeThenLastStyleThenDefault)
{
    FrameSettings explicitStyle;
    explicitStyle.scale = 0.3;
    FrameSettings last;
    last.scale = 0.6;
    const FrameSettings defaults;

    // With no last style yet, even auto-apply falls back to defaults.
    EXPECT_TRUE(model.styleForImport(std::nullopt, false, true) == defaults); // no last style yet
    addPhotos({QStringLiteral("A")});
    model.update(last);

    struct Case {
        std::optional<FrameSettings> explicitStyle;
        bool fromHome;
        std::optional<bool> autoApply;
        FrameSettings expected;
    };
    // An explicit style always wins; fromHome gives defaults even with auto-apply on; otherwise
    // auto-apply picks the last style and its absence gives defaults.
    const Case cases[] = {
        {explicitStyle, true, true, explicitStyle},
        {std::nullopt, true, true, defaults},
        {std::nullopt, false, true, last},
        {std::nullopt, false, false, defaults},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(model.styleForImport(c.explicitStyle, c.fromHome, c.autoApply) == c.expected);

    // Without an argument the user default decides.
    Preferences::shared().setValue(PreferenceKey::autoApplyLastStyle, false);
    EXPECT_FALSE(EditorModel::autoApplyLastStyle());
    EXPECT_TRUE(model.styleForImport(std::nullopt, false) == defaults);
    // A string value and a removed key both read as true; removing it also leaves the shared
    // preference unset for later tests.
    Preferences::shared().setValue(PreferenceKey::autoApplyLastStyle, QStringLiteral("maybe"));
    EXPECT_TRUE(EditorModel::autoApplyLastStyle());
    Preferences::shared().remove(PreferenceKey::autoApplyLastStyle);
    EXPECT_TRUE(EditorModel::autoApplyLastStyle());
    EXPECT_TRUE(model.styleForImport(std::nullopt, false) == last);
}

TEST_F(EditorModelTest, ImportKeepsEachPhotosCameraCaptionsAndTakesTheRestFromTheStyle)
{
    const FrameSettings style = filmStyle(std::nullopt);
    FrameSettings nonFilm = style;
    nonFilm.style = FrameStyle::instant;
    const PhotoItem a = makePhoto(QStringLiteral("A"));
    // An instant style built from filmStyle, so its layer texts are the "style …" ones but it has
    // no film options.
    model.importPhotos({a}, nonFilm, false);

    const FrameSettings s = model.current()->settings;
    // Brand, model, exif and date text stay the photo's own.
    for (int k : {LayerIndex::brand, LayerIndex::model, LayerIndex::exif, LayerIndex::date})
        EXPECT_EQ(s.layers[k].text, a.settings.layers[k].text) << k;
    // Title, caption and watermark text come from the style.
    EXPECT_EQ(s.layers[LayerIndex::title].text, QStringLiteral("style title"));
    EXPECT_EQ(s.layers[LayerIndex::caption].text, QStringLiteral("style caption"));
    EXPECT_EQ(s.layers[LayerIndex::watermark].text, QStringLiteral("style logo"));
    EXPECT_EQ(s.style, FrameStyle::instant);
    EXPECT_EQ(s.film, std::nullopt);
    // A non-film import leaves the last style as the first new photo's settings.
    EXPECT_TRUE(*model.lastStyle() == s);
}

TEST_F(EditorModelTest, StyledFindsCaptionsByIdAndAddsMissingLayers)
{
    PhotoItem item = makePhoto(QStringLiteral("A"));
    // Swapping the layer at index 0 with the one at index 6 moves brand to the end, so only a
    // lookup by id, not by position, can find it.
    std::swap(item.settings.layers[0], item.settings.layers[6]); // date first, brand last
    FrameSettings style = filmStyle(3);
    // The style keeps just two layers, caption then brand.
    style.layers = {style.layers[LayerIndex::caption], style.layers[LayerIndex::brand]};

    // The 2 is added to the style's film number: 3 + 2 gives 5.
    const PhotoItem result = EditorModel::styled(item, style, 2);
    QStringList ids;
    for (const TextLayer& layer : result.settings.layers)
        ids.append(layer.id);
    // The result opens with the style's two layers in its order and adds every layer the style
    // lacks, seven in all.
    EXPECT_EQ(ids, (QStringList{"caption", "brand", "model", "exif", "watermark", "title", "date"}));
    EXPECT_EQ(result.settings.layers[1].text, QStringLiteral("A brand"));
    EXPECT_EQ(result.settings.layers[6].text, QStringLiteral("A date"));
    EXPECT_EQ(result.settings.film->number, 5);
    EXPECT_EQ(result.id, item.id);
    EXPECT_EQ(result.file, item.file);
}

TEST_F(EditorModelTest, FilmNumbersRunOnAcrossAnImportAndTheNextOne)
{
    // Three photos numbered in import order from 5, placed in front in their given order; the last
    // style carries the next number, 8.
    model.importPhotos({makePhoto("A"), makePhoto("B"), makePhoto("C")}, filmStyle(5), false);
    EXPECT_EQ(order(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(filmNumbers(model.photos()), (QList<int>{5, 6, 7}));
    EXPECT_EQ(model.lastStyle()->film->number, 8);

    // With auto-apply on the last style is reused, so the next import numbers from 8 and leaves 10
    // for the one after.
    const FrameSettings next = model.styleForImport(std::nullopt, false, true);
    model.importPhotos({makePhoto("D"), makePhoto("E")}, next, false);
    EXPECT_EQ(order(), (QStringList{"D", "E", "A", "B", "C"}));
    EXPECT_EQ(filmNumbers(model.photos()), (QList<int>{8, 9, 5, 6, 7}));
    EXPECT_EQ(model.lastStyle()->film->number, 10);
}

TEST_F(EditorModelTest, FilmStyleWithoutOptionsNumbersFromOne)
{
    // Without film options numbering starts at 1, and the last style gains film options holding
    // the next number, 3.
    model.importPhotos({makePhoto("A"), makePhoto("B")}, filmStyle(std::nullopt), false);
    EXPECT_EQ(filmNumbers(model.photos()), (QList<int>{1, 2}));
    ASSERT_TRUE(model.lastStyle()->film.has_value());
    EXPECT_EQ(model.lastStyle()->film->number, 3);
}

TEST_F(EditorModelTest, ImportNearTheLimitAdvancesByWhatWasAccepted)
{
    QStringList old;
    for (int i = 0; i < 49; ++i)
        old.append(QStringLiteral("old%1").arg(i));
    addPhotos(old);
    // 49 old photos leave room for one: only A is accepted and goes first, and the last style
    // advances by that one photo, 5 to 6.
    model.importPhotos({makePhoto("A"), makePhoto("B"), makePhoto("C"), makePhoto("D")}, filmStyle(5), false);
    EXPECT_EQ(model.photos().size(), 50);
    EXPECT_EQ(model.photos().first().name, QStringLiteral("A"));
    EXPECT_EQ(model.lastStyle()->film->number, 6);

    const std::optional<QUuid> selected = model.selected();
    const FrameSettings last = *model.lastStyle();
    // With the list full nothing is added, and the selection and last style stay as they were.
    model.importPhotos({makePhoto("E")}, filmStyle(1), false);
    EXPECT_EQ(model.selected(), selected);
    EXPECT_TRUE(*model.lastStyle() == last);
}

TEST_F(EditorModelTest, ImportOfACancelledTaskAddsNothing)
{
    CancelToken cancel;
    // Cancelled before the import starts, so no photo is added.
    cancel.cancel();
    model.importPhotos({makePhoto("A")}, FrameSettings{}, false, cancel);
    EXPECT_TRUE(model.photos().isEmpty());
}

// ---- apply-to-all and saved styles -----------------------------------------------

TEST_F(EditorModelTest, ApplyToAllNumbersFilmByPositionAndKeepsCaptions)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    QList<FrameSettings> before;
    for (const PhotoItem& p : model.photos())
        before.append(p.settings);
    // Selects C, third in the list.
    model.select(idOf(QStringLiteral("C")));
    FrameSettings source = model.current()->settings;
    source.style = FrameStyle::film;
    source.film = FilmOptions{};
    source.film->number = 10;
    source.layers[LayerIndex::title].text = QStringLiteral("shared title");
    // No checkpoint, so C's own settings become this source with film number 10.
    model.update(source);
    const FrameSettings lastStyle = *model.lastStyle();

    // Numbers follow list position from the source's 10, not the selection: A 10, B 11, C 12, D
    // 13, so C's own number moves to 12. Brand and date stay each photo's own, the shared title
    // spreads to all, and the last style is untouched.
    model.applyToAll();
    EXPECT_EQ(filmNumbers(model.photos()), (QList<int>{10, 11, 12, 13}));
    EXPECT_EQ(model.current()->settings.film->number, 12);
    for (const PhotoItem& p : model.photos()) {
        EXPECT_EQ(p.settings.layers[LayerIndex::brand].text, p.name + QStringLiteral(" brand"));
        EXPECT_EQ(p.settings.layers[LayerIndex::date].text, p.name + QStringLiteral(" date"));
        EXPECT_EQ(p.settings.layers[LayerIndex::title].text, QStringLiteral("shared title"));
    }
    EXPECT_EQ(model.selected(), idOf(QStringLiteral("C")));
    EXPECT_TRUE(*model.lastStyle() == lastStyle);

    // The whole apply-to-all is one undo step.
    ASSERT_EQ(model.undoStack().size(), 1);
    model.undo();
    for (int i = 0; i < 4; ++i) {
        // Undo brings every photo back; C returns to the source it held just before apply-to-all.
        const FrameSettings expected = i == 2 ? source : before[i];
        EXPECT_TRUE(model.photos()[i].settings == expected) << i;
    }
    model.redo();
    EXPECT_EQ(filmNumbers(model.photos()), (QList<int>{10, 11, 12, 13}));
}

TEST_F(EditorModelTest, ApplyPresetMarksTheStyleKeepsCaptionsAndUndoesInOneStep)
{
    addPhotos({QStringLiteral("A")});
    const FrameSettings own = model.current()->settings;
    FrameSettings look;
    look.scale = 0.42;
    look.templateID = QStringLiteral("gear");
    look.layers[LayerIndex::brand].text = QStringLiteral("someone else's brand");
    look.layers[LayerIndex::caption].text = QStringLiteral("preset caption");
    model.update(look);
    // Saving needs a current photo and stores its settings.
    ASSERT_TRUE(model.savePreset(QStringLiteral("Mine")));
    const SavedPreset preset = model.presets().first();
    EXPECT_TRUE(preset.settings == look);
    // Reverting without a checkpoint keeps the undo stack empty before the preset is applied.
    model.update(own);

    model.applyPreset(preset);
    const FrameSettings applied = model.current()->settings;
    // The template id becomes "preset-" plus the preset's id string, replacing the saved "gear".
    EXPECT_EQ(applied.templateID, QStringLiteral("preset-") + DocumentJson::uuidString(preset.id));
    EXPECT_DOUBLE_EQ(applied.scale, 0.42);
    // Brand text stays the photo's own while the caption is the preset's.
    EXPECT_EQ(applied.layers[LayerIndex::brand].text, own.layers[LayerIndex::brand].text);
    EXPECT_EQ(applied.layers[LayerIndex::caption].text, QStringLiteral("preset caption"));
    EXPECT_TRUE(*model.lastStyle() == applied);
    // Applying marks the preset used, no earlier than its saved time.
    EXPECT_GE(model.presets().first().lastUsed.value(), preset.lastUsed.value());
    EXPECT_EQ(model.activeTemplateID(), applied.templateID);

    // Applying the preset is one undo step, and undoing it restores the photo's own settings.
    ASSERT_EQ(model.undoStack().size(), 1);
    model.undo();
    EXPECT_TRUE(model.current()->settings == own);
}

TEST_F(EditorModelTest, SavedStylesWithoutAPhotoAndDuplicateNames)
{
    // With no photo, saving fails and adds no preset.
    EXPECT_FALSE(model.savePreset(QStringLiteral("x")));
    EXPECT_TRUE(model.presets().isEmpty());

    addPhotos({QStringLiteral("A")});
    // Repeated names are allowed; each save gets its own id.
    EXPECT_TRUE(model.savePreset(QStringLiteral("Same")));
    EXPECT_TRUE(model.savePreset(QStringLiteral("Same")));
    ASSERT_EQ(model.presets().size(), 2);
    EXPECT_NE(model.presets()[0].id, model.presets()[1].id);

    const QUuid first = model.presets()[0].id;
    // Deleting an id that matches no preset changes nothing.
    model.deletePreset(QUuid::createUuid());
    EXPECT_EQ(model.presets().size(), 2);
    model.deletePreset(first);
    ASSERT_EQ(model.presets().size(), 1);
    EXPECT_NE(model.presets()[0].id, first);
}

TEST_F(EditorModelTest, PreferredPresetIsTheMostRecentlyUsedAndTiesGoToTheLast)
{
    // No presets means no preferred one.
    EXPECT_EQ(model.preferredPreset(), std::nullopt);
    ScopedLibrary library;
    // Two presets with no last-used time, so they tie.
    const Session stored{{}, std::nullopt,
                         {SavedPreset{QUuid::createUuid(), QStringLiteral("one"), FrameSettings{}, std::nullopt},
                          SavedPreset{QUuid::createUuid(), QStringLiteral("two"), FrameSettings{}, std::nullopt}},
                         std::nullopt};
    library.write(QStringLiteral("session.json"), *DocumentJson::encodeSession(stored));
    // `true` makes this model read the session file written above.
    EditorModel loaded(true, testOptions(previews));
    ASSERT_EQ(loaded.presets().size(), 2);
    // In a tie the later preset, "two", is preferred.
    EXPECT_EQ(loaded.preferredPreset()->name, QStringLiteral("two"));
    // Marking "one" used gives it a time, which beats the unused "two".
    loaded.markPresetUsed(loaded.presets()[0].id);
    EXPECT_EQ(loaded.preferredPreset()->name, QStringLiteral("one"));
}

TEST_F(EditorModelTest, ActiveTemplateId)
{
    // With no photo the active template reads "plain".
    EXPECT_EQ(model.activeTemplateID(), QStringLiteral("plain"));
    addPhotos({QStringLiteral("A")});

    const FrameSettings film = BuiltInTemplate(BuiltInTemplate::film).make(model.current()->settings, {});
    FrameSettings unmarked = film;
    // Clearing the mark makes the model recognise the film template from the settings themselves.
    unmarked.templateID.reset();
    model.update(unmarked);
    EXPECT_EQ(model.activeTemplateID(), QStringLiteral("film"));

    FrameSettings marked = unmarked;
    // An explicit template id is reported as it stands.
    marked.templateID = QStringLiteral("gallery");
    model.update(marked);
    EXPECT_EQ(model.activeTemplateID(), QStringLiteral("gallery"));

    FrameSettings odd = unmarked;
    odd.scale = 0.123;
    odd.style = FrameStyle::cinema;
    // Settings that match no template and carry no mark give no active template.
    model.update(odd);
    EXPECT_EQ(model.activeTemplateID(), std::nullopt);
}

} // namespace
