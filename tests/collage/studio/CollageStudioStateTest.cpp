/*
 * Tests CollageStudioState over an EditorModel whose photos are real files in a scoped library.
 * The tests cover seeding the photos and preset, toggling within limits, rebuilds and preset
 * changes that keep cell edits, and album and strip imports. They also cover pan and divider
 * snapping, swaps by drop, frame copying, saving through CollageSaver, exporting, and cancelling a
 * save at each stage. The CollageStudio fixture owns the library, language and model, and waits
 * for the shared ImagePipeline when it is torn down. FakeImporter holds each import's completion,
 * so a test decides when imports answer and in what order.
 */
#include "collage/CollageSaver.h"
#include "collage/studio/CollageStudioState.h"
#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/RenderTestSupport.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using Stage = CollageSaver::Stage;

// Member order matters: previews is declared before model because model's initializer reads it,
// and library comes first so its directory exists for everything after it.
class CollageStudio : public ::testing::Test {
protected:
    ScopedLibrary library;
    ScopedLanguage english{"en"};
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    EditorModel model{false, testOptions(previews)};

    // Lets background pipeline jobs started by a test finish before the library and model are
    // destroyed.
    ~CollageStudio() override { ImagePipeline::shared().waitForIdle(); }

    // A real photo file in the library, in the set (at the end).
    PhotoItem addPhoto(QSize size = {64, 48}, const QColor& colour = Qt::darkCyan)
    {
        // The photo gets its id and file name from bare; the encoded solid-colour JPEG is then
        // written at that file in the library.
        PhotoItem photo = bare(size);
        library.write(photo.file, ImagingFixtures::encode(RenderTest::solid(size, colour), "jpeg"));
        addToSet(photo);
        return photo;
    }

    // A photo of the set whose file is not an image.
    PhotoItem addBrokenPhoto()
    {
        PhotoItem photo = bare({64, 48});
        library.write(photo.file, "not a jpeg at all");
        addToSet(photo);
        return photo;
    }

    // Writes no file, so the result also serves as a photo whose file is missing.
    PhotoItem bare(QSize size)
    {
        PhotoItem photo = makePhoto(QStringLiteral("photo"));
        photo.width = size.width();
        photo.height = size.height();
        return photo;
    }

    void addToSet(const PhotoItem& photo)
    {
        // The model puts new photos first; tests want set order = order added.
        const QList<PhotoItem> before = model.photos();
        model.append({photo});
        // When the set was empty the new photo is already the only one, so no move is needed.
        if (!before.isEmpty())
            model.movePhoto(photo.id, before.last().id);
    }

    static QList<QUuid> ids(const QList<PhotoItem>& photos)
    {
        QList<QUuid> result;
        for (const PhotoItem& p : photos)
            result << p.id;
        return result;
    }

    QStringList collageFiles() const
    {
        // Saved collages are found by their "collage-" file prefix; tests use this to check that a
        // cancelled or refused save left no file behind.
        return QDir(library.path()).entryList({QStringLiteral("collage-*")}, QDir::Files);
    }

    // A cell without a photo yields a null QUuid, so the result stays aligned with the cells.
    QList<QUuid> photosIn(const CollageStudioState& studio) const
    {
        QList<QUuid> result;
        for (const CollageCell& cell : studio.cells())
            result << (cell.photo ? cell.photo->id : QUuid());
        return result;
    }
};

// An empty Importer, for studios that never import.
CollageStudioState::Importer noImporter()
{
    return {};
}

// Holds every import until the test answers it.
struct FakeImporter {
    // Completions in request order, and the file list each request carried.
    QList<CollageStudioState::ImportDone> pending;
    QList<QStringList> files;
    CollageStudioState::Importer importer()
    {
        // Captures this, so the FakeImporter must outlive every call the studio makes through it.
        return [this](const QStringList& f, CollageStudioState::ImportDone done) {
            files << f;
            pending << std::move(done);
        };
    }
};

} // namespace

