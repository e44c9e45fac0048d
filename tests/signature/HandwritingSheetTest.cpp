/*
 * Drives the handwriting studio as the workspace opens it, against a real library folder.
 * openStudio turns the handwriting sheet on in the fixture's state and waits for a
 * HandwritingStudio among the view's children. Done saves a signature image into the library, sets
 * it on the current photo's settings and adds one undo step; Cancel or a failed save leaves the
 * settings and undo stack as they were. signInGlitter gives the later cases a fresh signature
 * whose strokes are kept in a file beside the image. The reopening cases then compare what Done
 * gives the photo with that earlier image.
 */
#include "document/LibraryPaths.h"
#include "signature/HandwritingController.h"
#include "signature/HandwritingSignature.h"
#include "signature/HandwritingStudio.h"
#include "signature/InkFinishRenderer.h"
#include "signature/InkStrokeFile.h"
#include "signature/SignatureControls.h"

#include "support/TestSupport.h"
#include "ui/controls/TaveloButton.h"
#include "workspace/WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Presses at the first point, sends a move with the left button held at every point, the first
// included, then releases at the last.
void drag(InkCanvas* canvas, const QList<QPoint>& points)
{
    QTest::mousePress(canvas, Qt::LeftButton, {}, points.first());
    for (const QPoint& p : points) {
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, points.last());
}

// Around the middle, where the fitted reference always is.
const QPoint scribbleStart(-60, 0), scribbleEnd(60, -10);

// One stroke from 60 left of the centre, through 20 below it, to 60 right and 10 above.
void scribble(InkCanvas* canvas)
{
    const QPoint c = canvas->rect().center();
    drag(canvas, {c + scribbleStart, c + QPoint(0, 20), c + scribbleEnd});
}

// The largest difference of any premultiplied channel between two images
// over `area`.
int largestDifference(const QImage& a, const QImage& b, const QRect& area)
{
    // Both images are converted to premultiplied ARGB first, so fully transparent pixels compare
    // equal whatever colour they carry. The area's bounds are inclusive and must lie inside both
    // images. Example: (255, 200, 10, 10) against (255, 198, 10, 13) gives 3.
    int largest = 0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = area.top(); row <= area.bottom(); ++row)
        for (int column = area.left(); column <= area.right(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

class HandwritingSheet : public WorkspaceFixture {
protected:
    HandwritingStudio* openStudio()
    {
        // The studio appears asynchronously, so it is looked for until it is shown and active; if
        // that never happens, the EXPECT fails and null is returned.
        state->setHandwritingSheet(true);
        HandwritingStudio* studio = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            studio = view->findChild<HandwritingStudio*>();
            // Its shortcuts answer only once its window is active, which a
            // loaded machine can take a while to report.
            return studio && studio->isVisible() && studio->isActiveWindow();
        }));
        return studio;
    }
    // Signs the current photo afresh in red glitter and returns its signature file.
    QString signInGlitter()
    {
        // Removes any signature first, so each call writes a new file rather than reopening the
        // last one.
        HandwritingSignature::remove(*model);
        HandwritingStudio* studio = openStudio();
        if (!studio)
            return {};
        studio->controller().setFinish(HandwritingFinish::glitter);
        studio->controller().setColor(QColor(220, 20, 40));
        scribble(studio->controller().workspace()->canvas());
        studio->done();
        // Waits for the sheet to close after Done, so the settings read below already hold the
        // saved file.
        EXPECT_TRUE(waitUntil([&] { return !state->handwritingSheet(); }));
        flushDeletes();
        // Empty when no signature was set, which callers treat as failure.
        return model->current()->settings.handwritingFile.value_or(QString());
    }
    QImage libraryImage(const QString& name) const { return QImage(library.filePath(name)); }
    QStringList libraryFiles() const { return QDir(library.path()).entryList(QDir::Files, QDir::Name); }

    ScopedLibrary library;
};

} // namespace

