/*
 * Tests a Filmstrip widget on its own, over an EditorModel fed by a fake preview source, and then
 * inside the full workspace window. FilmstripTest builds the strip in a 600-wide window one row
 * high, with reduce-motion forced on so that layout and scrolling settle at once unless a test
 * turns motion back on. add() appends photos and settles before any check runs. Tests drive the
 * strip by mouse clicks, synthetic context-menu events and direct model calls, then read the
 * result back through cell(), menu(), scroller() and child buttons found by object name.
 * FilmstripInWindowTest checks the strip's visibility and apply-to-all through the real window's
 * model and state.
 */
#include "ui/controls/SymbolMenu.h"
#include "workspace/editor/Filmstrip.h"

#include "WorkspaceFixture.h"

#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/EditedThumbnail.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloFeedbackGlyph.h"
#include "ui/controls/ThumbnailButton.h"
#include "ui/WorkspaceState.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FilmstripTest : public ::testing::Test {
protected:
    // Reduce motion is forced before the strip exists, so the strip never starts an animation. The
    // strip has no layout, so it is sized to the window by hand. Waiting for exposure makes later
    // synthetic clicks land on a mapped widget.
    FilmstripTest()
    {
        Accessibility::shared().setReduceMotionForTesting(true);
        window.resize(600, Filmstrip::rowHeight);
        strip = new Filmstrip(model, state, &window);
        strip->resize(window.size());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The strip is deleted while the model and state members are still alive, because members are
    // destroyed only after this body runs. The motion override is then reset to nullopt so the
    // next test starts from the platform setting.
    ~FilmstripTest() override
    {
        delete strip;
        Accessibility::shared().setReduceMotionForTesting(std::nullopt);
    }

    // The set reads in the order of `names`; the first is selected.
    QList<PhotoItem> add(const QStringList& names)
    {
        // All names go to the model in one append, so a single batch change reaches the strip.
        // Settling afterwards lets cells exist before the caller looks them up.
        QList<PhotoItem> items;
        for (const QString& name : names)
            items << makePhoto(name);
        model.append(items);
        settle();
        return items;
    }
    // Returns null once the strip has no cell for the id, which the removal tests rely on.
    ThumbnailButton* cell(const PhotoItem& photo) const { return strip->cell(photo.id); }
    TaveloButton* button(const char* name) const { return strip->findChild<TaveloButton*>(QString::fromLatin1(name)); }
    // Sends the event synchronously at the cell's centre, giving the position both in cell and
    // global coordinates, then returns whatever menu the strip holds afterwards (null if none
    // opened).
    QMenu* openMenu(ThumbnailButton* target, QContextMenuEvent::Reason reason)
    {
        QContextMenuEvent event(reason, target->rect().center(), target->mapToGlobal(target->rect().center()));
        QApplication::sendEvent(target, &event);
        return strip->menu();
    }

    ScopedLanguage english{QStringLiteral("en")};
    // Declared before model because model's initializer reads it, and members are initialized in
    // declaration order.
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    EditorModel model{false, testOptions(previews)};
    WorkspaceState state;
    QWidget window;
    Filmstrip* strip = nullptr;
};

} // namespace

TEST_F(FilmstripTest, ClickSelectsAndOnlyTheSelectedCellIsMarked)
{
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ASSERT_EQ(model.selected(), photos[0].id);
    EXPECT_TRUE(cell(photos[0])->isMarked());

    QTest::mouseClick(cell(photos[1]), Qt::LeftButton);
    EXPECT_EQ(model.selected(), photos[1].id);
    for (const PhotoItem& photo : photos) {
        const bool selected = photo.id == photos[1].id;
        EXPECT_EQ(cell(photo)->isMarked(), selected) << photo.name.toStdString();
        EXPECT_EQ(cell(photo)->accessibleDescription(), selected ? QStringLiteral("Selected") : QString());
        EXPECT_EQ(cell(photo)->accessibleName(), photo.name);
    }
    // Clicking the selected photo again selects it all the same (reloads its previews).
    const size_t loads = previews->count();
    QTest::mouseClick(cell(photos[1]), Qt::LeftButton);
    // The repeated click counts one more preview load even though the selection did not change.
    EXPECT_EQ(previews->count(), loads + 1);
}