TEST_F(CollageStudio, StartsFromTheSeed)
{
    QList<PhotoItem> photos;
    for (int i = 0; i < 12; ++i)
        photos << addPhoto(i % 2 ? QSize(40, 60) : QSize(60, 40));

    // With five photos the studio skips the chooser. The preset is the best one for those photos,
    // the node is the preset's, and the first cell is selected.
    CollageStudioState five(model, ids(photos.mid(0, 5)), noImporter());
    EXPECT_FALSE(five.choosing());
    EXPECT_EQ(5, five.cells().size());
    EXPECT_EQ(CollagePreset::best(photos.mid(0, 5)).id, five.preset().id);
    EXPECT_EQ(five.preset().node, five.node());
    EXPECT_EQ(0, five.tab());
    EXPECT_EQ(0, five.selected());
    EXPECT_EQ(1, five.source());
    for (const CollageCell& cell : five.cells()) {
        EXPECT_EQ(QSizeF(0, 0), cell.offset);
        EXPECT_EQ(1, cell.zoom);
        EXPECT_EQ(CellFrame::none, cell.frame);
    }

    // A single photo keeps the chooser open, with the "h2" preset and one cell.
    CollageStudioState one(model, {photos[3].id}, noImporter());
    EXPECT_TRUE(one.choosing());
    EXPECT_EQ((QList<QUuid>{photos[3].id}), one.picked());
    EXPECT_EQ("h2", one.preset().id);
    EXPECT_EQ(1, one.cells().size());

    // Unknown and repeated ids do not count towards the nine.
    QList<QUuid> seed{QUuid::createUuid(), photos[0].id, QUuid::createUuid(), photos[0].id};
    seed << ids(photos.mid(1));
    CollageStudioState twelve(model, seed, noImporter());
    // From 13 seeded ids (two unknown, one repeat), the nine picked are photos 0 to 8 in seed
    // order.
    EXPECT_EQ(ids(photos.mid(0, 9)), twelve.picked());
    EXPECT_EQ(9, twelve.cells().size());
}

TEST_F(CollageStudio, EmptySetOpensTheChooserOnTheLibrary)
{
    CollageStudioState studio(model, {}, noImporter());
    EXPECT_TRUE(studio.choosing());
    EXPECT_EQ(0, studio.source());
    EXPECT_TRUE(studio.cells().isEmpty());
}

TEST_F(CollageStudio, ToggleRespectsTheLimits)
{
    QList<PhotoItem> photos;
    for (int i = 0; i < 10; ++i)
        photos << addPhoto({40, 60});
    // A full set of nine refuses a tenth photo without bumping selectTick.
    CollageStudioState full(model, ids(photos.mid(0, 9)), noImporter());
    full.toggle(photos[9]);
    EXPECT_EQ(9, full.picked().size());
    EXPECT_EQ(0, full.selectTick());

    // Removing a photo from a set of two is refused, so two is the lower limit.
    CollageStudioState two(model, ids(photos.mid(0, 2)), noImporter());
    two.toggle(photos[1]);
    EXPECT_EQ(2, two.picked().size());
    EXPECT_EQ(0, two.selectTick());

    // With the film-strip preset, removing a photo keeps the film strip at count 2 and takes the
    // node of the two-photo film strip.
    CollageStudioState three(model, ids(photos.mid(0, 3)), noImporter());
    three.choose(CollagePreset::all(3).last()); // the film strip exists for two photos too
    three.toggle(photos[1]);
    EXPECT_EQ((QList<QUuid>{photos[0].id, photos[2].id}), three.picked());
    EXPECT_EQ(1, three.selectTick());
    EXPECT_EQ("filmstrip", three.preset().id);
    EXPECT_EQ(2, three.preset().count);
    EXPECT_EQ(CollagePreset::all(2).last().node, three.node());

    // Preset 4 for three photos has no two-photo form, so removing a photo falls back to "h2".
    CollageStudioState gallery(model, ids(photos.mid(0, 3)), noImporter());
    gallery.choose(CollagePreset::all(3)[4]);
    gallery.toggle(photos[0]);
    EXPECT_EQ("h2", gallery.preset().id); // no "gallery" for two: the best one
}

