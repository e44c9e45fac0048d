/*
 * Exercises HandwritingStudio and HandwritingController on their own, each on a blank white 1200
 * by 1600 reference. The fixture opens a studio whose save handler is a Saves record. Done hands
 * that record the overlay and signature, and the studio waits until the test calls the stored
 * finish callback, so each test decides whether and when a save succeeds. Input is sent through
 * QTest and hand-made mouse events in view coordinates. Results are read back from the canvas's
 * drawing, scroll and tool, from the controller's state, and from widgets found by object name.
 * The last tests cover the library and export path, layout, language and symbols.
 */
#include "document/LibraryPaths.h"
#include "signature/HandwritingController.h"
#include "signature/HandwritingControls.h"
#include "signature/HandwritingSignature.h"
#include "signature/HandwritingStudio.h"
#include "signature/InkFinishRenderer.h"

#include "document/EditorModel.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/Preferences.h"
#include "support/EditorFixtures.h"
#include "support/PickerChecks.h"
#include "support/TestSupport.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/SymbolMenu.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TaveloButton.h"
#include "ui/dialogs/AlertDialog.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A premultiplied white image, 1200 by 1600 unless told otherwise, for the studio to draw over.
QImage whiteReference(QSize size = {1200, 1600})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// A left-button drag through `points` (view coordinates of `widget`).
void drag(QWidget* widget, const QList<QPoint>& points)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, points.first());
    // Only the later points get a move, so a two-point drag is a press, one move and a release.
    for (const QPoint& p : points.mid(1)) {
        QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, points.last());
}

void scribble(InkCanvas* canvas)
{
    // A single stroke through four view points spanning x 120 to 300 and y 120 to 160.
    drag(canvas, {{120, 120}, {180, 140}, {240, 120}, {300, 160}});
}

// Records each save the studio asks for and keeps its finish callback. The studio stays open until
// the test calls `done`: nullopt reports success, a message reports failure.
struct Saves {
    int calls = 0;
    QImage overlay;
    InkSignature signature;
    HandwritingStudio::SaveDone done;
    HandwritingStudio::SaveHandler handler()
    {
        // The handler captures this, so a Saves must outlive every studio using it. In the
        // fixture, studios are test locals and are destroyed first.
        return [this](const HandwritingResult& result, HandwritingStudio::SaveDone finish) {
            ++calls;
            overlay = result.overlay;
            signature = result.signature;
            done = std::move(finish);
        };
    }
};

class Handwriting : public ::testing::Test {
protected:
    std::unique_ptr<HandwritingStudio> open(const InkSignature& existing = {})
    {
        // Opened with `existing` as the earlier signature and no parent, at 1100 by 900, which the
        // arrangement test shows is stacked.
        auto studio = std::make_unique<HandwritingStudio>(whiteReference(), 0.9, existing, saves.handler(), nullptr);
        studio->resize(1100, 900);
        studio->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(studio.get()));
        return studio;
    }
    InkCanvas* canvasOf(HandwritingStudio& studio) { return studio.controller().workspace()->canvas(); }

    // English texts, so comparisons with strings such as "Undo" and "Could not save handwriting."
    // hold.
    ScopedLanguage english{QStringLiteral("en")};
    Saves saves;
};

} // namespace

TEST_F(Handwriting, NewControllerAndPenNames)
{
    HandwritingController controller(whiteReference(), 0.9);
    // Defaults: fountain pen, black, width 6, drawing rather than moving, and a plain colour
    // finish with no effect preview.
    EXPECT_EQ(controller.pen(), QStringLiteral("fountain"));
    EXPECT_EQ(controller.color(), QColor(Qt::black));
    EXPECT_EQ(controller.width(), 6);
    EXPECT_FALSE(controller.moving());
    EXPECT_EQ(controller.finish(), HandwritingFinish::color);
    EXPECT_TRUE(controller.workspace()->canvas()->drawingEnabled());
    EXPECT_FALSE(controller.workspace()->effectVisible());

    // Pen names must match exactly: "signature" gives the monoline pen, while "Marker" and the
    // empty name fall back to fountain. For the eraser, only the flag is checked.
    struct Case {
        const char* pen;
        bool eraser;
        InkPen ink;
    } cases[] = {{"fountain", false, InkPen::fountain}, {"signature", false, InkPen::monoline},
                 {"pencil", false, InkPen::pencil},     {"marker", false, InkPen::marker},
                 {"eraser", true, InkPen::fountain},    {"Marker", false, InkPen::fountain},
                 {"", false, InkPen::fountain}};
    for (const Case& c : cases) {
        const InkTool tool = HandwritingController::toolFor(QString::fromLatin1(c.pen), Qt::red, 18);
        EXPECT_EQ(tool.eraser, c.eraser) << c.pen;
        if (!c.eraser) {
            EXPECT_EQ(tool.pen, c.ink) << c.pen;
        }
    }
}

