/*
 * Widget tests for the collage studio. A fixture fills an editor model with real solid-colour JPEG
 * photos. Each test then opens either the whole CollageStudio or a single part over a
 * CollageStudioState: the board, strip, panel, layout picker or spacing controls. It drives that
 * part with simulated mouse, wheel, key and drop events and checks the resulting state, labels,
 * accessibility tree or rendered pixels. Every part reads and writes the one state object it is
 * given, so the state must be built before the widget and must outlive it.
 */
#include "collage/studio/CollageBoard.h"
#include "collage/studio/CollageChooser.h"
#include "collage/studio/CollageLayoutPicker.h"
#include "collage/studio/CollagePanel.h"
#include "collage/studio/CollagePhotoStrip.h"
#include "collage/studio/CollageSpacingControls.h"
#include "collage/studio/CollageStudio.h"
#include "document/EditorModel.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/RenderTestSupport.h"
#include "platform/Accessibility.h"
#include "platform/Haptics.h"
#include "support/AppearanceSupport.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/TaveloButton.h"
#include "ui/style/Theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Members are constructed in declaration order, so the library, the language and the preview
// source all exist before the model that is built from them.
class CollageStudioScreen : public ::testing::Test {
protected:
    ScopedLibrary library;
    ScopedLanguage english{"en"};
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    // The model takes the preview source through testOptions, which is why previews is declared
    // above it.
    EditorModel model{false, testOptions(previews)};
    QWidget window;

    // A fixed window size gives studios parented to this window a predictable area to lay out in.
    CollageStudioScreen() { window.resize(1100, 760); }
    ~CollageStudioScreen() override
    {
        // Waits for pending image pipeline work before the fixture members (library, model,
        // window) are destroyed. Then it settles any remaining queued events.
        ImagePipeline::shared().waitForIdle();
        settle();
    }

    // `count` real photos in the set, in the order added.
    QList<QUuid> addPhotos(int count, QSize size = {60, 40})
    {
        QList<QUuid> ids;
        for (int i = 0; i < count; ++i) {
            // Each photo gets a distinct name ("photo 0", "photo 1", …) and the requested pixel
            // size. A matching JPEG is written into the library, so thumbnail and preview loading
            // finds a real file.
            PhotoItem photo = makePhoto(QStringLiteral("photo %1").arg(i));
            photo.width = size.width();
            photo.height = size.height();
            library.write(photo.file, ImagingFixtures::encode(RenderTest::solid(size, Qt::darkGreen), "jpeg"));
            // The model is snapshotted before the append so that the previous last photo can be
            // found.
            const QList<PhotoItem> before = model.photos();
            model.append({photo});
            // The first photo has nothing to move against, so the move only happens once the model
            // already held photos.
            if (!before.isEmpty())
                model.movePhoto(photo.id, before.last().id);
            ids << photo.id;
        }
        return ids;
    }

    template <typename T = QAbstractButton>
    static T* find(QWidget& root, const QString& name)
    {
        // Uses EXPECT rather than ASSERT, so a missing child is reported with its object name and
        // the test carries on. The caller then receives nullptr.
        T* found = root.findChild<T*>(name);
        EXPECT_NE(nullptr, found) << name.toStdString();
        return found;
    }
};

// A board of its own size with the studio state behind it.
struct BoardFixture {
    CollageStudioState state;
    CollageBoard board;
    // The state is declared first, so it is built before the board that holds onto it and
    // destroyed after it. The empty third argument means no import callback is supplied.
    BoardFixture(EditorModel& model, const QList<QUuid>& seed) : state(model, seed, {}), board(state)
    {
        // Sizing the board without showing it is enough for cellRect, dividers and boardRect to
        // return real geometry.
        board.resize(640, 480);
    }
};

} // namespace

TEST_F(CollageStudioScreen, ATwelvePhotoSetOpensWithNineCells)
{
    // Twelve photos is more than the nine-photo limit. The studio still opens straight onto the
    // board, placing nine of them.
    const QList<QUuid> ids = addPhotos(12);
    CollageStudio studio(model, ids, {}, &window);
    studio.show();
    EXPECT_FALSE(studio.state().choosing());
    EXPECT_EQ(9, studio.state().cells().size());
    EXPECT_TRUE(studio.board()->isVisible());
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_FALSE(studio.board()->cellRect(slot).isEmpty()) << slot;
    // A slot past the last cell reports an empty rectangle rather than failing.
    EXPECT_TRUE(studio.board()->cellRect(9).isEmpty());
    // All twelve thumbnails load, including the three photos left off the board. Loading is
    // asynchronous, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return studio.state().thumbs().size() == 12; }));
}