TEST_F(CollageStudio, RebuildKeepsDraggedLayoutsAndCellEdits)
{
    QList<PhotoItem> photos;
    for (int i = 0; i < 4; ++i)
        photos << addPhoto({40, 60});
    CollageStudioState studio(model, ids(photos.mid(0, 3)), noImporter());
    // The root divider of the layout at 400 by 300 with no spacing.
    const CollageDivider root = CollageGeometry::layout(studio.node(), QRectF(0, 0, 400, 300), 0).dividers[0];
    studio.dragDivider(root, QPointF(100, 0));
    studio.tap(2);
    studio.setFrame(CellFrame::instant);
    studio.pinch(1, 2);
    studio.endPinch();
    const CollageNode dragged = studio.node();

    // rebuild(false) keeps the dragged split as well as the frame on cell 2 and the zoom of 2 on
    // cell 1.
    studio.rebuild(false);
    EXPECT_EQ(dragged, studio.node());
    EXPECT_EQ(CellFrame::instant, studio.cells()[2].frame);
    EXPECT_EQ(2, studio.cells()[1].zoom);

    studio.toggle(photos[3]); // four photos: another preset, cells keep their edits
    EXPECT_EQ(4, studio.cells().size());
    EXPECT_EQ(CellFrame::instant, studio.cells()[2].frame);
    EXPECT_EQ(2, studio.selected());
    studio.toggle(photos[2]); // slot 2 now shows photo 3; still in range
    EXPECT_EQ(2, studio.selected());
    EXPECT_EQ(CellFrame::none, studio.cells()[2].frame);
    // After the toggles the photos are 0, 1 and 3; removing photo 3 leaves two cells, so slot 2
    // falls out of range and the selection is cleared.
    studio.tap(2);
    studio.toggle(photos[3]);
    EXPECT_EQ(std::nullopt, studio.selected());
}

TEST_F(CollageStudio, AlbumImportBringsOnlyPhotosOfTheSet)
{
    const PhotoItem first = addPhoto();
    FakeImporter importer;
    CollageStudioState studio(model, {first.id}, importer.importer());
    // One picked photo plus nine album items makes ten, past the limit, so startCollage requests
    // no import.
    studio.setAlbumItems(QStringList(9, QStringLiteral("/pictures/a.jpg")));
    EXPECT_EQ(10, studio.total());
    studio.startCollage();
    EXPECT_TRUE(importer.pending.isEmpty());

    // One picked photo plus two items fits, so exactly one import is requested.
    studio.setAlbumItems({QStringLiteral("/pictures/a.jpg"), QStringLiteral("/pictures/b.jpg")});
    studio.startCollage();
    ASSERT_EQ(1, importer.pending.size());
    EXPECT_TRUE(studio.importing());
    // One photo was read but the set was full: its id is reported, never added.
    const PhotoItem imported = addPhoto();
    // The unknown id and the already picked first id add nothing; only imported joins, after
    // first, and the album items are cleared.
    importer.pending.takeFirst()({QUuid::createUuid(), imported.id, first.id});
    EXPECT_EQ((QList<QUuid>{first.id, imported.id}), studio.picked());
    EXPECT_TRUE(studio.albumItems().isEmpty());
    // The import ends asynchronously, and only then is the chooser closed with two cells and a
    // thumbnail for the new photo.
    ASSERT_TRUE(waitUntil([&] { return !studio.importing(); }));
    EXPECT_FALSE(studio.choosing());
    EXPECT_EQ(2, studio.cells().size());
    EXPECT_TRUE(studio.thumbs().contains(imported.id));
}

TEST_F(CollageStudio, AnImportWithTooFewPhotosKeepsTheChooser)
{
    const PhotoItem first = addPhoto();
    FakeImporter importer;
    CollageStudioState studio(model, {first.id}, importer.importer());
    studio.setAlbumItems({QStringLiteral("/pictures/unreadable.jpg")});
    studio.startCollage();
    ASSERT_EQ(1, importer.pending.size());
    importer.pending.takeFirst()({}); // nothing could be read, or cancelled
    // An empty answer leaves a single photo, so the chooser stays open.
    ASSERT_TRUE(waitUntil([&] { return !studio.importing(); }));
    EXPECT_TRUE(studio.choosing());
    EXPECT_TRUE(studio.albumItems().isEmpty());
}