TEST_F(Handwriting, StrokeAtZoomThreeWhileScrolledLandsOnTheReferencePixel)
{
    ReferenceCanvasView view(whiteReference(), 0.9);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    InkCanvas* canvas = view.canvas();
    // At the fitted zoom of 0.25, the reference's 1600 height spans the view's 400.
    ASSERT_DOUBLE_EQ(canvas->scroll().zoom, 0.25);
    canvas->zoomAbout(0.75, QPointF(300, 200));
    // Zoomed to 0.75 about the middle, then scrolled by (100, 200), so both zoom and offset differ
    // from the fit.
    canvas->setScroll(ReferenceCanvasGeometry::scrolledBy(canvas->scroll(), QPointF(100, 200), view.size(),
                                                          view.referenceSize()));
    const CanvasScroll scroll = canvas->scroll();
    ASSERT_DOUBLE_EQ(scroll.zoom, 0.75);

    // A two-point drag makes one stroke whose first point is the press.
    drag(canvas, {{100, 100}, {100, 101}});
    ASSERT_EQ(canvas->drawing().strokes.size(), 1);
    // A view point maps to the reference by adding the scroll offset and dividing by the zoom.
    // With an offset of (200, 300), view (100, 100) lands at (400, 533.33).
    const QPointF expected((100 + scroll.offset.x()) / 0.75, (100 + scroll.offset.y()) / 0.75);
    const QPointF landed = canvas->drawing().strokes.first().points.first().position;
    EXPECT_NEAR(landed.x(), expected.x(), 1e-9);
    EXPECT_NEAR(landed.y(), expected.y(), 1e-9);
    // The drawing rendered at reference size and scale 1 must be inked at that pixel.
    const QImage ink = canvas->drawing().image(view.referenceSize(), 1);
    EXPECT_GT(ink.pixelColor(expected.toPoint()).alpha(), 200);
}

TEST_F(Handwriting, MoveModePansAndDrawsNothing)
{
    HandwritingController controller(whiteReference(), 0.9);
    ReferenceCanvasView* view = controller.workspace();
    view->resize(600, 400);
    view->show();
    InkCanvas* canvas = view->canvas();
    // At zoom 1, view and reference pixels coincide, so the pan below is measured in plain pixels.
    canvas->zoomAbout(1, QPointF(300, 200));
    controller.setMoving(true);
    // applyTool passes the controller's state to the canvas, and the test calls it after each
    // change.
    controller.applyTool();
    const QPointF before = canvas->scroll().offset;
    drag(canvas, {{300, 200}, {250, 150}, {200, 100}});
    EXPECT_TRUE(canvas->drawing().strokes.isEmpty());
    // The pointer moved by (-100, -100), and the offset moved the opposite way, by (100, 100).
    EXPECT_EQ(canvas->scroll().offset, before + QPointF(100, 100));

    controller.setMoving(false);
    controller.applyTool();
    scribble(canvas);
    EXPECT_EQ(canvas->drawing().strokes.size(), 1);
}

TEST_F(Handwriting, ErasingEverythingLeavesNoSignature)
{
    HandwritingController controller(whiteReference(), 0.9);
    ReferenceCanvasView* view = controller.workspace();
    view->resize(600, 400);
    view->show();
    scribble(view->canvas());
    EXPECT_FALSE(controller.rendered().isNull());
    controller.setPen(QStringLiteral("eraser"));
    controller.applyTool();
    // The eraser's reach is fixed on screen: sweep the whole drawn area.
    for (int y = 100; y <= 180; y += 6)
        drag(view->canvas(), {{100, y}, {200, y}, {320, y}});
    // The sweep's rows 100 to 178 and x range 100 to 320 cover the scribble's y of 120 to 160 and
    // x of 120 to 300. With nothing left, both the direct and the background render are null.
    EXPECT_TRUE(controller.rendered().isNull());
    EXPECT_TRUE(controller.renderedAsync().result().isNull());
}