TEST_F(CollageStudioScreen, ChooserWithOnePhoto)
{
    // With a single photo there is too little for a collage, so the studio opens in the chooser
    // instead of the board.
    const QList<QUuid> ids = addPhotos(1);
    CollageStudio studio(model, ids, {}, &window);
    studio.show();
    CollageChooser& chooser = *studio.chooser();
    ASSERT_TRUE(chooser.isVisible());
    EXPECT_EQ(1, studio.state().source());
    EXPECT_EQ("Pick at least 2", chooser.startTitle());
    EXPECT_FALSE(find(chooser, "collage-start")->isEnabled());
    EXPECT_NE(nullptr, chooser.findChild<QAbstractButton*>("collage-tile-" + ids[0].toString(QUuid::WithoutBraces)));

    // Source 0 is the album. Switching to it makes album items count alongside the one photo
    // already picked.
    find(chooser, "collage-source-0")->click();
    EXPECT_EQ(0, studio.state().source());
    studio.state().setAlbumItems({"/pictures/one.jpg"});
    // One picked photo plus one album file gives a total of 2, the minimum, so Start becomes
    // enabled.
    EXPECT_EQ("Make collage (2)", chooser.startTitle());
    EXPECT_TRUE(find(chooser, "collage-start")->isEnabled());

    // One photo plus nine album files makes 10. That is one over the limit, so Start is disabled
    // and the limit notice appears.
    studio.state().setAlbumItems(QStringList(9, "/pictures/x.jpg"));
    EXPECT_EQ("Make collage (10)", chooser.startTitle());
    EXPECT_FALSE(find(chooser, "collage-start")->isEnabled());
    EXPECT_TRUE(find<QWidget>(chooser, "collage-limit")->isVisible());
    // Removing one pending file brings the total back to exactly 9, which hides the notice.
    find(chooser, "collage-pending-0")->click(); // a pending file is taken out again
    EXPECT_EQ(9, studio.state().total());
    EXPECT_FALSE(find<QWidget>(chooser, "collage-limit")->isVisible());
}

// Files waiting to be brought in show their own pictures, numbered after the
// photos already chosen; a file that cannot be read keeps the muted square.
TEST_F(CollageStudioScreen, PendingFilesShowTheirPictures)
{
    const QList<QUuid> ids = addPhotos(1);
    CollageStudio studio(model, ids, {}, &window);
    studio.show();
    CollageChooser& chooser = *studio.chooser();
    find(chooser, "collage-source-0")->click();
    QTemporaryDir outside;
    const QString red = outside.filePath("red.jpg");
    QFile file(red);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ImagingFixtures::encode(RenderTest::solid({300, 200}, Qt::red), "jpeg"));
    file.close();
    studio.state().setAlbumItems({red, outside.filePath("missing.jpg")});
    // Setting album items keeps the photo that was already picked.
    ASSERT_TRUE(studio.state().picked().contains(ids[0]));

    QAbstractButton* shown = find(chooser, "collage-pending-0");
    QAbstractButton* missing = find(chooser, "collage-pending-1");
    EXPECT_EQ("red.jpg", shown->accessibleName());
    // Samples one third across and two thirds down the grabbed tile rather than its exact middle.
    const auto centre = [](QAbstractButton* tile) {
        const QImage pixels = tile->grab().toImage();
        return pixels.pixelColor(pixels.width() / 3, pixels.height() * 2 / 3);
    };
    // Decoding the outside file happens in the background, so the test waits up to ten seconds for
    // the red picture to appear on the tile.
    ASSERT_TRUE(waitUntil([&] { return centre(shown).red() > 200 && centre(shown).green() < 80; }, 10000));
    // The short wait gives the unreadable file the same chance to load, so that the muted colour
    // checked next is a settled result.
    QTest::qWait(100);
    EXPECT_EQ(centre(missing), Theme::color(Theme::surfaceMuted));
}

