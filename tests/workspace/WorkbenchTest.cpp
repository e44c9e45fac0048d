/*
 * Drives the shown editor window through its start screen, stage, drop handling and inspector,
 * using the shared `WorkspaceFixture`. Tests change the model and the `WorkspaceState` directly or
 * click widgets found by object name, then check visibility, enabled state, undo-stack size and
 * model settings. Preview loads go through the fixture's fake preview source and finish only when
 * `completePreview` finishes them. The template tile tests read `TemplateTileCache`'s render count
 * to tell which edits cause tiles to be drawn again.
 */
#include "WorkspaceFixture.h"

#include "document/BuiltInTemplate.h"
#include "document/DocumentJson.h"
#include "panels/templates/TemplateCard.h"
#include "panels/templates/TemplatesPage.h"
#include "panels/templates/TemplateThumbnail.h"
#include "panels/templates/TemplateTileCache.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/style/Theme.h"
#include "workspace/editor/Inspector.h"
#include "workspace/editor/Workbench.h"
#include "workspace/start/StartCard.h"
#include "workspace/start/StartScreen.h"

#include <QComboBox>
#include <QFileDialog>
#include <QMimeData>
#include <QTextDocumentFragment>

namespace {

class WorkbenchTest : public WorkspaceFixture {
protected:
    // Found through the view on each call, so it always refers to the live view owned by the
    // fixture.
    Workbench& workbench() const { return view->workbench(); }
    StartCard* card(const char* name) const { return find<StartCard>(QString::fromLatin1(name)); }
    bool shows(const char* name) const
    {
        // Null-checked because `find` returns null when no child has that name; a missing widget
        // then counts as not shown.
        QWidget* w = find(QString::fromLatin1(name));
        return w && w->isVisible();
    }
    // Saves the current style under `name` and clears the set again.
    void saveStyle(const QString& name)
    {
        // A photo is added first so that there is a current photo whose settings `savePreset` can
        // save. Removing every photo afterwards returns the window to its empty start-screen state
        // with only the preset left.
        addPhotos({name});
        ASSERT_TRUE(model->savePreset(name));
        QSet<QUuid> all;
        for (const PhotoItem& p : model->photos())
            all.insert(p.id);
        model->removePhotos(all);
    }
    // Completes the latest preview load with a photo of `colour`.
    void completePreview(QColor colour)
    {
        // `count() - 1` is the most recently started load; it is finished with a solid 400x300
        // image so tiles and the canvas have a known colour to sample.
        previews->complete(previews->count() - 1, [&](PreviewImages& images) {
            images.photo = QImage(400, 300, QImage::Format_RGB32);
            images.photo.fill(colour);
        });
    }
    QFileDialog* picker() const
    {
        auto* dialog = find<QFileDialog>(QStringLiteral("photo-picker"));
        // Returns null when the dialog exists but is hidden, so `ASSERT_NE(picker(), nullptr)`
        // checks that the picker is actually on screen.
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
};

} // namespace

TEST_F(WorkbenchTest, StartCardsFollowSavedStylesAndTheBusyFlag)
{
    EXPECT_TRUE(shows("start-screen"));
    EXPECT_TRUE(shows("choose-photos"));
    EXPECT_TRUE(shows("start-collage"));
    // "Use my style" has nothing to offer before any style is saved, so its card starts hidden.
    EXPECT_FALSE(shows("start-my-style"));

    saveStyle(QStringLiteral("Warm"));
    saveStyle(QStringLiteral("Cool"));
    ASSERT_TRUE(shows("start-my-style"));
    QTest::qWait(5); // a later use than the last save, on a millisecond clock
    // The card's detail follows the style used most recently, not the one saved last: "Cool" was
    // saved after "Warm", but marking "Warm" used afterwards must make "Warm" the detail.
    for (const SavedPreset& p : model->presets())
        if (p.name == QStringLiteral("Warm"))
            model->markPresetUsed(p.id);
    EXPECT_EQ(card("start-my-style")->detail(), QStringLiteral("Warm")) << "the style used last";

    model->setBusy(true);
    for (const char* name : {"choose-photos", "start-collage", "start-my-style"})
        EXPECT_FALSE(card(name)->isEnabled()) << name;
    model->setBusy(false);
    for (const char* name : {"choose-photos", "start-collage", "start-my-style"})
        EXPECT_TRUE(card(name)->isEnabled()) << name;
}

TEST_F(WorkbenchTest, StartCardsOpenTheImporterOrTheStudio)
{
    // The mode is set to logo first, so that the card can be seen to reset it to photos before
    // opening the picker.
    state->setImportMode(ImportMode::logo);
    QTest::mouseClick(card("choose-photos"), Qt::LeftButton);
    EXPECT_EQ(state->importMode(), ImportMode::photos);
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->fileMode(), QFileDialog::ExistingFiles);
    picker()->reject();
    // The rejected dialog is deleted later, so deferred deletes are run before checking that the
    // state no longer reports a picker open.
    flushDeletes();
    EXPECT_FALSE(state->filePicker());