TEST_F(FilmstripTest, CellsAreNamedByPhotoIdAndFollowTheSetsOrder)
{
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B")});
    for (const PhotoItem& photo : photos) {
        // The expected name is the fixed prefix plus the id in upper case without braces, which
        // Filmstrip::cellName is expected to produce.
        const QString name = QStringLiteral("edited-thumbnail-") + photo.id.toString(QUuid::WithoutBraces).toUpper();
        EXPECT_EQ(strip->findChild<ThumbnailButton*>(name), cell(photo));
    }
    // With A moved after B, B's cell must sit to the left of A's.
    model.movePhoto(photos[0].id, photos[1].id); // A after B
    settle();
    EXPECT_LT(cell(photos[1])->x(), cell(photos[0])->x());
    // Moving keeps each cell (and its decoded images).
    EXPECT_EQ(strip->findChild<ThumbnailButton*>(Filmstrip::cellName(photos[0].id)), cell(photos[0]));
}

TEST_F(FilmstripTest, SecondaryClickOrMenuKeyOffersRemovalAndManagement)
{
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});

    // The selected photo goes at once, without a question; the model picks the next.
    QMenu* menu = openMenu(cell(photos[0]), QContextMenuEvent::Mouse);
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    // The menu holds exactly these two entries in this order; a third entry would fail the
    // comparison.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Remove this photo"), QStringLiteral("Manage photos")}));
    // Removing is the destructive entry, drawn in red; managing is not.
    EXPECT_TRUE(SymbolMenu::isDestructive(menu->findChild<QAction*>(QStringLiteral("remove-this-photo"))));
    EXPECT_FALSE(SymbolMenu::isDestructive(menu->findChild<QAction*>(QStringLiteral("manage-photos-menu"))));
    // The action is triggered and the menu closed by hand, because nothing here runs the menu's
    // own loop; settle lets the removal reach the strip.
    menu->findChild<QAction*>(QStringLiteral("remove-this-photo"))->trigger();
    menu->close();
    settle();
    // Three photos less A leaves two, with the selection on B, the next one, and only B's cell
    // marked.
    ASSERT_EQ(model.photos().size(), 2);
    EXPECT_EQ(model.selected(), photos[1].id);
    EXPECT_EQ(cell(photos[0]), nullptr);
    EXPECT_TRUE(cell(photos[1])->isMarked());

    // The keyboard's menu key opens the same menu on the focused cell.
    // (the windowing system turns the key into a keyboard context-menu event)
    cell(photos[2])->setFocus();
    // A Keyboard reason stands for the menu key; the menu must come from the same path as a mouse
    // request.
    menu = openMenu(cell(photos[2]), QContextMenuEvent::Keyboard);
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(QStringLiteral("manage-photos-menu"))->trigger();
    menu->close();
    // Managing photos only turns on the state flag; the set still holds two photos.
    EXPECT_TRUE(state.managePhotos());
    EXPECT_EQ(model.photos().size(), 2);

    // Removing the last photos empties the strip.
    for (const PhotoItem& photo : {photos[1], photos[2]}) {
        // openMenu's result is used directly; each removal clears a cell, so after both the strip
        // has no ThumbnailButton left.
        openMenu(cell(photo), QContextMenuEvent::Mouse)->findChild<QAction*>(QStringLiteral("remove-this-photo"))->trigger();
        settle();
    }
    EXPECT_TRUE(model.photos().isEmpty());
    EXPECT_TRUE(strip->findChildren<ThumbnailButton*>().isEmpty());
}