TEST_F(CollageStudio, StripImportsKeepNineAndIgnoreStaleAnswers)
{
    QList<PhotoItem> photos;
    for (int i = 0; i < 12; ++i)
        photos << addPhoto();
    FakeImporter importer;
    CollageStudioState studio(model, ids(photos.mid(0, 7)), importer.importer());
    studio.setStripItems({QStringLiteral("/a.jpg")});
    // A second strip selection starts another import while the first is still pending.
    studio.setStripItems({QStringLiteral("/b.jpg"), QStringLiteral("/c.jpg")});
    ASSERT_EQ(2, importer.pending.size());
    // The older import answers last-but-one: it must neither add nor end the newer one.
    importer.pending[0]({photos[11].id});
    EXPECT_EQ(7, studio.picked().size());
    EXPECT_TRUE(studio.importing());
    // Five ids offered to seven picked: only photos 7 and 8 fit, which brings the set to nine.
    importer.pending[1](ids(photos.mid(7, 5)));
    EXPECT_EQ(ids(photos.mid(0, 9)), studio.picked());
    EXPECT_TRUE(studio.stripItems().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !studio.importing(); }));
    EXPECT_EQ(9, studio.cells().size());
    EXPECT_EQ(1, studio.selectTick());
}

TEST_F(CollageStudio, AnswersAfterTheStudioClosedAreDropped)
{
    const PhotoItem a = addPhoto(), b = addPhoto();
    FakeImporter importer;
    // Held by a unique_ptr so the studio can be destroyed while its import is still pending.
    auto studio = std::make_unique<CollageStudioState>(model, ids({a, b}), importer.importer());
    studio->setStripItems({QStringLiteral("/c.jpg")});
    studio.reset();
    ASSERT_EQ(1, importer.pending.size());
    importer.pending[0]({a.id}); // must not touch the gone studio
    // Processes queued events so any late delivery to the destroyed studio would happen inside the
    // test.
    settle();
}

TEST_F(CollageStudio, PanSnapsOncePerEntryAndIgnoresEmptyOrStaleCells)
{
    const PhotoItem a = addPhoto({4000, 3000}), b = addPhoto({4000, 3000});
    CollageStudioState studio(model, ids({a, b}), noImporter());
    // Starts with no selection, to show that panning selects the cell.
    studio.setSelected(std::nullopt);
    const QRectF area(0, 0, 300, 200);
    // The pan selects slot 1, moves its offset to (0, 0.8) and snaps once.
    studio.pan(1, area, {0, 10});
    EXPECT_EQ(1, studio.selected());
    EXPECT_EQ(QSizeF(0, 0.8), studio.cells()[1].offset);
    EXPECT_EQ(1, studio.snapTick());
    studio.pan(1, area, {0, 12});
    EXPECT_EQ(1, studio.snapTick()); // still in the window
    studio.pan(1, area, {30, 12});   // both components out
    studio.pan(1, area, {0.05, 12}); // x back in
    // The second snap counts only because the pan first left the window on both components.
    EXPECT_EQ(2, studio.snapTick());
    // Ending the pan clears both the drag start and the last snap.
    studio.endPan();
    EXPECT_FALSE(studio.dragStart());
    EXPECT_FALSE(studio.lastSnapped());

    studio.pan(7, area, {5, 5}); // a slot that no longer exists
    EXPECT_FALSE(studio.dragStart());
    // A pinch on a missing slot is ignored too.
    studio.pinch(7, 2);
    EXPECT_FALSE(studio.dragStart());
}