    addPhotos({QStringLiteral("A")});
    // A seed is set with no photo selected; opening the studio from the start card must clear that
    // seed rather than reuse it.
    state->setCollageSeed({model->photos().first().id});
    model->setSelected(std::nullopt);
    QTest::mouseClick(card("start-collage"), Qt::LeftButton);
    EXPECT_TRUE(state->collageStudio());
    EXPECT_TRUE(state->collageSeed().isEmpty());
}

TEST_F(WorkbenchTest, FileImporterTakesSeveralFilesOnlyForPhotos)
{
    const struct {
        const char* name;
        ImportMode mode;
        QFileDialog::FileMode fileMode;
    } cases[] = {{"photos", ImportMode::photos, QFileDialog::ExistingFiles},
                 {"background", ImportMode::background, QFileDialog::ExistingFile},
                 {"logo", ImportMode::logo, QFileDialog::ExistingFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state->setImportMode(c.mode);
        state->setFilePicker(true);
        ASSERT_NE(picker(), nullptr);
        EXPECT_EQ(picker()->fileMode(), c.fileMode);
        // Patterns are matched in the joined filter text as given, in mixed case. Every mode must
        // list each format, even though only photos accept several files.
        for (const char* format : {"*.heic", "*.HEIF", "*.webp", "*.tiff", "*.JPG", "*.png", "*.bmp", "*.GIF"})
            EXPECT_TRUE(picker()->nameFilters().join(' ').contains(QLatin1String(format))) << format;
        picker()->reject();
        flushDeletes();
    }
}

// A cancelled picker must also drop the "use my style" request, so a later plain import does not
// pick up the saved style.
TEST_F(WorkbenchTest, CancellingTheUseMyStyleImporterForgetsTheStyle)
{
    saveStyle(QStringLiteral("Warm"));
    QTest::mouseClick(card("start-my-style"), Qt::LeftButton);
    EXPECT_TRUE(state->useMyStyle());
    ASSERT_NE(picker(), nullptr);
    picker()->reject();
    flushDeletes();
    EXPECT_FALSE(state->useMyStyle());
}

TEST_F(WorkbenchTest, StageShowsTheCanvasOnlyWhileAPhotoIsCurrent)
{
    int built = 0;
    std::function<void(const QString&)> editText;
    // The factory counts its calls and keeps the text-edit callback the stage hands it, so the
    // test can see when a canvas is built and can act as the canvas asking to edit a caption.
    workbench().setCanvasFactory([&](QWidget* parent, std::function<void(const QString&)> onEditText) {
        ++built;
        editText = std::move(onEditText);
        return new QWidget(parent);
    });
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(shows("filmstrip-rule"));
    EXPECT_EQ(workbench().canvas(), nullptr);

    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    ASSERT_NE(workbench().canvas(), nullptr);
    EXPECT_TRUE(workbench().canvas()->isVisible());
    EXPECT_FALSE(shows("start-screen"));
    // The canvas sits inset by `canvasPadding` on both axes inside the stage.
    EXPECT_EQ(workbench().canvas()->geometry().topLeft(), QPoint(Workbench::canvasPadding, Workbench::canvasPadding));
    state->setInspectorTab(InspectorTab::adjust);
    // A text-edit request from the canvas must switch the inspector to the text tab and select
    // that layer, whichever tab was open before.
    editText(QStringLiteral("caption"));
    EXPECT_EQ(state->inspectorTab(), InspectorTab::text);
    EXPECT_EQ(state->selectedLayerID(), QStringLiteral("caption"));

    // Another photo keeps the same canvas; no current photo brings the start screen back above the filmstrip.
    model->select(model->photos().last().id);
    // Selecting another photo must reuse the built canvas: `built` stays 1.
    EXPECT_EQ(built, 1);
    model->setSelected(std::nullopt);
    // With no current photo the canvas is dropped (`canvas()` is null), and the start screen shows
    // again with the filmstrip rule.
    EXPECT_EQ(workbench().canvas(), nullptr);
    EXPECT_TRUE(shows("start-screen"));
    EXPECT_TRUE(shows("filmstrip-rule"));
}

TEST_F(WorkbenchTest, DropsAreTakenAsCopiesAndLightTheStartScreen)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent/Beach.jpg"))});
    const QPoint centre = view->rect().center();
    // A file manager offering a move proposes it first.
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    // A source offering both copy and move proposes move; the view must still accept it but switch
    // the action to copy, so the original file is never moved.
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(state->dropTargeted());

    QDropEvent drop(centre, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(view.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_FALSE(state->dropTargeted());
    // The dropped path does not exist, so the import fails quickly; waiting for busy to clear
    // keeps it from running into the checks below or the fixture teardown.
    EXPECT_TRUE(waitUntil([&] { return !model->busy(); }));

    // A source that only moves is refused.
    QDragEnterEvent moveOnly(centre, Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
    EXPECT_FALSE(state->dropTargeted());
}

TEST_F(WorkbenchTest, DropHighlightTurnsSolidAccentWhileTargeted)
{
    QWidget* start = find(QStringLiteral("start-screen"));
    // One pixel inside `highlightInset` from the left edge, halfway down, where the drop highlight
    // is drawn.
    const QPoint edge(StartScreen::highlightInset + 1, start->height() / 2);
    // `grab()` returns an image in device pixels, so the logical point is scaled by the device
    // pixel ratio before sampling.
    const auto sample = [&] { return start->grab().toImage().pixelColor(edge * start->devicePixelRatioF()); };
    const QColor idle = sample();
    state->setDropTargeted(true);
    const QColor lit = sample();
    const QColor accent = Theme::color(Theme::accent);
    // The sum of the per-channel distances to the accent colour must stay under 40, which allows
    // for antialiasing and blending without requiring an exact match.
    EXPECT_LT(std::abs(lit.red() - accent.red()) + std::abs(lit.green() - accent.green())
                  + std::abs(lit.blue() - accent.blue()),
              40);
    EXPECT_NE(idle, lit);
    state->setDropTargeted(false);
    // Turning the target off must restore the exact idle pixel.
    EXPECT_EQ(sample(), idle);
}

TEST_F(WorkbenchTest, InspectorTabsAndContentFollowTheCurrentPhotoAndBusy)
{
    auto* tabs = find<SegmentedPicker>(QStringLiteral("inspector-tabs"));
    QWidget* content = find(QStringLiteral("inspector-pages"));
    EXPECT_FALSE(tabs->isEnabled());
    EXPECT_FALSE(content->isEnabled());
    // The inspector column has a fixed width of `inspectorWidth` even while it is disabled.
    EXPECT_EQ(find("inspector-column")->width(), Workbench::inspectorWidth);

    addPhotos({QStringLiteral("A")});
    EXPECT_TRUE(tabs->isEnabled());
    EXPECT_TRUE(content->isEnabled());
    // Segment 1 is the adjust tab and segment 2 is the text tab; the mouse is clicked at each
    // segment's centre rather than by setting state.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRect(1).center());
    EXPECT_EQ(state->inspectorTab(), InspectorTab::adjust);
    EXPECT_TRUE(shows("inspector-adjust"));

    // Busy disables the page content but leaves the tabs usable, so tabs still switch while an
    // import runs.
    model->setBusy(true);
    EXPECT_TRUE(tabs->isEnabled());
    EXPECT_FALSE(content->isEnabled());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRect(2).center());
    EXPECT_EQ(state->inspectorTab(), InspectorTab::text);
}

TEST_F(WorkbenchTest, StylePickerWritesTheStyleAsOneStep)
{
    addPhotos({QStringLiteral("A")});
    state->setInspectorTab(InspectorTab::adjust);
    auto* picker = find<QComboBox>(QStringLiteral("inspector-style"));
    ASSERT_NE(picker, nullptr);
    const auto undo = model->undoStack().size();
    // `setCurrentIndex` alone is treated like a programmatic refresh; only `activated`, the signal
    // a user's choice sends, must write the style, and it must record exactly one undo step.
    picker->setCurrentIndex(static_cast<int>(FrameStyle::film));
    emit picker->activated(static_cast<int>(FrameStyle::film));
    EXPECT_EQ(model->current()->settings.style, FrameStyle::film);
    EXPECT_EQ(model->undoStack().size(), undo + 1);
    // A refresh from the model shows the style and writes nothing.
    model->undo();
    EXPECT_EQ(picker->currentIndex(), static_cast<int>(FrameStyle::simple));
    EXPECT_EQ(model->current()->settings.style, FrameStyle::simple);
}

TEST_F(WorkbenchTest, TemplateCardAppliesItsTemplateAsOneStep)
{
    addPhotos({QStringLiteral("A")});
    const FrameSettings before = model->current()->settings;
    const auto undo = model->undoStack().size();
    const auto loads = previews->count();
    QTest::mouseClick(find<TemplateCard>(QStringLiteral("template-film")), Qt::LeftButton);

    // The expected settings come from the template applied to the settings as they were before the
    // click, with the model's palette.
    const BuiltInTemplate film = *BuiltInTemplate::fromId(QStringLiteral("film"));
    EXPECT_EQ(model->current()->settings, film.make(before, model->palette()));
    EXPECT_EQ(model->current()->settings.templateID, QStringLiteral("film"));
    EXPECT_EQ(model->undoStack().size(), undo + 1);
    // Applying a template must start one new preview load.
    EXPECT_EQ(previews->count(), loads + 1) << "previews reloaded";
    EXPECT_EQ(state->templateFeedback(), 1);
    auto* filmCard = find<TemplateCard>(QStringLiteral("template-film"));
    for (TemplateCard* card : view->findChildren<TemplateCard*>())
        EXPECT_EQ(card->isSelected(), card == filmCard) << card->objectName().toStdString();
    // The accent frame travels to the new card's tile.
    QWidget* mark = find(QStringLiteral("template-selection"));
    // The expected rectangle is the film card's tile rectangle, aligned to whole pixels and mapped
    // into the selection mark's parent, since `geometry()` is in that parent's coordinates.
    const QRect filmTile(filmCard->mapTo(mark->parentWidget(), TemplateCard::tileRect().toAlignedRect().topLeft()),
                         TemplateCard::tileRect().toAlignedRect().size());
    // Polled, because the mark may reach the new tile only after further events.
    EXPECT_TRUE(waitUntil([&] { return mark->isVisible() && mark->geometry() == filmTile; }));

    // The active card again: still one more step and one more feedback.
    QTest::mouseClick(find<TemplateCard>(QStringLiteral("template-film")), Qt::LeftButton);
    EXPECT_EQ(model->undoStack().size(), undo + 2);
    EXPECT_EQ(state->templateFeedback(), 2);
    model->undo();
    model->undo();
    EXPECT_EQ(model->current()->settings, before);
}

TEST_F(WorkbenchTest, SavedStyleRowsApplyAndDelete)
{
    // The hint is shown only while no style is saved.
    EXPECT_TRUE(shows("saved-styles-hint"));
    addPhotos({QStringLiteral("A")});
    edit([](FrameSettings& s) { s.border = 0.07; });
    ASSERT_TRUE(model->savePreset(QStringLiteral("Thin line")));
    // Saving rebuilds the saved-style list; deferred deletes are run so that replaced widgets are
    // gone before visibility is checked.
    flushDeletes();
    EXPECT_FALSE(shows("saved-styles-hint"));
    edit([](FrameSettings& s) { s.border = 0; });

    const SavedPreset preset = model->presets().first();
    QWidget* row = find(QStringLiteral("saved-style-") + preset.id.toString(QUuid::WithoutBraces));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->findChild<TaveloButton*>(QStringLiteral("saved-style-apply")), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(model->current()->settings.border, 0.07);
    // A style applied from a saved row makes the active template ID "preset-" followed by the
    // preset's UUID, so no built-in card stays selected.
    EXPECT_EQ(model->activeTemplateID(), QStringLiteral("preset-") + DocumentJson::uuidString(preset.id));
    for (TemplateCard* card : view->findChildren<TemplateCard*>())
        EXPECT_FALSE(card->isSelected());
    flushDeletes();

    // The row is looked up again after the deletes run, since the earlier pointer may belong to a
    // row that has been replaced.
    row = find(QStringLiteral("saved-style-") + preset.id.toString(QUuid::WithoutBraces));
    ASSERT_NE(row, nullptr);
    const auto undo = model->undoStack().size();
    auto* trash = row->findChild<TaveloButton*>(QStringLiteral("saved-style-delete"));
    EXPECT_EQ(Theme::destructive(), trash->labelColor()) << "deleting looks destructive";
    QTest::mouseClick(trash, Qt::LeftButton);
    flushDeletes();
    EXPECT_TRUE(model->presets().isEmpty());
    // Deleting a saved style changes the preset list, not a photo, so the undo stack keeps its
    // size.
    EXPECT_EQ(model->undoStack().size(), undo) << "deleting records no step";
    EXPECT_TRUE(shows("saved-styles-hint"));
    EXPECT_EQ(find(QStringLiteral("saved-style-") + preset.id.toString(QUuid::WithoutBraces)), nullptr);
}

// A saved style's name never widens the page: the three template columns,
// "Save current" and the trash stay inside the 380-px column.
TEST_F(WorkbenchTest, ALongStyleNameIsCutToItsRow)
{
    addPhotos({QStringLiteral("A")});
    // The 32-character phrase repeated 8 times gives 256 characters, cut to 200. It holds the
    // markup characters `<`, `>` and `&`, and a double space.
    const QString name = QStringLiteral("Evening  harbour <soft> & grain ").repeated(8).left(200);
    ASSERT_EQ(name.size(), 200);
    ASSERT_TRUE(model->savePreset(name));
    flushDeletes();
    auto* page = find<TemplatesPage>(QStringLiteral("inspector-templates"));
    ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    // The page must be visible and laid out before widths are measured, or the column and viewport
    // sizes would not be final yet.
    settle();

    EXPECT_EQ(find(QStringLiteral("inspector-column"))->width(), 380);
    const int shown = page->viewport()->width();
    EXPECT_LE(page->widget()->width(), shown);
    const QString rowName = QStringLiteral("saved-style-") + model->presets().first().id.toString(QUuid::WithoutBraces);
    const QWidget* row = find(rowName);
    ASSERT_NE(row, nullptr);
    auto* apply = row->findChild<TaveloButton*>(QStringLiteral("saved-style-apply"));
    const QList<QWidget*> rightmost{row->findChild<TaveloButton*>(QStringLiteral("saved-style-delete")),
                                    find(QStringLiteral("save-current-style")), page->cards().at(2)};
    for (const QWidget* w : rightmost) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_LE(w->mapTo(page->viewport(), QPoint(w->width(), 0)).x(), shown);
    }
    // The apply button is narrower than the full name would need, so its label must be cut short.
    EXPECT_LT(apply->width(), apply->fontMetrics().horizontalAdvance(name));
    // The tooltip is read back as HTML and converted to plain text; it must equal the full name,
    // so the markup characters in it are shown as text.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(apply->toolTip()).toPlainText(), name);
    EXPECT_EQ(apply->accessibleName(), name);
}

TEST_F(WorkbenchTest, TemplateTilesDrawThePhotoAndRedrawOnlyWhatChanged)
{
    // The shared cache is cleared so that no tile drawn by an earlier test counts as current, and
    // `renderCount` deltas start from this point.
    TemplateTileCache::shared().clear();
    auto* plain = find<TemplateCard>(QStringLiteral("template-plain"));
    EXPECT_TRUE(plain->thumbnail().image().isNull()) << "no photo: blank";

    addPhotos({QStringLiteral("A")});
    // A photo whose preview has not arrived still draws blank tiles; only `completePreview` gives
    // them an image to draw.
    EXPECT_TRUE(plain->thumbnail().image().isNull()) << "preview still loading: blank";
    completePreview(QColor(200, 20, 20));
    const QList<TemplateCard*> cards = view->findChildren<TemplateCard*>();
    auto* page = find<TemplatesPage>(QStringLiteral("inspector-templates"));
    // A tile counts as settled only when the page has no tile waiting and every card's thumbnail
    // reports it is current.
    const auto allCurrent = [&] {
        return !page->hasPendingTiles()
               && std::all_of(cards.cbegin(), cards.cend(), [](TemplateCard* c) { return c->thumbnail().isCurrent(); });
    };
    ASSERT_TRUE(waitUntil([&] {
        return allCurrent() && std::none_of(cards.cbegin(), cards.cend(),
                                            [](TemplateCard* c) { return c->thumbnail().image().isNull(); });
    }));
    // The photo's red is in the middle of the plain tile.
    const QImage tile = plain->thumbnail().image();
    // The centre of the plain tile must show the photo's red (200, 20, 20), allowing for scaling
    // and blending.
    const QColor centre = tile.pixelColor(tile.width() / 2, tile.height() / 2);
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 80);

    // Every template sets its own inner border: an edit of it changes no tile and draws none.
    const int drawn = TemplateTileCache::shared().renderCount();
    // A border edit leaves every tile as it was, so the render count must not move.
    edit([](FrameSettings& s) { s.border = 0.05; });
    ASSERT_TRUE(waitUntil(allCurrent));
    EXPECT_EQ(TemplateTileCache::shared().renderCount(), drawn);
    // The camera's name shows on some templates: those are drawn again, and the undo finds them all ready.
    edit([](FrameSettings& s) { s.layers[LayerIndex::brand].text = QStringLiteral("Other brand"); });
    ASSERT_TRUE(waitUntil(allCurrent));
    const int afterEdit = TemplateTileCache::shared().renderCount();
    EXPECT_GT(afterEdit, drawn);
    // The brand text edit must redraw only the templates that show it; 14 is the upper bound this
    // test allows.
    EXPECT_LT(afterEdit, drawn + 14);
    // The undo brings back settings whose tiles were already drawn, so they must come from the
    // cache with no new render.
    model->undo();
    ASSERT_TRUE(waitUntil(allCurrent));
    EXPECT_EQ(TemplateTileCache::shared().renderCount(), afterEdit);
    // Switching tabs and back draws nothing either.
    state->setInspectorTab(InspectorTab::adjust);
    state->setInspectorTab(InspectorTab::templates);
    ASSERT_TRUE(waitUntil(allCurrent));
    EXPECT_EQ(TemplateTileCache::shared().renderCount(), afterEdit);

    // Another language changes the sample words: tiles are drawn again.
    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("fr"));
    EXPECT_TRUE(waitUntil([&] { return TemplateTileCache::shared().renderCount() > afterEdit; }));
}
