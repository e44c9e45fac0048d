/*
 * Builds the collage studio dialog. A stacked widget switches between the chooser and a working
 * page that holds the board above the panel, and all three share the single CollageStudioState
 * member. Every changed signal from the state runs refresh, which picks the page from choosing()
 * and plays a haptic whenever the state's snap or select counter has moved. Done, from the panel
 * or from Return, goes through finish to the state. The state's saved signal accepts the dialog,
 * and any rejection cancels a running save. Thumbnails start loading the first time the dialog is
 * shown.
 */
#include "collage/studio/CollageStudio.h"

#include "collage/studio/CollageBoard.h"
#include "collage/studio/CollageChooser.h"
#include "collage/studio/CollagePanel.h"
#include "document/AppLanguage.h"
#include "platform/Haptics.h"
#include "ui/LanguageObserver.h"
#include "ui/TextEntry.h"

#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

// The initializers run in the header's declaration order. state_ comes first, so the chooser,
// board and panel receive a built state. working_ comes before board_ and panel_, which use it as
// their parent.
CollageStudio::CollageStudio(EditorModel& model, const QList<QUuid>& seed, CollageStudioState::Importer importer,
                             QWidget* parent)
    : StudioSheet(QStringLiteral("collage"), parent), state_(model, seed, std::move(importer)),
      faces_(new QStackedWidget(this)), chooser_(new CollageChooser(state_, this)), working_(new QWidget(this)),
      board_(new CollageBoard(state_, working_)), panel_(new CollagePanel(state_, working_))
{
    setObjectName(QStringLiteral("collage-studio"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(faces_);
    auto* column = new QVBoxLayout(working_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(board_, 1);
    column->addWidget(panel_);
    faces_->addWidget(chooser_);
    faces_->addWidget(working_);
    // Opens at the size of the parent's window, or at 1100 by 760 when there is none.
    if (parent && parent->window())
        resize(parent->window()->size());
    else
        resize(1100, 760);

    connect(chooser_, &CollageChooser::cancelRequested, this, &CollageStudio::reject);
    connect(panel_, &CollagePanel::cancelRequested, this, &CollageStudio::reject);
    connect(panel_, &CollagePanel::doneRequested, this, &CollageStudio::finish);
    // A finished save closes the studio as accepted.
    connect(&state_, &CollageStudioState::saved, this, &CollageStudio::accept);
    // However the studio is left without its collage, a save under way ends with it.
    connect(this, &QDialog::rejected, &state_, &CollageStudioState::cancelSave);
    connect(&state_, &CollageStudioState::changed, this, &CollageStudio::refresh);
    // The title is set through LanguageObserver, so it is set again in the new language.
    LanguageObserver::watch(this, [this] { setWindowTitle(AppLanguage::text("拼图", "Collage", "Collage")); });
    // Sets the first page before any change arrives. For example, a seed of two known photos opens
    // straight on the working page.
    refresh();
}

void CollageStudio::refresh()
{
    // The cast gives the conditional operator a common type for CollageChooser* and QWidget*.
    faces_->setCurrentWidget(state_.choosing() ? static_cast<QWidget*>(chooser_) : working_);
    // One haptic per refresh that sees the counter moved, however many steps it rose. A jump from
    // 3 to 5 gives one pulse.
    if (state_.snapTick() != snapTick_) {
        snapTick_ = state_.snapTick();
        Haptics::alignment();
    }
    if (state_.selectTick() != selectTick_) {
        selectTick_ = state_.selectTick();
        Haptics::selection();
    }
}

void CollageStudio::finish()
{
    // Does nothing while the chooser is showing or while the panel's Done is disabled; the state's
    // finish has further guards of its own.
    if (!state_.choosing() && panel_->doneEnabled())
        state_.finish();
}

bool CollageStudio::hasUnsavedWork() const
{
    return state_.hasChanges();
}

QString CollageStudio::discardTitle() const
{
    return AppLanguage::text("放弃这个拼图？", "Discard this collage?", "Abandonner ce collage\u00a0?");
}

QString CollageStudio::discardMessage() const
{
    return AppLanguage::text("你编排的拼图将不会保存。", "What you arranged will not be saved.",
                             "Ce que vous avez composé ne sera pas enregistré.");
}

void CollageStudio::keyPressEvent(QKeyEvent* event)
{
    // Return in a text field confirms that field, which has already taken it; anywhere else it is Done.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !TextEntry::isField(focusWidget())) {
        finish();
        return;
    }
    // Every other key, Escape included, goes to StudioSheet.
    StudioSheet::keyPressEvent(event);
}

void CollageStudio::showEvent(QShowEvent* event)
{
    StudioSheet::showEvent(event);
    // shown_ limits the thumbnail load to the first show, so showing the dialog again does not
    // start it a second time.
    if (!shown_) {
        shown_ = true;
        state_.loadThumbs();
    }
}
