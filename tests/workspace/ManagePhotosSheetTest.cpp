/*
 * Exercises ManagePhotosSheet, a dialog over an EditorModel's photos where the user picks photos,
 * toggles select-all and removes the picks after an AlertDialog confirmation. The fixture shows a
 * host window, appends photos to the model, opens the sheet as a delete-on-close child and finds
 * its parts by object name. The tests follow the pick set into the remove button's text and
 * enabled state, and follow the model after cancel and after confirm. They also cover: closing
 * when the set empties, the texts in each language, and the workspace flag that shows the sheet.
 * The last two check thumbnail reuse from the filmstrip's decodes and the contrast on the dark
 * scheme.
 */
#include "workspace/sheets/ManagePhotosSheet.h"

#include "WorkspaceFixture.h"

#include "document/EditorModel.h"
#include "imaging/pipeline/ThumbnailCache.h"
#include "platform/Haptics.h"
#include "support/AppearanceSupport.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/WorkspaceState.h"
#include "ui/controls/EditedThumbnail.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/ThumbnailButton.h"
#include "ui/dialogs/AlertDialog.h"
#include "ui/style/Theme.h"
#include "workspace/editor/Filmstrip.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ManagePhotosSheetTest : public ::testing::Test {
protected:
    // The host window must be shown and exposed first, so the sheet opened as its child can be
    // exposed and clicked.
    ManagePhotosSheetTest()
    {
        window.resize(900, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The set reads in the order of `names`.
    QList<PhotoItem> add(const QStringList& names)
    {
        // One photo per name goes to the model in a single append call. The returned items give
        // tests the ids that pick and cell need.
        QList<PhotoItem> items;
        for (const QString& name : names)
            items << makePhoto(name);
        model.append(items);
        return items;
    }
    ManagePhotosSheet& open()
    {
        // Each call builds a new sheet. With WA_DeleteOnClose, closing it deletes it, and the
        // QPointer member then reads null, which some tests check.
        sheet = new ManagePhotosSheet(model, &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return *sheet;
    }
    // Clicking a cell toggles that photo's pick, so calling this twice on one photo leaves it
    // unpicked.
    void pick(const PhotoItem& photo) { QTest::mouseClick(sheet->cell(photo.id), Qt::LeftButton); }
    template <typename T = QWidget>
    T* inSheet(const char* name) const
    {
        return sheet->findChild<T*>(QString::fromLatin1(name));
    }
    QAbstractButton* removeButton() const { return inSheet<QAbstractButton>("remove-picked"); }
    // Presses the remove button and answers the confirmation.
    AlertDialog* askToRemove()
    {
        QTest::mouseClick(removeButton(), Qt::LeftButton);
        return sheet->confirmation();
    }
    void answer(AlertDialog* alert, const char* button)
    {
        // Clicks the alert button with the given object name, then runs settle before the caller
        // checks the outcome.
        QTest::mouseClick(alert->findChild<TaveloButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        settle();
    }

    // Members are built in declaration order. The language is set first, and the previews source
    // exists before the model that takes it. The window exists before the sheet pointer that
    // refers to its child.
    ScopedLanguage english{QStringLiteral("en")};
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    EditorModel model{false, testOptions(previews)};
    QWidget window;
    QPointer<ManagePhotosSheet> sheet;
};

} // namespace

TEST_F(ManagePhotosSheetTest, PickingDrivesTheRemoveButton)
{
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    open();
    EXPECT_EQ(inSheet<QLabel>("manage-photos-title")->text(), QStringLiteral("Manage photos"));
    EXPECT_FALSE(removeButton()->isEnabled());
    EXPECT_EQ(removeButton()->text(), QStringLiteral("Select photos to remove"));

    // The remove button counts the picks, as "Remove 1" here, and is disabled again when the count
    // falls to zero.
    pick(photos[1]);
    EXPECT_EQ(sheet->picked(), QSet<QUuid>{photos[1].id});
    EXPECT_TRUE(sheet->cell(photos[1].id)->isMarked());
    EXPECT_FALSE(sheet->cell(photos[0].id)->isMarked());
    EXPECT_TRUE(removeButton()->isEnabled());
    EXPECT_EQ(removeButton()->text(), QStringLiteral("Remove 1"));

    pick(photos[1]);
    EXPECT_TRUE(sheet->picked().isEmpty());
    EXPECT_FALSE(removeButton()->isEnabled());
}

TEST_F(ManagePhotosSheetTest, SelectAllPicksEveryPhotoAndThenNone)
{
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    open();
    auto* selectAll = inSheet<TaveloButton>("select-all");
    pick(photos[0]);
    EXPECT_EQ(selectAll->text(), QStringLiteral("Select all"));

    // With one photo already picked, a click on select-all picks all three and relabels the button
    // "Deselect all". A second click clears every pick.
    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_EQ(sheet->picked().size(), 3);
    EXPECT_TRUE(sheet->allPicked());
    EXPECT_EQ(selectAll->text(), QStringLiteral("Deselect all"));
    EXPECT_EQ(removeButton()->text(), QStringLiteral("Remove 3"));

    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_TRUE(sheet->picked().isEmpty());
    EXPECT_EQ(selectAll->text(), QStringLiteral("Select all"));
}

TEST_F(ManagePhotosSheetTest, SelectAllInAnEmptySetPicksNothing)
{
    open();
    QTest::mouseClick(inSheet<TaveloButton>("select-all"), Qt::LeftButton);
    EXPECT_TRUE(sheet->picked().isEmpty());
    // With no photos, allPicked stays false, so the button keeps "Select all" instead of offering
    // to deselect.
    EXPECT_FALSE(sheet->allPicked());
    EXPECT_EQ(inSheet<TaveloButton>("select-all")->text(), QStringLiteral("Select all"));
}

TEST_F(ManagePhotosSheetTest, RemovalAsksFirstAndCancelKeepsThePicks)
{
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // The photo being edited is one of those to be removed, so confirming must make the model
    // choose another.
    model.select(photos[0].id);
    open();
    pick(photos[0]);
    pick(photos[2]);

    AlertDialog* alert = askToRemove();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Remove 2 from this session? Your original files are not changed."));
    // Cancel leaves all three photos in the model and both picks in place.
    answer(alert, "remove-cancel");
    EXPECT_EQ(model.photos().size(), 3);
    EXPECT_EQ(sheet->picked(), (QSet<QUuid>{photos[0].id, photos[2].id}));

    // successCount is global, so the test records it and expects exactly one more after the
    // confirmed removal.
    const int haptics = Haptics::successCount();
    answer(askToRemove(), "remove-confirm");
    ASSERT_EQ(model.photos().size(), 1);
    EXPECT_EQ(model.photos()[0].id, photos[1].id);
    // The edited photo went: the model chose the next one.
    EXPECT_EQ(model.selected(), photos[1].id);
    // The sheet stays for the rest, with nothing picked.
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->picked().isEmpty());
    // The removed photo's cell leaves the grid, so cell() gives null for its id.
    EXPECT_EQ(sheet->cell(photos[0].id), nullptr);
    EXPECT_EQ(removeButton()->text(), QStringLiteral("Select photos to remove"));
    EXPECT_EQ(Haptics::successCount(), haptics + 1);
    EXPECT_EQ(sheet->removeFeedback(), 1);
}

TEST_F(ManagePhotosSheetTest, SheetClosesWhenTheSetEmpties)
{
    add({QStringLiteral("A"), QStringLiteral("B")});
    open();
    // The spy is attached before the removal so the close that follows is counted.
    QSignalSpy finished(sheet.data(), &QDialog::finished);
    QTest::mouseClick(inSheet<TaveloButton>("select-all"), Qt::LeftButton);
    answer(askToRemove(), "remove-confirm");
    EXPECT_TRUE(model.photos().isEmpty());
    EXPECT_EQ(finished.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Once the deferred delete has run, the QPointer reads null, which shows the delete-on-close
    // sheet was destroyed.
    EXPECT_TRUE(sheet.isNull());
}

TEST_F(ManagePhotosSheetTest, DoneClosesWithoutRemoving)
{
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B")});
    open();
    pick(photos[0]);
    QSignalSpy finished(sheet.data(), &QDialog::finished);
    QTest::mouseClick(inSheet<TaveloButton>("manage-photos-done"), Qt::LeftButton);
    // Done finishes the dialog once and removes nothing, even though a photo was picked.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(model.photos().size(), 2);
}

TEST_F(ManagePhotosSheetTest, TextsInEachLanguage)
{
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    struct Case {
        const char* language;
        const char* title;
        const char* removeTwo;
        const char* question;
    };
    for (const Case& c : {Case{"zh", "管理照片", "移除 2 张", "从编辑列表移除 2 张？原始文件不会被修改。"},
                          Case{"en", "Manage photos", "Remove 2",
                               "Remove 2 from this session? Your original files are not changed."},
                          Case{"fr", "Gérer les photos", "Retirer 2",
                               "Retirer 2 de la session ? Vos fichiers d’origine ne sont pas modifiés."}}) {
        // Each round opens a new sheet in that round's language, picks two photos and checks the
        // title, the button and the question. Reject plus the deferred-delete flush dispose of the
        // sheet before the next round.
        ScopedLanguage language{QString::fromLatin1(c.language)};
        open();
        pick(photos[0]);
        pick(photos[1]);
        EXPECT_EQ(inSheet<QLabel>("manage-photos-title")->text(), QString::fromUtf8(c.title)) << c.language;
        EXPECT_EQ(removeButton()->text(), QString::fromUtf8(c.removeTwo)) << c.language;
        AlertDialog* alert = askToRemove();
        EXPECT_EQ(alert->windowTitle(), QString::fromUtf8(c.question)) << c.language;
        answer(alert, "remove-cancel");
        sheet->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

// Uses the workspace fixture, where the sheet is shown through WorkspaceState's managePhotos flag
// rather than opened directly.
class ManagePhotosPresentationTest : public WorkspaceFixture {};

} // namespace

TEST_F(ManagePhotosPresentationTest, FlagOpensTheSheetAndClosingClearsIt)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    QTest::mouseClick(find<TaveloButton>("manage-photos"), Qt::LeftButton);
    // The workspace button sets the flag, and a set flag is what makes the sheet appear.
    ASSERT_TRUE(state->managePhotos());
    auto* sheet = find<ManagePhotosSheet>("manage-photos-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // A new opening starts with nothing picked.
    sheet->toggleAll();
    QTest::mouseClick(sheet->findChild<TaveloButton*>(QStringLiteral("manage-photos-done")), Qt::LeftButton);
    flushDeletes();
    EXPECT_FALSE(state->managePhotos());
    EXPECT_EQ(find<ManagePhotosSheet>("manage-photos-sheet"), nullptr);

    // Setting the flag directly also builds a sheet, and clearing it removes the sheet once
    // deferred deletes run.
    state->setManagePhotos(true);
    sheet = find<ManagePhotosSheet>("manage-photos-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->picked().isEmpty());
    state->setManagePhotos(false);
    flushDeletes();
    EXPECT_EQ(find<ManagePhotosSheet>("manage-photos-sheet"), nullptr);
}

TEST_F(ManagePhotosSheetTest, GridReusesTheStripsDecodes)
{
    ScopedLibrary library;
    QList<PhotoItem> photos;
    // Each photo is a real 320 by 200 PNG in the scoped library with a blurred backdrop, so its
    // thumbnail needs an actual decode and a background.
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::darkGreen), QColor(Qt::blue)}) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(colour);
        PhotoItem photo = makePhoto(colour.name());
        photo.file = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png");
        photo.width = 320;
        photo.height = 200;
        photo.settings.background = Backdrop::blur;
        ASSERT_TRUE(image.save(library.filePath(photo.file)));
        photos << photo;
    }
    model.append(photos);
    // A cell counts as ready when its thumbnail is in the shown phase and has a non-null
    // background image.
    const auto allShown = [](const QList<ThumbnailButton*>& cells) {
        return std::all_of(cells.cbegin(), cells.cend(), [](ThumbnailButton* cell) {
            return cell->thumbnail()->phase() == EditedThumbnail::Phase::shown
                   && !cell->thumbnail()->background().isNull();
        });
    };
    // The filmstrip shows the set first.
    WorkspaceState state;
    auto* strip = new Filmstrip(model, state, &window);
    strip->show();
    ASSERT_TRUE(waitUntil([&] { return allShown(strip->findChildren<ThumbnailButton*>()); }));
    // This decode count, taken after the filmstrip has shown all three photos, is the baseline.
    // The sheet's cells must not raise it.
    const int decodes = ThumbnailCache::shared().decodeCount();

    // Opening management decodes nothing again.
    open();
    ASSERT_TRUE(waitUntil([&] { return allShown(sheet->findChildren<ThumbnailButton*>()); }));
    EXPECT_EQ(ThumbnailCache::shared().decodeCount(), decodes);
    sheet->reject();
    delete strip;
}