TEST_F(CollageStudioScreen, DividerDragClampsSnapsAndTicksOncePerSnap)
{
    // Two portrait photos pick the side-by-side preset "h2", which has exactly one vertical
    // divider.
    const QList<QUuid> ids = addPhotos(2, {40, 60}); // two portraits: side by side
    BoardFixture f(model, ids);
    ASSERT_EQ("h2", f.state.preset().id);
    const QList<CollageDivider> dividers = f.board.dividers();
    ASSERT_EQ(1, dividers.size());
    const QPoint handle = f.board.handleCentre(dividers[0]).toPoint();
    const QRectF box = f.board.boardRect();
    // Maps a fraction of the board width to a point on the handle's row, so each move only changes
    // the horizontal ratio.
    const auto at = [&](double fraction) { return QPoint(int(box.left() + box.width() * fraction), handle.y()); };
    const int alignments = Haptics::alignmentCount();

    QTest::mousePress(&f.board, Qt::LeftButton, {}, handle);
    // Dragging to 5% is clamped to a ratio of 0.15, and to 95% is clamped to 0.85. The label shows
    // both sides as percentages.
    QTest::mouseMove(&f.board, at(0.05));
    EXPECT_DOUBLE_EQ(0.15, f.state.node().ratio);
    EXPECT_EQ("15 : 85", f.state.ratioLabel());
    QTest::mouseMove(&f.board, at(0.95));
    EXPECT_DOUBLE_EQ(0.85, f.state.node().ratio);
    // At 0.51 the ratio snaps to 0.5 and the tick count rises to 1. Moving on to 0.505 stays
    // within the same snap, so no second tick is counted.
    QTest::mouseMove(&f.board, at(0.51));
    EXPECT_DOUBLE_EQ(0.5, f.state.node().ratio);
    EXPECT_EQ(1, f.state.snapTick());
    QTest::mouseMove(&f.board, at(0.505));
    EXPECT_EQ(1, f.state.snapTick());
    QTest::mouseMove(&f.board, at(0.34)); // from one snap straight into another: no new tick
    EXPECT_DOUBLE_EQ(1.0 / 3, f.state.node().ratio);
    EXPECT_EQ(1, f.state.snapTick());
    // Leaving every snap (0.25) and then entering 2/3 counts a new tick, bringing the total to 2.
    // Only moves from an unsnapped position into a snap are counted.
    QTest::mouseMove(&f.board, at(0.25));
    QTest::mouseMove(&f.board, at(0.66));
    EXPECT_DOUBLE_EQ(2.0 / 3, f.state.node().ratio);
    EXPECT_EQ(2, f.state.snapTick());
    // The board only raises snapTick; playing the haptic is left to the studio, so the device
    // count is unchanged here.
    EXPECT_EQ(alignments, Haptics::alignmentCount()); // the board alone plays nothing; the studio does
    EXPECT_EQ(1, f.board.chipOpacity());
    QTest::mouseRelease(&f.board, Qt::LeftButton, {}, at(0.66));
    // Releasing clears both the ratio label and the last snapped value. The chip showing the label
    // then animates down to zero opacity.
    EXPECT_FALSE(f.state.ratioLabel());
    EXPECT_FALSE(f.state.lastSnapped());
    ASSERT_TRUE(waitUntil([&] { return f.board.chipOpacity() == 0; })); // the chip fades out
    // The divider moved with the ratio.
    EXPECT_NEAR(box.left() + box.width() * 2 / 3, f.board.handleCentre(f.board.dividers()[0]).x(), 1.5);
}