TEST_F(FilmstripTest, RemovedCellNarrowsAwayWhileItsNeighboursCloseTheGap)
{
    // Motion is turned on so the removed cell animates away instead of leaving at once.
    Accessibility::shared().setReduceMotionForTesting(false);
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    const int placeOfB = cell(photos[1])->x();
    model.removePhotos({photos[1].id});
    // The set and the strip's cells change at once; only the picture lingers.
    EXPECT_EQ(cell(photos[1]), nullptr);
    EXPECT_EQ(strip->findChild<ThumbnailButton*>(Filmstrip::cellName(photos[1].id)), nullptr);
    // Three buttons remain as children: the removed cell lingers for its animation, yet cell() and
    // name lookup no longer find it.
    EXPECT_EQ(strip->findChildren<ThumbnailButton*>().size(), 3);
    ASSERT_TRUE(waitUntil([&] {
        // Posted deferred deletes are flushed on each poll, since the leaving cell is gone only
        // after its deletion event runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return strip->findChildren<ThumbnailButton*>().size() == 2;
    }));
    // C slides left into the x that B held before it left.
    ASSERT_TRUE(waitUntil([&] { return cell(photos[2])->x() == placeOfB; }));

    // Adding and removing again while one is still leaving keeps the order.
    const QList<PhotoItem> more = add({QStringLiteral("D")});
    // A and D are removed back to back while cells may still be leaving; in the end only C's cell
    // must remain.
    model.removePhotos({photos[0].id});
    model.removePhotos({more[0].id});
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return strip->findChildren<ThumbnailButton*>().size() == 1;
    }));
    EXPECT_NE(cell(photos[2]), nullptr);
}

TEST_F(FilmstripTest, StripScrollsTheSelectedCellToItsMiddle)
{
    QStringList names;
    // Twenty-four photos overflow the 600-pixel strip, so the scroll bar has a positive maximum.
    for (int i = 0; i < 24; ++i)
        names << QStringLiteral("Photo %1").arg(i);
    const QList<PhotoItem> photos = add(names);
    QScrollBar* bar = strip->scroller()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Maps the cell's centre into viewport coordinates, so the value already accounts for the
    // current scroll offset.
    const auto middleOf = [&](const PhotoItem& photo) {
        return cell(photo)->mapTo(strip->scroller()->viewport(), cell(photo)->rect().center()).x();
    };
    const int viewportMiddle = strip->scroller()->viewport()->width() / 2;

    // A click, and a selection made by anything else, both scroll.
    QTest::mouseClick(cell(photos[3]), Qt::LeftButton);
    model.select(photos[12].id);
    // The click on photo 3 is overtaken by the later model selection; one pixel of tolerance
    // absorbs rounding in the centre arithmetic.
    ASSERT_TRUE(waitUntil([&] { return std::abs(middleOf(photos[12]) - viewportMiddle) <= 1; }));

    // Near the end the strip stops at its end.
    model.select(photos[23].id);
    // The last photo cannot reach the middle, so the bar stops at its maximum with the photo's
    // centre at or right of the viewport's middle.
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));
    EXPECT_GE(middleOf(photos[23]), viewportMiddle);

    // Clearing the selection leaves the strip where it is.
    const int before = bar->value();
    // A null selection must not move the scroll bar.
    model.setSelected(std::nullopt);
    settle();
    EXPECT_EQ(bar->value(), before);

    // With motion on the strip glides there too.
    Accessibility::shared().setReduceMotionForTesting(false);
    // With motion on, the scroll animates, so only the end position is waited for.
    model.select(photos[8].id);
    ASSERT_TRUE(waitUntil([&] { return std::abs(middleOf(photos[8]) - viewportMiddle) <= 1; }));
}