TEST_F(CollageStudio, DividerDragSnapsLabelsAndIgnoresStaleDividers)
{
    const PhotoItem a = addPhoto({40, 60}), b = addPhoto({40, 60}), c = addPhoto({40, 60});
    CollageStudioState studio(model, ids({a, b, c}), noImporter());
    studio.choose(CollagePreset::all(3)[2]); // one + two
    const CollageLayout layout = CollageGeometry::layout(studio.node(), QRectF(0, 0, 400, 300), 0);
    // dividers[1] is the inner split, whose id is "1".
    const CollageDivider inner = layout.dividers[1];
    ASSERT_EQ("1", inner.id());
    // At 51% of the parent the divider snaps to the centre and shows the "Centered" label.
    studio.dragDivider(inner, QPointF(0, inner.parent.top() + inner.parent.height() * 0.51));
    EXPECT_EQ(1, studio.snapTick());
    EXPECT_EQ(QStringLiteral("Centered · 50 : 50"), studio.ratioLabel());
    // 50.5% is still inside the snap window, so no new tick.
    studio.dragDivider(inner, QPointF(0, inner.parent.top() + inner.parent.height() * 0.505));
    EXPECT_EQ(1, studio.snapTick());
    // At 25% the divider leaves the window; the ratio is stored as 0.25 and labelled "25 : 75".
    studio.dragDivider(inner, QPointF(0, inner.parent.top() + inner.parent.height() * 0.25));
    EXPECT_EQ("25 : 75", studio.ratioLabel());
    EXPECT_DOUBLE_EQ(0.25, studio.node().children[1].ratio);
    // Re-entering the window at 49% snaps a second time.
    studio.dragDivider(inner, QPointF(0, inner.parent.top() + inner.parent.height() * 0.49));
    EXPECT_EQ(2, studio.snapTick());
    studio.endDividerDrag();
    EXPECT_FALSE(studio.ratioLabel());

    // The layout was replaced mid-drag: its old dividers change nothing.
    studio.choose(CollagePreset::all(3)[0]);
    const CollageNode rebuilt = studio.node();
    studio.dragDivider(layout.dividers[1], QPointF(0, 10)); // path "1" is now a horizontal split
    CollageDivider gone = inner;
    // Path {1, 1} does not exist in the rebuilt node.
    gone.path = {1, 1};
    studio.dragDivider(gone, QPointF(0, 10));
    // Neither stale drag changed the node or showed a label.
    EXPECT_EQ(rebuilt, studio.node());
    EXPECT_FALSE(studio.ratioLabel());
}

TEST_F(CollageStudio, SwapByDropExchangesPhotosOnly)
{
    const PhotoItem a = addPhoto(), b = addPhoto(), c = addPhoto();
    CollageStudioState studio(model, ids({a, b, c}), noImporter());
    // Cell 1 gets zoom 3 and cell 0 zoom 2; cell 0 then gets the film frame.
    studio.pinch(1, 3);
    studio.endPinch();
    studio.pinch(0, 2);
    studio.endPinch();
    studio.tap(0);
    studio.setFrame(CellFrame::film);
    const int ticks = studio.selectTick();
    // Refused payloads: the target's own slot, text that is not a number, an empty string, an
    // out-of-range slot, a number with a leading space, and no items at all.
    for (const QStringList& refused : {QStringList{"0"}, QStringList{"x"}, QStringList{""}, QStringList{"7"},
                                       QStringList{" 2"}, QStringList{}})
        EXPECT_FALSE(studio.drop(0, refused));
    // Dropping onto a slot that does not exist is refused too; no refusal bumps selectTick.
    EXPECT_FALSE(studio.drop(5, {"1"}));
    EXPECT_EQ(ticks, studio.selectTick());

    // "+2" swaps the photos of slots 0 and 2, and picked follows. Cell 0 reads zoom 1 afterwards,
    // cell 1 keeps zoom 3, slot 0 keeps its film frame, and selection moves to slot 0 with one
    // tick.
    EXPECT_TRUE(studio.drop(0, {"+2"}));
    EXPECT_EQ(ids({c, b, a}), photosIn(studio));
    EXPECT_EQ(ids({c, b, a}), studio.picked());
    EXPECT_EQ(1, studio.cells()[0].zoom);
    EXPECT_EQ(3, studio.cells()[1].zoom);
    EXPECT_EQ(CellFrame::film, studio.cells()[0].frame);
    EXPECT_EQ(0, studio.selected());
    EXPECT_EQ(ticks + 1, studio.selectTick());
}