TEST_F(CollageStudioScreen, PanAndWheelZoomStayInRange)
{
    const QList<QUuid> ids = addPhotos(2, {40, 60});
    BoardFixture f(model, ids);
    // Starting with no selection shows that both the click and the pan select cell 1.
    f.state.setSelected(std::nullopt);
    const QRectF cell = f.board.cellRect(1);
    const QPoint centre = cell.center().toPoint();

    // A click selects; a drag beyond the threshold pans (and selects).
    QTest::mouseClick(&f.board, Qt::LeftButton, {}, centre);
    EXPECT_EQ(1, f.state.selected());
    f.state.setSelected(std::nullopt);
    QTest::mousePress(&f.board, Qt::LeftButton, {}, centre);
    // A 2-pixel move stays under the drag threshold, so the cell's offset is still zero.
    QTest::mouseMove(&f.board, centre + QPoint(0, 2));
    EXPECT_EQ(QSizeF(0, 0), f.state.cells()[1].offset);
    // A 400-pixel drag pans as far as allowed. The vertical offset is clamped at 1.
    QTest::mouseMove(&f.board, centre + QPoint(0, 400));
    EXPECT_EQ(1, f.state.selected());
    EXPECT_DOUBLE_EQ(1, f.state.cells()[1].offset.height());
    QTest::mouseRelease(&f.board, Qt::LeftButton, {}, centre + QPoint(0, 400));
    // Releasing the mouse clears the drag start kept in the state.
    EXPECT_FALSE(f.state.dragStart());

    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        // Builds a vertical wheel event at the cell centre; a delta of 120 is one standard wheel
        // notch.
        QWheelEvent event(QPointF(centre), f.board.mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.board, &event);
    };
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(1, f.state.cells()[1].zoom); // a plain wheel scrolls, it does not zoom
    wheel(120, Qt::ControlModifier);
    EXPECT_GT(f.state.cells()[1].zoom, 1);
    // Forty more Control-wheel notches would overshoot, but zoom stops at 4. Sixty notches back
    // bring it down no further than 1.
    for (int i = 0; i < 40; ++i)
        wheel(120, Qt::ControlModifier);
    EXPECT_EQ(4, f.state.cells()[1].zoom);
    for (int i = 0; i < 60; ++i)
        wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(1, f.state.cells()[1].zoom);
}

TEST_F(CollageStudioScreen, PressAndHoldSwapsButForeignDropsDoNot)
{
    const QList<QUuid> ids = addPhotos(3, {40, 60});
    BoardFixture f(model, ids);
    std::unique_ptr<QMimeData> started;
    // Replaces the platform drag loop with a hook that copies every format of the drag's mime
    // data. The payload can then be dropped by hand after the drag object is gone.
    f.board.setDragRunnerForTesting([&](QDrag& drag) {
        started.reset(new QMimeData);
        for (const QString& format : drag.mimeData()->formats())
            started->setData(format, drag.mimeData()->data(format));
    });
    const QPoint first = f.board.cellRect(0).center().toPoint();
    QTest::mousePress(&f.board, Qt::LeftButton, {}, first);
    // A drag only starts after the press is held, so the test waits up to two seconds for the hook
    // to run.
    ASSERT_TRUE(waitUntil([&] { return started != nullptr; }, 2000));
    QTest::mouseRelease(&f.board, Qt::LeftButton, {}, first);

    const QPointF last = f.board.cellRect(2).center();
    const auto drop = [&](const QMimeData* data) { return f.board.drop(data, last); };
    QMimeData text;
    // Plain text is refused even though it looks like a slot number. Only the board's own mime
    // type counts.
    text.setText("0");
    EXPECT_FALSE(drop(&text));
    // A payload made by a different board over the same state is refused as well, so a payload is
    // tied to the board that created it. The picked order stays unchanged.
    std::unique_ptr<QMimeData> otherBoard(CollageBoard(f.state).swapPayload(0));
    EXPECT_FALSE(drop(otherBoard.get()));
    EXPECT_EQ(ids, f.state.picked());

    ASSERT_TRUE(started);
    EXPECT_TRUE(started->hasFormat(CollageBoard::slotMimeType)) << started->formats().join(',').toStdString();
    // The held cell's payload dropped onto slot 2 swaps slots 0 and 2, turning [0, 1, 2] into [2,
    // 1, 0].
    EXPECT_TRUE(drop(started.get()));
    EXPECT_EQ((QList<QUuid>{ids[2], ids[1], ids[0]}), f.state.picked());
}