TEST_F(FilmstripTest, ActionsFollowTheSetAndTheImport)
{
    add({QStringLiteral("A")});
    // The add button shows with one photo; apply-to-all needs at least two.
    EXPECT_TRUE(button("strip-add")->isVisibleTo(strip));
    EXPECT_FALSE(button("apply-to-all")->isVisibleTo(strip));
    add({QStringLiteral("B")});
    EXPECT_TRUE(button("apply-to-all")->isVisibleTo(strip));
    EXPECT_EQ(button("apply-to-all")->accessibleName(), QStringLiteral("Apply to all"));
    // The accessible name is the full phrase while the shown text is shorter.
    EXPECT_EQ(button("apply-to-all")->text(), QStringLiteral("Apply all"));

    state.setImportMode(ImportMode::logo);
    // The add button switches a logo import back to photos and opens the file picker.
    QTest::mouseClick(button("strip-add"), Qt::LeftButton);
    EXPECT_EQ(state.importMode(), ImportMode::photos);
    EXPECT_TRUE(state.filePicker());

    // During an import the add button is off; the strip still selects.
    model.setBusy(true);
    EXPECT_FALSE(button("strip-add")->isEnabled());
    QTest::mouseClick(cell(model.photos()[1]), Qt::LeftButton);
    EXPECT_EQ(model.selected(), model.photos()[1].id);
    model.setBusy(false);
    EXPECT_TRUE(button("strip-add")->isEnabled());

    // The strip only emits applyToSetRequested; in this fixture nothing applies a style or bumps
    // the feedback counter.
    QSignalSpy applied(strip, &Filmstrip::applyToSetRequested);
    QTest::mouseClick(button("apply-to-all"), Qt::LeftButton);
    EXPECT_EQ(applied.count(), 1);
    // Each apply-to-all flashes the apply glyph; the add glyph never flashes.
    state.setApplyFeedback(state.applyFeedback() + 1);
    EXPECT_EQ(button("apply-to-all")->findChild<TaveloFeedbackGlyph*>()->feedbackEvent(), 1);
    EXPECT_EQ(button("strip-add")->findChild<TaveloFeedbackGlyph*>()->feedbackEvent(), 0);
}

TEST_F(FilmstripTest, MissingPhotoFileShowsTheErrorGlyph)
{
    // Fixture photos name library files that do not exist.
    const QList<PhotoItem> photos = add({QStringLiteral("Lost harbour")});
    EditedThumbnail* thumbnail = cell(photos[0])->thumbnail();
    // The fixture's file does not exist, so the thumbnail's load ends in the failed phase, and the
    // tooltip still names the photo.
    ASSERT_TRUE(waitUntil([&] { return thumbnail->phase() == EditedThumbnail::Phase::failed; }));
    EXPECT_EQ(thumbnail->toolTip(), QStringLiteral("Lost harbour"));
}

namespace {

// Uses the workspace fixture's own view, model and state pointers instead of a strip built here.
class FilmstripInWindowTest : public WorkspaceFixture {};

} // namespace

TEST_F(FilmstripInWindowTest, RunsUnderTheStageWhileTheSetHoldsAPhoto)
{
    auto* strip = find<Filmstrip>("filmstrip");
    ASSERT_NE(strip, nullptr);
    // The strip stays hidden while the set is empty and hides again when its last photo goes.
    EXPECT_FALSE(strip->isVisibleTo(view.get()));
    const QList<PhotoItem> photos = addPhotos({QStringLiteral("A")});
    EXPECT_TRUE(strip->isVisibleTo(view.get()));
    EXPECT_NE(strip->cell(photos[0].id), nullptr);
    model->removePhotos({photos[0].id});
    EXPECT_FALSE(strip->isVisibleTo(view.get()));
}

TEST_F(FilmstripInWindowTest, ApplyToAllGivesTheStyleToTheSetInOneStep)
{
    const QList<PhotoItem> photos = addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    // Only the current photo gets the instant style here; apply-to-all must copy it to every
    // photo.
    edit([](FrameSettings& s) { s.style = FrameStyle::instant; });
    const qsizetype undo = model->undoStack().size();
    auto* apply = find<TaveloButton>("apply-to-all");
    QTest::mouseClick(apply, Qt::LeftButton);
    for (const PhotoItem& photo : model->photos())
        EXPECT_EQ(photo.settings.style, FrameStyle::instant) << photo.name.toStdString();
    // The whole copy is one undo step, and it bumps the apply feedback to one and completes the
    // glyph.
    EXPECT_EQ(model->undoStack().size(), undo + 1);
    EXPECT_EQ(state->applyFeedback(), 1);
    EXPECT_TRUE(apply->findChild<TaveloFeedbackGlyph*>()->isCompleted());

    // With one photo left there is nothing to apply to.
    model->removePhotos({photos[1].id});
    // With a single photo applyToSet does nothing, so the feedback counter stays at one.
    view->applyToSet();
    EXPECT_EQ(state->applyFeedback(), 1);
}