TEST_F(Handwriting, PreviewRendersOnceAfterABurstOfChanges)
{
    HandwritingController controller(whiteReference(), 0.9);
    controller.workspace()->resize(600, 400);
    controller.setFinish(HandwritingFinish::rainbow);
    controller.applyTool();
    // Switching to rainbow renders the preview once, even with nothing drawn, and the effect stays
    // hidden while there is no ink.
    ASSERT_TRUE(waitUntil([&] { return controller.previewRenderCount() == 1; }));
    EXPECT_FALSE(controller.workspace()->effectVisible()); // nothing drawn yet

    InkDrawing drawing;
    InkStroke stroke;
    stroke.points = {{{100, 100}, 1}, {{400, 300}, 1}};
    // Five drawing changes in a row produce a single render: after waiting four delays the count
    // is 2, not 6.
    for (int i = 0; i < 5; ++i) {
        drawing.strokes.append(stroke);
        controller.workspace()->canvas()->setDrawing(drawing);
    }
    QTest::qWait(HandwritingController::previewDelayMs * 4);
    EXPECT_EQ(controller.previewRenderCount(), 2);
    EXPECT_TRUE(controller.workspace()->effectVisible());
    // The preview image is 600 by 800, half the reference's size each way.
    EXPECT_EQ(controller.workspace()->effectImage().size(), QSize(600, 800));

    // Back to plain colour: the pending render is dropped and the preview hidden.
    controller.workspace()->canvas()->setDrawing(drawing);
    // The setDrawing just above schedules a render. Switching to plain colour before the delay
    // passes drops it, so the count stays at 2.
    controller.setFinish(HandwritingFinish::color);
    controller.applyTool();
    QTest::qWait(HandwritingController::previewDelayMs * 3);
    EXPECT_EQ(controller.previewRenderCount(), 2);
    EXPECT_FALSE(controller.workspace()->effectVisible());
}

TEST_F(Handwriting, ArrangementFollowsTheSpaceAndKeepsTheDrawing)
{
    struct Case {
        QSize size;
        bool side;
    } cases[] = {{{700, 539}, true}, {{700, 540}, false}, {{699, 400}, false}, {{1400, 900}, false}};
    // Of these sizes, only 700 by 539 is side by side. One pixel taller, or one narrower, is
    // stacked, and so is 1400 by 900.
    for (const Case& c : cases)
        EXPECT_EQ(HandwritingStudio::sideBySide(c.size), c.side) << c.size.width() << "x" << c.size.height();

    auto studio = open();
    EXPECT_FALSE(studio->isSideBySide());
    // Stacked, the pen picker is a SegmentedPicker; side by side, it becomes a QComboBox under the
    // same object name.
    EXPECT_EQ(studio->findChild<QWidget*>(QStringLiteral("signing-tool"))->metaObject()->className(),
              QByteArray("SegmentedPicker"));
    scribble(canvasOf(*studio));
    studio->controller().setWidth(18);
    studio->resize(1100, 500);
    // The short wait lets the rearrangement happen before it is checked.
    QTest::qWait(20);
    EXPECT_TRUE(studio->isSideBySide());
    EXPECT_NE(studio->findChild<QComboBox*>(QStringLiteral("signing-tool")), nullptr);
    EXPECT_EQ(canvasOf(*studio)->drawing().strokes.size(), 1);
    // The stroke and the width of 18 survive the rebuilt controls.
    EXPECT_EQ(studio->controller().width(), 18);
}

TEST_F(Handwriting, ALanguageSwitchRemeasuresThePickers)
{
    auto studio = open();
    studio->resize(1100, 500); // side by side: the pens are a menu
    QTest::qWait(20);
    studio->controller().setFinish(HandwritingFinish::rainbow);
    const QList<QComboBox*> pickers = studio->findChildren<QComboBox*>();
    // Side by side there are two menus: the pens and the one named signing-effect.
    ASSERT_EQ(pickers.size(), 2);
    for (QComboBox* picker : pickers)
        picker->sizeHint(); // measured in English
    // The language preference changes at runtime, and each menu must then be measured again for
    // its French texts.
    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("fr"));
    QTest::qWait(20);
    for (QComboBox* picker : pickers)
        expectMeasuredForItsTexts(picker);
}