TEST_F(CollageStudioScreen, FrameCopyByRowAndColumn)
{
    // Four square photos pick the 2×2 grid preset "g4": slots 0 and 1 form the top row, and slots
    // 0 and 2 the left column.
    const QList<QUuid> ids = addPhotos(4, {50, 50});
    CollageStudio studio(model, ids, {}, &window);
    studio.show();
    CollageStudioState& state = studio.state();
    ASSERT_EQ("g4", state.preset().id);
    find(*studio.panel(), "collage-tab-1")->click();
    EXPECT_EQ(1, state.tab());
    state.setSelected(std::nullopt);
    // With no cell selected, copying is disabled and the hint asks for a click first.
    EXPECT_FALSE(find(*studio.panel(), "collage-copy-row")->isEnabled());
    EXPECT_EQ("Click a cell first", find<QLabel>(*studio.panel(), "collage-frame-hint")->text());

    // Clicking cell 0 selects it, which switches the hint to the swap instructions.
    QTest::mouseClick(studio.board(), Qt::LeftButton, {}, studio.board()->cellRect(0).center().toPoint());
    EXPECT_EQ("Long-press a cell and drag to swap", find<QLabel>(*studio.panel(), "collage-frame-hint")->text());
    find(*studio.panel(), "collage-frame-instant")->click();
    // The instant frame on cell 0, copied by row, reaches cell 1 only; the bottom row keeps no
    // frame.
    find(*studio.panel(), "collage-copy-row")->click();
    QList<CellFrame> frames;
    for (const CollageCell& cell : state.cells())
        frames << cell.frame;
    EXPECT_EQ((QList<CellFrame>{CellFrame::instant, CellFrame::instant, CellFrame::none, CellFrame::none}), frames);

    find(*studio.panel(), "collage-frame-film")->click();
    // Cell 0 is then set to film and copied by column. That reaches cell 2 and overwrites nothing
    // in cell 1, which keeps its instant frame.
    find(*studio.panel(), "collage-copy-column")->click();
    frames.clear();
    for (const CollageCell& cell : state.cells())
        frames << cell.frame;
    EXPECT_EQ((QList<CellFrame>{CellFrame::film, CellFrame::instant, CellFrame::film, CellFrame::none}), frames);
}

TEST_F(CollageStudioScreen, StripAddButtonFollowsTheRoomLeft)
{
    const QList<QUuid> ids = addPhotos(10);
    struct Case {
        int picked;
        bool enabled;
        int room;
    };
    // The cases show that room() never falls below 1. At 9 picked the add button is disabled, yet
    // room still reads 1. At 8 it is 1 and enabled, and at 2 it is 7.
    for (const Case& c : {Case{9, false, 1}, Case{8, true, 1}, Case{2, true, 7}}) {
        CollageStudioState state(model, ids.mid(0, c.picked), {});
        CollagePhotoStrip strip(state);
        EXPECT_EQ(c.enabled, find(strip, "collage-strip-add")->isEnabled()) << c.picked;
        EXPECT_EQ(c.room, strip.room()) << c.picked;
    }
}

TEST_F(CollageStudioScreen, ACancelledImportClearsTheSpinner)
{
    const QList<QUuid> ids = addPhotos(3);
    CollageStudioState::ImportDone pending;
    // The importer keeps the completion callback instead of calling it, so the import stays in
    // progress until the test finishes it.
    CollageStudioState state(model, ids, [&](const QStringList&, CollageStudioState::ImportDone done) {
        pending = std::move(done);
    });
    CollagePhotoStrip strip(state);
    strip.importFiles({"/pictures/a.jpg", "/pictures/b.jpg"});
    EXPECT_TRUE(state.importing());
    // While an import runs, the add button is disabled so a second import cannot start.
    EXPECT_FALSE(find(strip, "collage-strip-add")->isEnabled());
    ASSERT_TRUE(pending);
    pending({}); // the dialog or the import was cancelled
    // Finishing with an empty list clears the importing flag asynchronously, re-enables the add
    // button and leaves the picked photos untouched.
    ASSERT_TRUE(waitUntil([&] { return !state.importing(); }));
    EXPECT_TRUE(find(strip, "collage-strip-add")->isEnabled());
    EXPECT_EQ(ids, state.picked());
}

TEST_F(CollageStudioScreen, SlidersMapTheirRangesOntoThousandSteps)
{
    const QList<QUuid> ids = addPhotos(2);
    CollageStudio studio(model, ids, {}, &window);
    auto* gap = find<QSlider>(*studio.panel(), "collage-gap");
    auto* corners = find<QSlider>(*studio.panel(), "collage-corners");
    // Each slider runs from 0 to 1000. Full gap is 0.06, so one step is 0.00006. Corners at the
    // midpoint (500) give 0.06, so their full range is 0.12.
    EXPECT_EQ(1000, gap->maximum());
    gap->setValue(1000);
    EXPECT_DOUBLE_EQ(0.06, studio.state().gap());
    corners->setValue(500);
    EXPECT_DOUBLE_EQ(0.06, studio.state().radius());
    // The mapping works in reverse: a margin of 0.04 moves its slider to 500, which puts the
    // margin's full range at 0.08.
    studio.state().setMargin(0.04);
    EXPECT_EQ(500, find<QSlider>(*studio.panel(), "collage-margin")->value());
}