TEST_F(ManagePhotosSheetTest, OnDarkTheEmptyBadgeShowsAndRemoveLooksDestructive)
{
    ScopedAppearance dark(true);
    const QList<PhotoItem> photos = add({QStringLiteral("A"), QStringLiteral("B")});
    open();
    pick(photos[1]);

    // The unpicked badge's ring: two solid pixels on each side of its centre
    // row, in the secondary ink on the surface-coloured disc.
    QWidget* badge = sheet->cell(photos[0].id)->findChild<QWidget*>(QStringLiteral("pick-badge"));
    ASSERT_NE(nullptr, badge);
    const QColor surface = Theme::color(Theme::surface);
    const QImage shown = renderOver(*badge, surface);
    // Counts pixels on the badge's middle row whose contrast with the surface is at least 3. A
    // ring crosses that row twice, two pixels each time, which gives at least 4.
    int solid = 0;
    for (int x = 0; x < shown.width(); ++x)
        solid += contrast(QColor(shown.pixel(x, shown.height() / 2)), surface) >= 3.0;
    EXPECT_GE(solid, 4);

    // "Remove" in the confirmation is the red of destructive actions.
    AlertDialog* alert = askToRemove();
    ASSERT_NE(nullptr, alert);
    auto* remove = alert->findChild<TaveloButton*>(QStringLiteral("remove-confirm"));
    // The confirm button shows the destructive colour with a white label. The cancel button's fill
    // must differ from it.
    EXPECT_EQ(Theme::destructive().rgb(), remove->displayedFill().rgb());
    EXPECT_EQ(QColor(Qt::white), remove->labelColor());
    EXPECT_NE(Theme::destructive().rgb(), alert->findChild<TaveloButton*>(QStringLiteral("remove-cancel"))->displayedFill().rgb());
    answer(alert, "remove-cancel");
}