TEST_F(CollageStudio, FramesNeedASelectedCell)
{
    QList<PhotoItem> photos;
    for (int i = 0; i < 4; ++i)
        photos << addPhoto({60, 60});
    CollageStudioState studio(model, ids(photos), noImporter());
    // Four square photos choose the "g4" grid.
    ASSERT_EQ("g4", studio.preset().id);
    // With no selection, and then with an out-of-range selection, setting and copying a frame
    // change nothing and bump no tick.
    studio.setSelected(std::nullopt);
    studio.setFrame(CellFrame::white);
    studio.copyFrame(CopyScope::all);
    studio.setSelected(6);
    studio.setFrame(CellFrame::white);
    studio.copyFrame(CopyScope::all);
    for (const CollageCell& cell : studio.cells())
        EXPECT_EQ(CellFrame::none, cell.frame);
    EXPECT_EQ(0, studio.snapTick());
    EXPECT_EQ(0, studio.selectTick());

    studio.tap(0);
    studio.setFrame(CellFrame::instant);
    // A row copy in the 2 by 2 grid reaches only cell 1.
    studio.copyFrame(CopyScope::row);
    EXPECT_EQ((QList<CellFrame>{CellFrame::instant, CellFrame::instant, CellFrame::none, CellFrame::none}),
              (QList<CellFrame>{studio.cells()[0].frame, studio.cells()[1].frame, studio.cells()[2].frame,
                                studio.cells()[3].frame}));
    EXPECT_EQ(1, studio.snapTick());
    studio.copyFrame(CopyScope::row); // nothing changes, still a completed copy
    EXPECT_EQ(2, studio.snapTick());
}

TEST_F(CollageStudio, SavedCollageJoinsTheSetAtTheFront)
{
    const PhotoItem a = addPhoto({64, 48}, Qt::red), b = addPhoto({64, 48}, Qt::blue);
    CollageStudioState studio(model, ids({a, b}), noImporter());
    QSignalSpy saved(&studio, &CollageStudioState::saved);
    // The first finish starts the save and sets saving until the saved signal.
    studio.finish();
    EXPECT_TRUE(studio.saving());
    studio.finish(); // a second tap while saving starts nothing
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    EXPECT_FALSE(studio.saving());

    // The collage is added at the front of the set and selected.
    ASSERT_EQ(3, model.photos().size());
    const PhotoItem collage = model.photos().first();
    EXPECT_EQ(collage.id, model.selected());
    EXPECT_EQ("Collage", collage.name);
    EXPECT_EQ(QSizeF(1920, 2400), collage.size()); // two landscapes: stacked at 4:5
    EXPECT_EQ(QStringList{collage.file}, collageFiles());
    // The saved collage carries template id "full".
    EXPECT_EQ(std::optional<QString>("full"), collage.settings.templateID);
    // Decoded at most 2400 on the long edge: the top half (y 600) is red and the bottom half (y
    // 1800) is blue, in set order.
    const QImage written = ImageDecoder::read(library.filePath(collage.file), 2400);
    ASSERT_EQ(QSize(1920, 2400), written.size());
    EXPECT_TRUE(RenderTest::near(Qt::red, written.pixel(960, 600), 12));
    EXPECT_TRUE(RenderTest::near(Qt::blue, written.pixel(960, 1800), 12));
}

// A row of nine photos is a collage far wider than 5 : 1; in the set it is
// framed on its own ratio, and every export size keeps that ratio with no
// band of the frame's background above or below it.
TEST_F(CollageStudio, ANineRowCollageIsExportedAtItsOwnRatio)
{
    QList<PhotoItem> photos;
    for (int i = 0; i < 9; ++i)
        photos << addPhoto({64, 48}, Qt::red);
    CollageStudioState studio(model, ids(photos), noImporter());
    const QList<CollagePreset> presets = CollagePreset::all(9);
    // Picks the "row" preset among the nine-photo presets.
    const auto row = std::find_if(presets.begin(), presets.end(), [](const CollagePreset& p) { return p.id == "row"; });
    ASSERT_NE(presets.end(), row);
    studio.choose(*row);
    QSignalSpy saved(&studio, &CollageStudioState::saved);
    studio.finish();
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    PhotoItem collage = model.photos().first();
    ASSERT_EQ(QSizeF(2400, 356), collage.size());
    collage.settings.color = Ink{0, 0, 0}; // a band would show black; the collage has none

    const struct {
        int longEdge; // 0: full resolution
        QSize expected;
    } cases[] = {{1080, {2400, 356}}, {2048, {2048, 304}}, {4096, {4096, 608}}, {8192, {8192, 1215}}, {0, {2400, 356}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longEdge);
        ExportOptions options;
        options.fullResolution = c.longEdge == 0;
        // A long edge of 0 here means full resolution, and the options still carry 1080.
        options.longEdge = c.longEdge == 0 ? 1080 : c.longEdge;
        const QString path = ImagePipeline::shared().exportPhotoNow(collage, options);
        const QImage exported(path);
        // The export is removed before the assertions, so a failing case leaves no file.
        QFile::remove(path);
        ASSERT_EQ(QSizeF(c.expected), QSizeF(exported.size()));
        // Gray above 60 at the middle of the top and bottom rows rules out a black band.
        for (int y : {0, exported.height() - 1})
            EXPECT_GT(qGray(exported.pixel(exported.width() / 2, y)), 60) << y;
    }
}