TEST_F(CollageStudioScreen, TabOneFollowsTheFilmPreset)
{
    const QList<QUuid> ids = addPhotos(3);
    CollageStudio studio(model, ids, {}, &window);
    studio.state().setTab(1);
    EXPECT_EQ("Cell frames", studio.panel()->tabTitle(1));
    // Switching to the filmstrip layout renames tab 1 from "Cell frames" to "Edge print" with the
    // film symbol. The active tab stays at 1, and the filmstrip has no dividers to drag.
    find(*studio.panel(), "collage-layout-filmstrip")->click();
    EXPECT_TRUE(studio.state().preset().film);
    EXPECT_EQ("Edge print", studio.panel()->tabTitle(1));
    EXPECT_EQ("film", studio.panel()->tabSymbol(1));
    EXPECT_EQ(1, studio.state().tab());
    EXPECT_TRUE(studio.board()->dividers().isEmpty());
}

TEST_F(CollageStudioScreen, PresetChangesGlideUnlessMotionIsReduced)
{
    const QList<QUuid> ids = addPhotos(3, {40, 60});
    for (bool reduce : {false, true}) {
        // Each run forces the reduce-motion setting; the override is reset to the system value
        // after the loop.
        Accessibility::shared().setReduceMotionForTesting(reduce);
        BoardFixture f(model, ids);
        f.board.show();
        f.board.grab(); // draws once, so the cells have a place to leave from
        f.state.choose(CollagePreset::all(3)[2]);
        // A preset change animates the cells for 432 ms unless motion is reduced, in which case it
        // jumps straight to the new layout.
        EXPECT_EQ(!reduce, f.board.isAnimatingLayout()) << reduce;
        if (!reduce) {
            EXPECT_EQ(432, f.board.layoutAnimationMs());
            ASSERT_TRUE(waitUntil([&] { return !f.board.isAnimatingLayout(); }));
        }
        // Divider drags move the cells at once.
        f.board.grab();
        // Dragging a divider to the middle of its parent rectangle changes the layout without
        // starting an animation, whatever the motion setting.
        f.state.dragDivider(f.board.dividers()[0], f.board.dividers()[0].parent.center());
        EXPECT_FALSE(f.board.isAnimatingLayout());
    }
    Accessibility::shared().setReduceMotionForTesting(std::nullopt);
}

// Return in a text field confirms that field; elsewhere it is Done.
TEST_F(CollageStudioScreen, ReturnInATextFieldIsNotDone)
{
    const QList<QUuid> ids = addPhotos(3);
    CollageStudio studio(model, ids, {}, &window);
    studio.show();
    // Key clicks only reach focused widgets in the active window, so the studio is activated
    // before focusing its fields.
    QApplication::setActiveWindow(&studio);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&studio));
    find(*studio.panel(), "collage-layout-filmstrip")->click();
    studio.state().setTab(1);
    auto* top = find<QLineEdit>(studio, "collage-film-top");
    auto* start = find<QSpinBox>(studio, "collage-film-start");
    ASSERT_TRUE(waitUntil([&] { return top->isVisible(); }));

    top->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == top; }));
    QTest::keyClicks(top, "ROLL 7");
    // Return in the line edit commits "ROLL 7" to the film edge. Return in the spin box does
    // nothing more, and saving does not start.
    QTest::keyClick(top, Qt::Key_Return);
    EXPECT_EQ("ROLL 7", studio.state().filmEdge().topText);
    start->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == start; }));
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_FALSE(studio.state().saving());
    EXPECT_TRUE(studio.isVisible());

    QWidget* done = find<QWidget>(*studio.panel(), "collage-done");
    done->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == done; }));
    // Return on the Done button itself starts saving.
    QTest::keyClick(done, Qt::Key_Return);
    EXPECT_TRUE(studio.state().saving());
}