TEST_F(Handwriting, EraserSwapsTheToolRowAndKeepsTheValues)
{
    auto studio = open();
    HandwritingController& controller = studio->controller();
    controller.setWidth(18);
    controller.setPen(QStringLiteral("eraser"));
    // With the eraser chosen, a hint row of fixed 34-pixel height is shown in the tool row.
    auto* hint = studio->findChild<QWidget*>(QStringLiteral("signing-eraser-hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->height(), 34);
    controller.setPen(QStringLiteral("marker"));
    EXPECT_FALSE(hint->isVisible());
    auto* width = studio->findChild<QSlider*>(QStringLiteral("signing-width"));
    EXPECT_TRUE(width->isVisible());
    // The slider's two ends map to the controls' minimum and maximum widths.
    width->setValue(width->maximum());
    EXPECT_EQ(controller.width(), HandwritingControls::maximumWidth);
    width->setValue(width->minimum());
    EXPECT_EQ(controller.width(), HandwritingControls::minimumWidth);
}

TEST_F(Handwriting, DoneCancelClearAndUndo)
{
    // Done right after opening: closes, saves nothing.
    {
        auto studio = open();
        studio->done();
        ASSERT_TRUE(waitUntil([&] { return !studio->isVisible(); }));
        // Done with nothing drawn still closes as accepted, yet calls no save.
        EXPECT_EQ(studio->result(), QDialog::Accepted);
        EXPECT_EQ(saves.calls, 0);
    }
    // Draw, Clear, Undo brings the stroke back; Clear again then Done saves nothing.
    {
        auto studio = open();
        InkCanvas* canvas = canvasOf(*studio);
        scribble(canvas);
        // Clearing is an undoable canvas step, so Undo brings the stroke back.
        canvas->clear();
        EXPECT_TRUE(canvas->drawing().isEmpty());
        QTest::keySequence(studio.get(), QKeySequence::Undo);
        EXPECT_EQ(canvas->drawing().strokes.size(), 1);
        canvas->clear();
        studio->done();
        ASSERT_TRUE(waitUntil([&] { return !studio->isVisible(); }));
        // The canvas was cleared before Done, and with no earlier signature there is nothing to
        // save or remove.
        EXPECT_EQ(saves.calls, 0);
    }
    // Draw, Done: one save with an overlay of the reference's size; the
    // studio closes only once the save reports success.
    {
        auto studio = open();
        scribble(canvasOf(*studio));
        studio->done();
        ASSERT_TRUE(waitUntil([&] { return saves.calls == 1; }));
        // The overlay has the reference's size, not the view's.
        EXPECT_EQ(saves.overlay.size(), QSize(1200, 1600));
        // The studio stays open while the save is pending.
        EXPECT_TRUE(studio->isVisible());
        saves.done(std::nullopt);
        // Reporting success closes it within the call, with no wait needed.
        EXPECT_FALSE(studio->isVisible());
        EXPECT_EQ(studio->result(), QDialog::Accepted);
        EXPECT_EQ(saves.calls, 1);
    }
}

TEST_F(Handwriting, FailedSaveKeepsTheStudioOpenWithTheMessage)
{
    auto studio = open();
    scribble(canvasOf(*studio));
    studio->done();
    ASSERT_TRUE(waitUntil([&] { return saves.calls == 1; }));
    // A message passed to the finish callback marks the save as failed. The studio stays open,
    // shows the text in the destructive colour and keeps the stroke.
    saves.done(QStringLiteral("Could not save handwriting."));
    EXPECT_TRUE(studio->isVisible());
    auto* error = studio->findChild<QLabel*>(QStringLiteral("signing-error"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Could not save handwriting."));
    error->ensurePolished();
    EXPECT_EQ(error->palette().color(error->foregroundRole()).rgb(), Theme::destructive().rgb());
    EXPECT_EQ(canvasOf(*studio)->drawing().strokes.size(), 1);
}

TEST_F(Handwriting, EscapeWithInkAsksBeforeDiscarding)
{
    auto studio = open();
    scribble(canvasOf(*studio));
    // Escape with ink on the canvas opens a discard alert instead of closing, and Keep returns to
    // the drawing intact.
    QTest::keyClick(studio.get(), Qt::Key_Escape);
    auto* alert = studio->findChild<AlertDialog*>(QStringLiteral("signing-discard-alert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(studio->isVisible());
    alert->findChild<TaveloButton*>(QStringLiteral("signing-keep"))->click();
    EXPECT_TRUE(studio->isVisible());
    EXPECT_EQ(canvasOf(*studio)->drawing().strokes.size(), 1);

    // Cancel asks the same question.
    studio->cancel();
    alert = studio->findChild<AlertDialog*>(QStringLiteral("signing-discard-alert"));
    ASSERT_NE(alert, nullptr);
    // Throwing the drawing away is the destructive choice, drawn in red.
    TaveloButton* discard = alert->findChild<TaveloButton*>(QStringLiteral("signing-discard"));
    EXPECT_EQ(Theme::destructive().rgb(), discard->displayedFill().rgb());
    discard->click();
    EXPECT_FALSE(studio->isVisible());
    // Discard closes the studio as rejected, with no save.
    EXPECT_EQ(studio->result(), QDialog::Rejected);
    EXPECT_EQ(saves.calls, 0);
}

TEST_F(Handwriting, ReopenedSignatureDoneGivesThePhotoWhatTheStudioShows)
{
    // An earlier signature kept only as pixels, and one kept as strokes.
    InkSignature bitmap;
    // A transparent image of the reference's size with one red pixel at its centre.
    bitmap.drawing.base = QImage(1200, 1600, QImage::Format_ARGB32_Premultiplied);
    bitmap.drawing.base.fill(Qt::transparent);
    bitmap.drawing.base.setPixelColor(600, 800, Qt::red);
    InkSignature strokes;
    InkStroke stroke;
    stroke.points = {{{100, 1400}, 1}, {{500, 1450}, 0.5}};
    strokes.drawing.strokes = {stroke};
    strokes.finish = HandwritingFinish::glitter;
    strokes.ink = Qt::red;

    for (const InkSignature& existing : {bitmap, strokes}) {
        // Unchanged: Escape closes without asking, Done hands nothing over.
        auto studio = open(existing);
        // A reopened studio takes its finish and ink from the signature it is given.
        EXPECT_EQ(studio->controller().finish(), existing.finish);
        EXPECT_EQ(studio->controller().color(), existing.ink);
        // Nothing has changed, so Escape closes at once, without the discard alert.
        QTest::keyClick(studio.get(), Qt::Key_Escape);
        EXPECT_FALSE(studio->isVisible());
        studio = open(existing);
        studio->done();
        EXPECT_FALSE(studio->isVisible());
        EXPECT_EQ(studio->result(), QDialog::Accepted);
        EXPECT_EQ(saves.calls, 0);

        // Cleared: Done takes the signature away (no overlay), as one save.
        studio = open(existing);
        canvasOf(*studio)->clear();
        studio->done();
        ASSERT_TRUE(waitUntil([&] { return saves.calls == 1; }));
        // A null overlay in the save is how clearing asks for the signature's removal.
        EXPECT_TRUE(saves.overlay.isNull());
        saves.done(std::nullopt);
        EXPECT_FALSE(studio->isVisible());
        // Reset so the next kind is counted from 0.
        saves.calls = 0;
    }

    // Strokes reopened with another finish: the same strokes, finished anew.
    auto studio = open(strokes);
    studio->controller().setFinish(HandwritingFinish::rainbow);
    studio->done();
    ASSERT_TRUE(waitUntil([&] { return saves.calls == 1; }));
    EXPECT_FALSE(saves.overlay.isNull());
    // Only the finish changes; the strokes handed over are the ones the studio was given.
    EXPECT_EQ(saves.signature.finish, HandwritingFinish::rainbow);
    EXPECT_EQ(saves.signature.drawing, strokes.drawing);
}

TEST_F(Handwriting, SavingMakesOneUndoStepAndAReadOnlyLibraryFails)
{
    ScopedLibrary library;
    auto previews = std::make_shared<FakePreviewSource>();
    EditorModel model(false, testOptions(previews));
    const PhotoItem photo = makePhoto(QStringLiteral("a"));
    model.append({photo});
    model.select(photo.id);
    const qsizetype steps = model.undoStack().size();

    QImage overlay(800, 600, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    overlay.setPixelColor(10, 10, Qt::blue);
    // result() waits for the background write. The file name it yields resolves through the
    // library's filePath.
    const std::optional<QString> file = HandwritingSignature::writeOverlay(overlay).result();
    ASSERT_TRUE(file);
    EXPECT_TRUE(QFile::exists(library.filePath(*file)));
    // apply records the file with an aspect of 800 / 600 = 1.33, centred at (0.5, 0.5) and
    // spanning the full width, as one undo step.
    ASSERT_TRUE(HandwritingSignature::apply(model, *file, overlay.size()));
    EXPECT_EQ(model.undoStack().size(), steps + 1);
    const FrameSettings settings = model.current()->settings;
    EXPECT_EQ(settings.handwritingFile, file);
    EXPECT_DOUBLE_EQ(*settings.handwritingAspect, 800.0 / 600);
    EXPECT_DOUBLE_EQ(*settings.handwritingX, 0.5);
    EXPECT_DOUBLE_EQ(*settings.handwritingY, 0.5);
    EXPECT_DOUBLE_EQ(*settings.handwritingWidth, 1);
    model.undo();
    EXPECT_FALSE(model.current()->settings.handwritingFile);

    // A library that cannot take files (here: its folder is a plain file).
    QTemporaryDir dir;
    // A plain file where the library folder should be makes the write fail, so the future yields
    // nullopt.
    const QString blocked = dir.filePath(QStringLiteral("not-a-folder"));
    QFile(blocked).open(QIODevice::WriteOnly);
    LibraryPaths::setRootForTesting(blocked);
    EXPECT_FALSE(HandwritingSignature::writeOverlay(overlay).result());
    // Set back to the test's library before the test ends.
    LibraryPaths::setRootForTesting(library.path());
}

TEST_F(Handwriting, ExportShowsTheInkWhereItWasDrawn)
{
    ScopedLibrary library;
    QImage pixels(1200, 800, QImage::Format_RGB32);
    pixels.fill(QColor(240, 240, 240));
    const QString path = library.write(QStringLiteral("photo.jpg"), ImagingFixtures::encode(pixels, "jpeg", 95));
    PhotoItem item = ImagePipeline().inspectNow(ImportedFile{path});
    // Text layers are hidden, so only the ink can colour the sampled point.
    for (TextLayer& layer : item.settings.layers)
        layer.visible = false;

    // The reference the studio gets, and a thick stroke on its bottom right.
    const QSizeF size = HandwritingSignature::referenceSize(item);
    InkDrawing drawing;
    InkStroke stroke;
    stroke.pen = InkPen::monoline;
    stroke.color = QColor(200, 20, 140);
    stroke.width = 40;
    // The stroke is 40 thick and runs 120 wide around a point 80% across and 85% down the
    // reference.
    const QPointF at(size.width() * 0.8, size.height() * 0.85);
    stroke.points = {{at - QPointF(60, 0), 1}, {at + QPointF(60, 0), 1}};
    drawing.strokes = {stroke};
    // Rendered in plain colour, the stroke keeps its own colour rather than the black ink passed
    // in, which the export check below relies on.
    const QImage overlay = InkFinishRenderer::rendered(drawing, HandwritingFinish::color, Qt::black, size);
    const std::optional<QString> file = HandwritingSignature::writeOverlay(overlay).result();
    ASSERT_TRUE(file);
    item.settings = HandwritingSignature::withSignature(item.settings, *file, overlay.size());

    ExportOptions options;
    options.longEdge = 1200;
    options.format = ExportFormat::png;
    const QString exported = ImagePipeline().exportPhotoNow(item, options);
    const QImage out(exported);
    QFile::remove(exported);
    ASSERT_FALSE(out.isNull());
    // Reference coordinates scale to the export by the ratio of widths and of heights. With a
    // reference 600 wide and an export 1200 wide, x 480 would map to 960.
    const QPoint mapped(int(at.x() * out.width() / size.width()), int(at.y() * out.height() / size.height()));
    const QColor ink = out.pixelColor(mapped);
    // Each channel must be within 12 of the stroke's colour.
    EXPECT_NEAR(ink.red(), 200, 12);
    EXPECT_NEAR(ink.green(), 20, 12);
    EXPECT_NEAR(ink.blue(), 140, 12);
    // A fifth of the height above, outside the stroke, the colour differs, so the ink has not
    // spread over the image.
    EXPECT_NE(out.pixelColor(mapped - QPoint(0, out.height() / 5)), ink);
}

TEST_F(Handwriting, TheRealControlsReachTheCanvas)
{
    // Stacked: segmented pickers. Mode and pen are clicked as a person would.
    auto studio = open();
    InkCanvas* canvas = canvasOf(*studio);
    auto* mode = studio->findChild<SegmentedPicker*>(QStringLiteral("signing-mode"));
    auto* pens = studio->findChild<SegmentedPicker*>(QStringLiteral("signing-tool"));
    ASSERT_TRUE(mode && pens);
    // Segment 1 is move mode, which stops drawing; segment 0 brings drawing back.
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(1).center());
    EXPECT_FALSE(canvas->drawingEnabled());
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(0).center());
    EXPECT_TRUE(canvas->drawingEnabled());
    // Segment 4 is the eraser and segment 3 the marker.
    QTest::mouseClick(pens, Qt::LeftButton, {}, pens->segmentRect(4).center());
    EXPECT_TRUE(canvas->tool().eraser);
    QTest::mouseClick(pens, Qt::LeftButton, {}, pens->segmentRect(3).center());
    EXPECT_FALSE(canvas->tool().eraser);
    EXPECT_EQ(canvas->tool().pen, InkPen::marker);

    // Side by side: the pen picker is a menu, chosen from with the keyboard.
    studio->resize(1100, 500);
    ASSERT_TRUE(waitUntil([&] { return studio->isSideBySide(); }));
    auto* menu = studio->findChild<QComboBox*>(QStringLiteral("signing-tool"));
    ASSERT_NE(menu, nullptr);
    menu->setFocus();
    // In the menu, Down from the marker reaches the eraser and Up returns, the same order as the
    // segments.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_TRUE(canvas->tool().eraser);
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(canvas->tool().pen, InkPen::marker);
}

TEST_F(Handwriting, SpaceOverTheDrawingPansWhereverTheFocusIs)
{
    auto studio = open();
    InkCanvas* canvas = canvasOf(*studio);
    // Zoomed to three times the fit, so there is room to pan.
    canvas->zoomAbout(canvas->scroll().zoom * 3, canvas->rect().center());
    auto* mode = studio->findChild<SegmentedPicker*>(QStringLiteral("signing-mode"));
    auto* effect = studio->findChild<QComboBox*>(QStringLiteral("signing-effect"));
    // Parented to the studio, which deletes it.
    auto* typed = new QLineEdit(studio.get()); // a text field keeps its Space
    typed->show();
    const QPoint middle = canvas->rect().center();
    // Space pans only while the pointer is over the drawing, so the pointer is put there first.
    QCursor::setPos(canvas->mapToGlobal(middle));
    for (QWidget* focus : std::initializer_list<QWidget*>{mode, effect, typed}) {
        SCOPED_TRACE(focus->metaObject()->className());
        // Clicked near the left edge to focus each control by mouse; any popup the click opened on
        // a combo is closed again.
        QTest::mouseClick(focus, Qt::LeftButton, {}, QPoint(4, focus->height() / 2));
        if (auto* combo = qobject_cast<QComboBox*>(focus))
            combo->hidePopup();
        focus->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == focus; }));
        const QPointF before = canvas->scroll().offset;
        const qsizetype strokes = canvas->drawing().strokes.size();
        // Holding Space during a drag over the drawing pans instead of drawing for a control
        // focused by a click; the text field is the exception checked below.
        QTest::keyPress(focus, Qt::Key_Space);
        drag(canvas, {middle, middle + QPoint(-40, -30), middle + QPoint(-80, -60)});
        // The click on the drawing may have moved the focus: the key goes up wherever it is.
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
        if (focus == typed) {
            // The text field took the Space, so the drag drew a stroke, which is undone before the
            // next control.
            EXPECT_EQ(typed->text(), QStringLiteral(" "));
            EXPECT_EQ(canvas->drawing().strokes.size(), strokes + 1);
            canvas->undo();
            continue;
        }
        // The drag of (-80, -60) moved the offset by (80, 60), and no stroke was drawn.
        EXPECT_EQ(canvas->scroll().offset, before + QPointF(80, 60));
        EXPECT_EQ(canvas->drawing().strokes.size(), strokes);
        EXPECT_FALSE(effect->view()->isVisible()); // Space opened no popup
        // Released: the mouse draws again.
        drag(canvas, {middle, middle + QPoint(30, 10)});
        EXPECT_EQ(canvas->drawing().strokes.size(), strokes + 1);
        canvas->undo();
    }

    // With the pointer away from the drawing, Space is the control's own.
    mode->setFocus();
    QCursor::setPos(mode->mapToGlobal(QPoint(2, 2)));
    QTest::keyPress(mode, Qt::Key_Space);
    // With the pointer away, the control keeps Space, and the canvas does not enter pan mode.
    EXPECT_FALSE(canvas->panKeyHeld());
    QTest::keyRelease(mode, Qt::Key_Space);

    // A control reached with Tab keeps its Space even over the drawing: it
    // opens the menu, as a keyboard user expects.
    QCursor::setPos(canvas->mapToGlobal(middle));
    // A control focused by Tab keeps its Space even over the drawing.
    effect->setFocus(Qt::TabFocusReason);
    QTest::keyPress(effect, Qt::Key_Space);
    EXPECT_FALSE(canvas->panKeyHeld());
    EXPECT_TRUE(waitUntil([&] { return effect->view()->isVisible(); }));
    effect->hidePopup();
}

TEST_F(Handwriting, MoreMenuShowsSymbolsAndClearInRed)
{
    auto studio = open();
    InkCanvas* canvas = canvasOf(*studio);
    scribble(canvas);
    QTest::mouseClick(studio->findChild<TaveloButton*>(QStringLiteral("signing-more")), Qt::LeftButton);
    SymbolMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = studio->findChild<SymbolMenu*>(QStringLiteral("signing-menu"));
        return menu && menu->isVisible();
    }));
    // Exactly three entries, in this order.
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Undo"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Redo"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Clear"));

    // Every entry carries its symbol; only Clear is drawn in red.
    const QImage shown = menu->grab().toImage();
    const QColor red = Theme::destructive();
    auto redPixels = [&](QAction* action) {
        const QRect row = menu->actionGeometry(action);
        int count = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) {
                // The grab may have more pixels than the widget, so widget positions are scaled
                // into the image before sampling.
                const QColor c = shown.pixelColor(x * shown.width() / menu->width(), y * shown.height() / menu->height());
                // A pixel counts as red when its channel differences from the destructive colour
                // add up to less than 60.
                count += std::abs(c.red() - red.red()) + std::abs(c.green() - red.green()) + std::abs(c.blue() - red.blue()) < 60;
            }
        return count;
    };
    for (QAction* action : actions)
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    EXPECT_EQ(redPixels(actions[0]), 0);
    EXPECT_EQ(redPixels(actions[1]), 0);
    // More than 20 such pixels in the Clear row, and none in the others.
    EXPECT_GT(redPixels(actions[2]), 20);

    // Clear empties the drawing as an undoable step.
    actions[2]->trigger();
    // Triggering Clear empties the canvas, and the canvas's own undo brings the stroke back.
    EXPECT_TRUE(canvas->drawing().isEmpty());
    menu->close();
    canvas->undo();
    EXPECT_EQ(canvas->drawing().strokes.size(), 1);
}