// The collage file exists from the moment it is written; the session must
// name it at once, not after the edit delay, or a crash loses the collage.
TEST_F(CollageStudio, SavedCollageIsInTheSessionAtOnce)
{
    using namespace std::chrono_literals;
    EditorModel saving(true, testOptions(previews, 1h)); // only an immediate save writes in time
    QList<QUuid> picked;
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        PhotoItem photo = bare({64, 48});
        library.write(photo.file, ImagingFixtures::encode(RenderTest::solid({64, 48}, colour), "jpeg"));
        saving.append({photo});
        // The model puts each new photo first, so prepending keeps picked in set order.
        picked.prepend(photo.id);
    }
    CollageStudioState studio(saving, picked, noImporter());
    QSignalSpy saved(&studio, &CollageStudioState::saved);
    studio.finish();
    ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
    const QString collage = saving.photos().first().file;
    // Re-reads session.json on each poll and succeeds once its first photo is the collage file.
    const auto sessionNames = [&] {
        QFile file(library.filePath(QStringLiteral("session.json")));
        const auto session = file.open(QIODevice::ReadOnly) ? DocumentJson::decodeSession(file.readAll()) : std::nullopt;
        return session && !session->photos.isEmpty() && session->photos.first().file == collage;
    };
    EXPECT_TRUE(waitUntil(sessionNames));
}

TEST_F(CollageStudio, AFullSetWritesNothing)
{
    const PhotoItem a = addPhoto(), b = addPhoto();
    QList<PhotoItem> filler;
    // Fills the set to EditorModel::maxPhotos, so the collage has no room.
    for (int i = 0; i < EditorModel::maxPhotos - 2; ++i)
        filler << makePhoto(QStringLiteral("filler"));
    model.append(filler);
    ASSERT_EQ(EditorModel::maxPhotos, model.photos().size());
    CollageStudioState studio(model, ids({a, b}), noImporter());
    QSignalSpy saved(&studio, &CollageStudioState::saved);
    studio.finish();
    // The save is refused at once: no saving state, no file, no signal, only a message.
    EXPECT_FALSE(studio.saving());
    ImagePipeline::shared().waitForIdle();
    settle();
    EXPECT_TRUE(collageFiles().isEmpty());
    EXPECT_EQ(0, saved.count());
    EXPECT_EQ(QStringLiteral("The set already holds 50 photos. Remove one to add the collage."), model.message());
    // A second finish under French gives the French message, so the text is built at each refusal.
    ScopedLanguage french("fr");
    studio.finish();
    EXPECT_EQ(QStringLiteral("L’ensemble contient déjà 50 photos. Retirez-en une pour ajouter le collage."),
              model.message());
}