TEST_F(CollageStudioScreen, BoardCellsAndDividersAreAccessibleElements)
{
    const QList<QUuid> ids = addPhotos(4);
    struct Case {
        const char* language;
        const char* empty;
        const char* divider;
    };
    for (const Case& c : {Case{"en", "Empty cell", "Divider"}, Case{"zh", "空格", "分隔线"},
                          Case{"fr", "Case vide", "Séparateur"}}) {
        SCOPED_TRACE(c.language);
        // Each case switches the interface language, so the accessible names are checked in
        // English, Chinese and French.
        ScopedLanguage language(QString::fromLatin1(c.language));
        BoardFixture f(model, ids);
        f.board.show();
        f.state.setSelected(2);
        QAccessibleInterface* board = QAccessible::queryAccessibleInterface(&f.board);
        ASSERT_NE(nullptr, board);
        const QList<CollageDivider> dividers = f.board.dividers();
        ASSERT_FALSE(dividers.isEmpty());
        // The board exposes its cells first, one child per slot, followed by one grip child per
        // divider in the order dividers() returns them.
        ASSERT_EQ(4 + dividers.size(), board->childCount());
        for (int slot = 0; slot < 4; ++slot) {
            QAccessibleInterface* cell = board->child(slot);
            ASSERT_NE(nullptr, cell);
            EXPECT_EQ(f.state.cells()[slot].photo->name, cell->text(QAccessible::Name)) << slot;
            EXPECT_EQ(slot == 2, bool(cell->state().selected)) << slot;
            EXPECT_EQ(board, cell->parent());
            const QRect drawn = f.board.cellRect(slot).toAlignedRect();
            // Accessible rectangles are in global coordinates. Each cell's rectangle equals its
            // drawn rectangle, rounded outward, mapped from the board.
            EXPECT_EQ(QRect(f.board.mapToGlobal(drawn.topLeft()), drawn.size()), cell->rect()) << slot;
        }
        for (int i = 0; i < dividers.size(); ++i) {
            QAccessibleInterface* handle = board->child(4 + i);
            EXPECT_EQ(QString::fromUtf8(c.divider), handle->text(QAccessible::Name));
            EXPECT_EQ(QAccessible::Grip, handle->role());
            const QPoint centre = f.board.mapToGlobal(f.board.handleCentre(dividers[i]).toPoint());
            EXPECT_TRUE(handle->rect().contains(centre)) << i;
        }
        // The elements follow the state without being rebuilt.
        f.state.setSelected(0);
        // The same interface objects report the new selection at once after the state changes.
        EXPECT_TRUE(board->child(0)->state().selected);
        EXPECT_FALSE(board->child(2)->state().selected);
        // A cell with no photo is named by the localized "Empty cell" text.
        EXPECT_EQ(QString::fromUtf8(c.empty), CollageBoard::cellName(CollageCell{}));
    }
}

TEST_F(CollageStudioScreen, TheActiveTabReportsItselfSelected)
{
    const QList<QUuid> ids = addPhotos(2);
    CollageStudioState state(model, ids, {});
    CollagePanel panel(state);
    // Visits the tabs out of order, so that each tab's selected flag is checked against a tab that
    // was not its neighbour.
    for (int tab : {0, 2, 3, 1}) {
        state.setTab(tab);
        for (int i = 0; i < 4; ++i) {
            auto* button = find<TaveloButton>(panel, QStringLiteral("collage-tab-%1").arg(i));
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(button);
            EXPECT_EQ(i == tab, bool(element->state().selected)) << tab << " " << i;
            // Colour and weight show it, not the selected fill.
            EXPECT_EQ(0, button->displayedFill().alpha()) << tab << " " << i;
        }
    }
}

TEST_F(CollageStudioScreen, LayoutTilesShowTheirWholeTitle)
{
    // For every language and every preset from 2 photos up to the maximum, a title wraps into at
    // most two lines no wider than 72 pixels. Only spaces are lost in the wrap.
    for (const char* code : {"en", "zh", "fr"}) {
        ScopedLanguage language(QString::fromLatin1(code));
        const QFont font = CollageLayoutPicker::titleFont();
        for (int count = 2; count <= CollageStudioState::maxPhotos; ++count) {
            for (const CollagePreset& preset : CollagePreset::all(count)) {
                const QStringList lines = CollageLayoutPicker::titleLines(preset.title, font, 72);
                EXPECT_LE(lines.size(), 2) << preset.title.toStdString();
                EXPECT_EQ(QString(preset.title).remove(' '), lines.join(QString()).remove(' ')) << preset.title.toStdString();
                for (const QString& line : lines)
                    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 72) << preset.title.toStdString();
            }
        }
    }
    // Only what still does not fit on a second line is cut.
    const QFont font = CollageLayoutPicker::titleFont();
    const QStringList cut = CollageLayoutPicker::titleLines("Wall of the grandest exhibition", font, 72);
    ASSERT_EQ(2, cut.size());
    // A title too long for two lines keeps its first line whole and ends the second with an
    // ellipsis (U+2026).
    EXPECT_TRUE(cut[1].endsWith(QChar(0x2026)));

    // The tile names itself whole to the pointer and to assistive technology.
    ScopedLanguage french(QStringLiteral("fr"));
    const QList<QUuid> ids = addPhotos(3);
    CollageStudioState state(model, ids, {});
    CollageLayoutPicker picker(state);
    auto* gallery = find(picker, QStringLiteral("collage-layout-gallery"));
    EXPECT_EQ("Mur de galerie", gallery->toolTip());
    EXPECT_EQ("Mur de galerie", gallery->accessibleName());
}