TEST_F(Handwriting, ModeAndEraserShowTheirSymbols)
{
    auto studio = open();
    auto* mode = studio->findChild<SegmentedPicker*>(QStringLiteral("signing-mode"));
    ASSERT_NE(mode, nullptr);
    // The mode segments carry the pencil-tip and hand symbols, in that order.
    EXPECT_EQ(mode->symbols(), (QStringList{QStringLiteral("pencil.tip"), QStringLiteral("hand.draw")}));
    studio->controller().setPen(QStringLiteral("eraser"));
    auto* hint = studio->findChild<QWidget*>(QStringLiteral("signing-eraser-hint"));
    ASSERT_NE(hint, nullptr);
    auto* symbol = hint->findChild<SymbolView*>();
    ASSERT_NE(symbol, nullptr);
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_EQ(symbol->symbol(), QStringLiteral("eraser"));
    // Each one is drawn from the icon set, not left blank.
    for (const QString& name : mode->symbols() + QStringList{symbol->symbol()})
        EXPECT_TRUE(Symbols::exists(name)) << name.toStdString();
}

TEST_F(Handwriting, AWideStackedPanelKeepsTheWidthSliderShort)
{
    auto studio = open();
    studio->resize(1600, 900);
    // A resize may not apply at once, so the test waits for the new width.
    ASSERT_TRUE(waitUntil([&] { return studio->width() == 1600; }));
    QTest::qWait(20);
    ASSERT_FALSE(studio->isSideBySide());
    auto* slider = studio->findChild<QSlider*>(QStringLiteral("signing-width"));
    auto* panel = studio->findChild<QWidget*>(QStringLiteral("signing-controls"));
    // Even with space to spare, the slider stays between half the maximum length and the maximum.
    EXPECT_LE(slider->width(), HandwritingControls::maximumSliderLength);
    EXPECT_GE(slider->width(), HandwritingControls::maximumSliderLength / 2);
    // The row stays centred under the pickers.
    const int middle = slider->mapTo(panel, slider->rect().center()).x();
    // The slider's centre lies within an eighth of the panel's width of the panel's middle.
    EXPECT_NEAR(middle, panel->width() / 2, panel->width() / 8);
}

TEST_F(Handwriting, FrenchHintsNeverStartALineWithPunctuation)
{
    ScopedLanguage french{QStringLiteral("fr")};
    auto studio = open();
    studio->resize(1100, 500);
    ASSERT_TRUE(waitUntil([&] { return studio->isSideBySide(); }));
    for (const char* name : {"signing-hint", "signing-eraser-text"}) {
        auto* label = studio->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        // Wherever the column's width makes the text wrap.
        for (int width = 120; width <= 300; ++width) {
            // Every width from 120 to 300 pixels is tried, so each place the text could wrap is
            // reached.
            QTextLayout layout(label->text(), label->font());
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // Each line's text is trimmed, so a break just before a French space and colon
                // still shows the colon at the start.
                const QString start = label->text().mid(line.textStart(), line.textLength()).trimmed();
                // French puts a space before ; : ? and !, which a line break could leave stranded
                // at the start of a line.
                EXPECT_FALSE(start.startsWith(QLatin1Char(';')) || start.startsWith(QLatin1Char(':'))
                             || start.startsWith(QLatin1Char('?')) || start.startsWith(QLatin1Char('!')))
                    << name << " at " << width << ": " << start.toStdString();
            }
            layout.endLayout();
        }
    }
}