// A photo that cannot be read leaves its cell without a picture; the others
// are saved as usual.
TEST_F(CollageStudio, AnUnreadablePhotoIsLeftOutOfTheSavedCollage)
{
    // Two ways a photo can be unreadable: its file holds no image, or no file exists.
    const struct {
        const char* name;
        std::function<PhotoItem()> add;
    } cases[] = {
        {"not an image", [&] { return addBrokenPhoto(); }},
        {"file missing",
         [&] {
             const PhotoItem photo = bare({64, 48});
             addToSet(photo);
             return photo;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds fresh photos, so the set grows by two before each save.
        const PhotoItem readable = addPhoto({64, 48}, Qt::red);
        const PhotoItem unreadable = c.add();
        const qsizetype before = model.photos().size();
        CollageStudioState studio(model, ids({readable, unreadable}), noImporter());
        QSignalSpy saved(&studio, &CollageStudioState::saved);
        // Clears the message so the assertion shows the save reported nothing.
        model.setMessage(std::nullopt);
        studio.finish();
        ASSERT_TRUE(waitUntil([&] { return !studio.saving(); }));
        EXPECT_EQ(1, saved.count());
        EXPECT_EQ(std::nullopt, model.message());
        ASSERT_EQ(before + 1, model.photos().size());
        const PhotoItem collage = model.photos().first();
        EXPECT_EQ("Collage", collage.name);
        const QImage written = ImageDecoder::read(library.filePath(collage.file), 2400);
        ASSERT_EQ(QSize(1920, 2400), written.size());
        EXPECT_TRUE(RenderTest::near(Qt::red, written.pixel(960, 600), 12));
        // The lower half shows the studio's background where the unreadable photo would be.
        EXPECT_TRUE(RenderTest::near(studio.background(), written.pixel(960, 1800), 12));
    }
}

// Cancelled at any point, a save leaves no file and calls nobody back.
TEST_F(CollageStudio, SaverCancelledAtEachStage)
{
    const PhotoItem a = addPhoto(), b = addPhoto();
    CollageStudioState studio(model, ids({a, b}), noImporter());
    // Saver input built from the studio's node and cells at 300 by 200.
    CollageRenderer::Input input;
    input.size = QSize(300, 200);
    input.node = studio.node();
    input.cells = studio.cells();
    input.inner = QRectF(0, 0, 300, 200);
    for (Stage stage : {Stage::decode, Stage::rendered, Stage::encoded, Stage::written}) {
        // Receiver object for the saver's result callback.
        QObject context;
        bool called = false;
        // The pipeline waits until the saver exists, so its hook can reach it.
        QSemaphore gate;
        // Blocks the pipeline until saver is assigned, so the stage hook never reads an empty
        // pointer.
        ImagePipeline::shared().run([&] { gate.acquire(); });
        std::unique_ptr<CollageSaver> saver;
        saver = std::make_unique<CollageSaver>(
            &context, input, [&](const std::optional<PhotoItem>&) { called = true; },
            [&, stage](Stage reached) {
                if (reached == stage)
                    saver->cancel();
            });
        gate.release();
        ImagePipeline::shared().waitForIdle();
        settle();
        // After a cancel at any stage, the result callback never ran and no collage file remains.
        EXPECT_FALSE(called) << int(stage);
        EXPECT_TRUE(collageFiles().isEmpty()) << int(stage);
    }
}

TEST_F(CollageStudio, CancelAfterTheFileIsWrittenRemovesIt)
{
    const PhotoItem a = addPhoto(), b = addPhoto();
    CollageStudioState studio(model, ids({a, b}), noImporter());
    studio.finish();
    ImagePipeline::shared().waitForIdle(); // written; the result not yet delivered
    EXPECT_EQ(1, collageFiles().size());
    // Cancelling after the write removes the file once events are processed, and the model keeps
    // its two photos.
    studio.cancelSave();
    EXPECT_FALSE(studio.saving());
    settle();
    EXPECT_TRUE(collageFiles().isEmpty());
    EXPECT_EQ(2, model.photos().size());
}

TEST_F(CollageStudio, ClosingTheStudioDuringASaveCancelsIt)
{
    const PhotoItem a = addPhoto(), b = addPhoto();
    for (Stage stage : {Stage::decode, Stage::written}) {
        QSemaphore reached, resume;
        auto studio = std::make_unique<CollageStudioState>(model, ids({a, b}), noImporter());
        // Blocks the save at the chosen stage until the test has destroyed the studio.
        studio->setSaveHookForTesting([&, stage](int at) {
            if (at == int(stage)) {
                reached.release();
                resume.acquire();
            }
        });
        studio->finish();
        reached.acquire();
        // The studio is destroyed while its save is held at that stage.
        studio.reset();
        // Lets the save continue after the studio is gone; it must write nothing and add no photo.
        resume.release();
        ImagePipeline::shared().waitForIdle();
        settle();
        EXPECT_TRUE(collageFiles().isEmpty()) << int(stage);
        EXPECT_EQ(2, model.photos().size()) << int(stage);
    }
}