TEST_F(CollageStudioScreen, TheStripSaysHowManyFilesWereLeftOut)
{
    struct Case {
        const char* language;
        int offered;
        std::optional<QString> importSaid;
        QString shown;
    };
    const Case cases[] = {
        {"en", 5, std::nullopt, "A collage holds 9 photos at most: 3 files were left out."},
        {"en", 3, "1 file could not be read.",
         "1 file could not be read.\nA collage holds 9 photos at most: 1 file was left out."},
        {"zh", 4, std::nullopt, "一次最多拼 9 张，有 2 个文件未添加。"},
        {"fr", 5, std::nullopt, "Un collage compte 9 photos au plus : 3 fichiers n’ont pas été ajoutés."},
    };
    // Seven photos leave room for two, so offering 5 files leaves 3 out, and offering 3 leaves 1
    // out.
    const QList<QUuid> ids = addPhotos(7); // room for two more
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ScopedLanguage language(QString::fromLatin1(c.language));
        // The message is cleared before each case so that only this import's text is compared.
        model.setMessage(std::nullopt);
        QList<QStringList> asked;
        CollageStudioState state(model, ids, [&](const QStringList& files, CollageStudioState::ImportDone done) {
            asked << files;
            // The importer sets its own message before finishing. The strip appends the left-out
            // count after it on a new line, or shows only the count when the importer said
            // nothing.
            model.setMessage(c.importSaid);
            done({});
        });
        CollagePhotoStrip strip(state);
        QStringList files;
        for (int i = 0; i < c.offered; ++i)
            files << QStringLiteral("/pictures/%1.jpg").arg(i);
        strip.importFiles(files);
        ASSERT_EQ(1, asked.size());
        // Only the first two files, the ones that fit, are handed to the importer.
        EXPECT_EQ(files.mid(0, 2), asked[0]);
        ASSERT_TRUE(waitUntil([&] { return !state.importing(); }));
        EXPECT_EQ(c.shown, model.message().value_or(QString()));
    }
    // Files that all fit say nothing.
    model.setMessage(std::nullopt);
    // A single file fits within the room, so no message is set.
    CollageStudioState state(model, ids, [](const QStringList&, CollageStudioState::ImportDone done) { done({}); });
    CollagePhotoStrip(state).importFiles({QStringLiteral("/pictures/a.jpg")});
    ASSERT_TRUE(waitUntil([&] { return !state.importing(); }));
    EXPECT_EQ(std::nullopt, model.message());
}

TEST_F(CollageStudioScreen, BackgroundSwatchesShowOnTheSurfaceInBothAppearances)
{
    const QList<QUuid> ids = addPhotos(2);
    CollageStudioState state(model, ids, {});
    // The swatch closest to the surface: the near-white on light, the near-black on dark.
    for (const auto& [dark, swatch] : {std::pair{false, "collage-swatch-1"}, std::pair{true, "collage-swatch-2"}}) {
        SCOPED_TRACE(swatch);
        ScopedAppearance appearance(dark);
        CollageSpacingControls controls(state);
        controls.resize(600, 150);
        controls.show();
        QWidget* button = find<QWidget>(controls, QString::fromLatin1(swatch));
        const QColor surface = Theme::color(Theme::surface);
        // Renders the controls over the surface colour and requires a contrast of at least 3.0
        // somewhere within the swatch's bounds.
        const QImage shown = renderOver(controls, surface);
        EXPECT_GE(strongestContrast(shown, button->geometry(), surface), 3.0);
    }
}
