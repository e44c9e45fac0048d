#include "document/LibraryPaths.h"
#include "signature/HandwritingController.h"
#include "signature/HandwritingStudio.h"
#include "signature/SignatureControls.h"

#include "support/TestSupport.h"
#include "ui/TaveloButton.h"
#include "workspace/WorkspaceFixture.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

class HandwritingSheet : public WorkspaceFixture {
protected:
    HandwritingStudio* openStudio()
    {
        state->setHandwritingSheet(true);
        HandwritingStudio* studio = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            studio = view->findChild<HandwritingStudio*>();
            return studio && studio->isVisible();
        }));
        return studio;
    }
    ScopedLibrary library;
};

void scribble(InkCanvas* canvas)
{
    // Around the middle, where the fitted reference always is.
    const QPoint c = canvas->rect().center();
    const QPoint points[] = {c + QPoint(-60, 0), c + QPoint(0, 20), c + QPoint(60, -10)};
    QTest::mousePress(canvas, Qt::LeftButton, {}, points[0]);
    for (const QPoint& p : points) {
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, points[2]);
}

} // namespace

TEST_F(HandwritingSheet, DoneSavesOneUndoStepAndRemoveTakesItAway)
{
    const PhotoItem photo = addPhotos({QStringLiteral("a")}).first();
    model->select(photo.id);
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
    EXPECT_EQ(model->undoStack().size(), steps + 1);

    SignatureControls controls(*model, *state);
    auto* remove = controls.findChild<TaveloButton*>(QStringLiteral("signature-remove"));
    EXPECT_TRUE(model->current()->settings.handwritingFile.has_value());
    EXPECT_FALSE(remove->isHidden());
    remove->click();
    EXPECT_FALSE(model->current()->settings.handwritingFile);
    EXPECT_EQ(model->undoStack().size(), steps + 2);
    EXPECT_TRUE(remove->isHidden());
}

TEST_F(HandwritingSheet, InsideTheStudioUndoStepsThroughStrokesOnly)
{
    const PhotoItem photo = addPhotos({QStringLiteral("a")}).first();
    model->select(photo.id);
    edit([](FrameSettings& s) { s.scale = 0.5; });
    const qsizetype steps = model->undoStack().size();

    HandwritingStudio* studio = openStudio();
    ASSERT_NE(studio, nullptr);
    InkCanvas* canvas = studio->controller().workspace()->canvas();
    scribble(canvas);
    QTest::keySequence(studio, QKeySequence::Undo);
    EXPECT_TRUE(canvas->drawing().strokes.isEmpty());
    EXPECT_EQ(model->undoStack().size(), steps);
    EXPECT_DOUBLE_EQ(model->current()->settings.scale, 0.5);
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
    QFile(blocked).open(QIODevice::WriteOnly);
    LibraryPaths::setRootForTesting(blocked);
    studio->done();
    auto* error = studio->findChild<QLabel*>(QStringLiteral("signing-error"));
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    LibraryPaths::setRootForTesting(library.path());
    EXPECT_EQ(error->text(), QStringLiteral("Could not save handwriting."));
    EXPECT_TRUE(studio->isVisible());
    EXPECT_TRUE(state->handwritingSheet());
    EXPECT_EQ(model->undoStack().size(), steps);
    EXPECT_FALSE(model->current()->settings.handwritingFile);
    EXPECT_EQ(studio->controller().workspace()->canvas()->drawing().strokes.size(), 1);
}