TEST_F(HandwritingSheet, DoneSavesOneUndoStepAndRemoveTakesItAway)
{
    const PhotoItem photo = addPhotos({QStringLiteral("a")}).first();
    model->select(photo.id);
    // Undo steps are counted before the studio opens, so the expectations count only what Done and
    // the remove button add.
    const qsizetype steps = model->undoStack().size();

    HandwritingStudio* studio = openStudio();
    ASSERT_NE(studio, nullptr);
    // The studio covers the window and starts from the framed photo.
    EXPECT_EQ(studio->size(), view->window()->size());
    scribble(studio->controller().workspace()->canvas());
    ASSERT_EQ(studio->controller().workspace()->canvas()->drawing().strokes.size(), 1);
    ASSERT_FALSE(studio->controller().rendered().isNull());
    studio->done();
    ASSERT_TRUE(waitUntil([&] { return !state->handwritingSheet(); }));

    const FrameSettings settings = model->current()->settings;
    ASSERT_TRUE(settings.handwritingFile);
    EXPECT_TRUE(QFile::exists(library.filePath(*settings.handwritingFile)));
    // Done adds exactly one undo step for the whole signature.
    EXPECT_EQ(model->undoStack().size(), steps + 1);

    // Controls built on the same model and state show the remove button only while the photo has a
    // signature.
    SignatureControls controls(*model, *state);
    auto* remove = controls.findChild<TaveloButton*>(QStringLiteral("signature-remove"));
    EXPECT_TRUE(model->current()->settings.handwritingFile.has_value());
    EXPECT_FALSE(remove->isHidden());
    remove->click();
    EXPECT_FALSE(model->current()->settings.handwritingFile);
    // Removal is an undo step of its own, the second after opening.
    EXPECT_EQ(model->undoStack().size(), steps + 2);
    EXPECT_TRUE(remove->isHidden());
}

TEST_F(HandwritingSheet, InsideTheStudioUndoStepsThroughStrokesOnly)
{
    const PhotoItem photo = addPhotos({QStringLiteral("a")}).first();
    model->select(photo.id);
    // A model edit made before opening, so the check below can show that the studio's Undo leaves
    // it alone.
    edit([](FrameSettings& s) { s.scale = 0.5; });
    const qsizetype steps = model->undoStack().size();

    HandwritingStudio* studio = openStudio();
    ASSERT_NE(studio, nullptr);
    InkCanvas* canvas = studio->controller().workspace()->canvas();
    scribble(canvas);
    // The Undo shortcut goes to the studio and takes back the stroke only; neither the model's
    // undo stack nor the scale changes.
    QTest::keySequence(studio, QKeySequence::Undo);
    EXPECT_TRUE(canvas->drawing().strokes.isEmpty());
    EXPECT_EQ(model->undoStack().size(), steps);
    EXPECT_DOUBLE_EQ(model->current()->settings.scale, 0.5);
    // Cancel with an empty canvas closes without asking and sets no signature.
    studio->cancel();
    ASSERT_TRUE(waitUntil([&] { return !state->handwritingSheet(); }));
    EXPECT_FALSE(model->current()->settings.handwritingFile);
}

TEST_F(HandwritingSheet, UnwritableLibraryKeepsTheStudioOpenWithTheMessage)
{
    const PhotoItem photo = addPhotos({QStringLiteral("a")}).first();
    model->select(photo.id);
    const qsizetype steps = model->undoStack().size();
    HandwritingStudio* studio = openStudio();
    ASSERT_NE(studio, nullptr);
    scribble(studio->controller().workspace()->canvas());

    // The library folder is a plain file: nothing can be written into it.
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("library"));
    // Creating a plain file at the path the library will be given makes every write into it fail.
    QFile(blocked).open(QIODevice::WriteOnly);
    // Pointing the library root there makes Done's save fail.
    LibraryPaths::setRootForTesting(blocked);
    studio->done();
    auto* error = studio->findChild<QLabel*>(QStringLiteral("signing-error"));
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    // The root is set back as soon as the error shows, so what follows reads the fixture's real
    // library.
    LibraryPaths::setRootForTesting(library.path());
    EXPECT_EQ(error->text(), QStringLiteral("Could not save handwriting."));
    EXPECT_TRUE(studio->isVisible());
    EXPECT_TRUE(state->handwritingSheet());
    // The failed save adds no undo step and keeps the stroke on the canvas for another try.
    EXPECT_EQ(model->undoStack().size(), steps);
    EXPECT_FALSE(model->current()->settings.handwritingFile);
    EXPECT_EQ(studio->controller().workspace()->canvas()->drawing().strokes.size(), 1);
}

TEST_F(HandwritingSheet, ReopeningGivesThePhotoWhatTheStudioShows)
{
    const PhotoItem photo = addPhotos({QStringLiteral("a")}).first();
    model->select(photo.id);

    // Reference points the action says hold ink, or none, afterwards.
    struct Marks {
        // Points in reference coordinates: `inked` must hold ink after the action, `cleared` none;
        // either may be absent.
        std::optional<QPointF> inked, cleared;
    };
    // removed: Done takes the signature away. unchanged: nothing is written. resigned: a new file
    // replaces the old one. Picture says which pixel comparison a resigned case also makes.
    enum class Outcome { removed, unchanged, resigned };
    enum class Picture { any, strokesFinishedAnew, earlierPixelsKept };
    struct Case {
        const char* what;
        bool strokesKept; // false: a library from before strokes were kept
        std::function<Marks(HandwritingStudio&)> act;
        Outcome outcome;
        Picture picture = Picture::any;
    };
    auto canvasOf = [](HandwritingStudio& studio) { return studio.controller().workspace()->canvas(); };
    auto clear = [&](HandwritingStudio& studio) {
        canvasOf(studio)->clear();
        return Marks{};
    };
    auto nothing = [](HandwritingStudio&) { return Marks{}; };
    // Five vertical eraser sweeps, 8 apart from 16 left to 16 right of the stroke's start, cut the
    // start away while the end stays inked.
    auto eraseTheStart = [&](HandwritingStudio& studio) {
        studio.controller().setPen(QStringLiteral("eraser"));
        InkCanvas* canvas = canvasOf(studio);
        const QPoint c = canvas->rect().center();
        for (int dx = -16; dx <= 16; dx += 8)
            drag(canvas, {c + scribbleStart + QPoint(dx, -30), c + scribbleStart + QPoint(dx, 30)});
        // View points become reference points through the canvas's current scroll, since the saved
        // image is in reference coordinates.
        return Marks{ReferenceCanvasGeometry::toReference(c + scribbleEnd, canvas->scroll()),
                     ReferenceCanvasGeometry::toReference(c + scribbleStart, canvas->scroll())};
    };
    auto rainbow = [](HandwritingStudio& studio) {
        studio.controller().setFinish(HandwritingFinish::rainbow);
        return Marks{};
    };
    // A new stroke 120 below the centre, whose middle must be inked afterwards.
    auto rainbowStrokeBelow = [&](HandwritingStudio& studio) {
        studio.controller().setFinish(HandwritingFinish::rainbow);
        InkCanvas* canvas = canvasOf(studio);
        const QPoint c = canvas->rect().center() + QPoint(0, 120);
        drag(canvas, {c + QPoint(-60, 0), c, c + QPoint(60, 0)});
        return Marks{ReferenceCanvasGeometry::toReference(c, canvas->scroll()), {}};
    };
    const Case cases[] = {
        {"clear, done", true, clear, Outcome::removed},
        {"clear an image kept without strokes, done", false, clear, Outcome::removed},
        {"done unchanged", true, nothing, Outcome::unchanged},
        {"done unchanged, image kept without strokes", false, nothing, Outcome::unchanged},
        {"erase the start, done", true, eraseTheStart, Outcome::resigned},
        {"rainbow, done", true, rainbow, Outcome::resigned, Picture::strokesFinishedAnew},
        {"rainbow and a new stroke on an image kept without strokes", false, rainbowStrokeBelow,
         Outcome::resigned, Picture::earlierPixelsKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new glitter signature, so no case depends on another.
        const QString before = signInGlitter();
        ASSERT_FALSE(before.isEmpty());
        // The strokes file is named from the image file. It is read now so the rainbow case can
        // render the same strokes for comparison.
        const QString strokesFile = *FrameSettings::handwritingStrokesFile(before);
        const std::optional<InkStrokeFile::Content> kept = InkStrokeFile::read(strokesFile);
        ASSERT_TRUE(kept);
        if (!c.strokesKept) {
            // Removing the strokes file leaves a bare image, as a library from before strokes were
            // kept would have.
            ASSERT_TRUE(QFile::remove(library.filePath(strokesFile)));
        }
        // A snapshot of the library's files, so the unchanged case can show that nothing was
        // written.
        const QStringList files = libraryFiles();
        const qsizetype steps = model->undoStack().size();

        HandwritingStudio* studio = openStudio();
        ASSERT_NE(studio, nullptr);
        // Strokes reopen with their finish; a bare image as plain pixels.
        EXPECT_EQ(studio->controller().finish(), c.strokesKept ? HandwritingFinish::glitter : HandwritingFinish::color);
        EXPECT_EQ(studio->controller().workspace()->canvas()->drawing().strokes.size(), c.strokesKept ? 1 : 0);
        const Marks marks = c.act(*studio);
        studio->done();
        ASSERT_TRUE(waitUntil([&] { return !state->handwritingSheet(); }));
        flushDeletes();

        const std::optional<QString> after = model->current()->settings.handwritingFile;
        switch (c.outcome) {
        case Outcome::removed:
            EXPECT_FALSE(after);
            EXPECT_EQ(model->undoStack().size(), steps + 1);
            // Undo brings back the earlier file, so removal loses nothing.
            model->undo();
            EXPECT_EQ(model->current()->settings.handwritingFile, before);
            break;
        case Outcome::unchanged:
            EXPECT_EQ(after, before);
            EXPECT_EQ(model->undoStack().size(), steps);
            EXPECT_EQ(libraryFiles(), files);
            break;
        case Outcome::resigned: {
            ASSERT_TRUE(after);
            EXPECT_NE(*after, before);
            EXPECT_EQ(model->undoStack().size(), steps + 1);
            // The earlier image is still in the library after resigning, and the new one has the
            // same size.
            const QImage earlier = libraryImage(before), now = libraryImage(*after);
            ASSERT_EQ(now.size(), earlier.size());
            if (marks.inked) {
                // Above 100 alpha counts as ink; below 8 counts as cleared.
                EXPECT_GT(now.pixelColor(marks.inked->toPoint()).alpha(), 100);
            }
            if (marks.cleared) {
                EXPECT_LT(now.pixelColor(marks.cleared->toPoint()).alpha(), 8);
            }
            if (c.picture == Picture::strokesFinishedAnew) {
                // The kept strokes, rendered afresh in rainbow at the kept reference size, must
                // match the new file within 2 per channel.
                const QImage expected = InkFinishRenderer::rendered(kept->signature.drawing, HandwritingFinish::rainbow,
                                                                    kept->signature.ink, kept->referenceSize);
                EXPECT_LE(largestDifference(now, expected, now.rect()), 2);
            }
            if (c.picture == Picture::earlierPixelsKept) {
                // Only the earlier ink's opaque bounds are compared; within them, the bare image's
                // pixels must survive within 2 per channel.
                EXPECT_LE(largestDifference(earlier, now, InkImages::opaqueBounds(earlier)), 2);
            }
            break;
        }
        }
    }
}
