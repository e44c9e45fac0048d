/*
 * Implements the collage studio's working state: the picked photo ids, the cells built from them,
 * the preset and its layout tree, the look settings, the preview thumbnails and the save. Every
 * mutation ends in touch(), which emits changed so the screens redraw. snapTick_ and selectTick_
 * are counters that the studio turns into haptics. Imports go through the injected importer and
 * carry a generation number, so stale results are dropped. Thumbnails load one at a time in a
 * chain, and finish hands a render input to a CollageSaver whose callback, saveEnded, appends the
 * result to the model. hasChanges compares a Work snapshot against the one taken at construction.
 */
#include "collage/studio/CollageStudioState.h"

#include "collage/CollageGestures.h"
#include "collage/CollageOutput.h"
#include "collage/CollageSaver.h"
#include "core/FutureCallback.h"
#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "document/LibraryPaths.h"
#include "imaging/pipeline/ImagePipeline.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

namespace {

QString setFullMessage()
{
    return AppLanguage::text("这组照片已满 50 张，请先移除一张再保存拼图。",
                             "The set already holds 50 photos. Remove one to add the collage.",
                             "L’ensemble contient déjà 50 photos. Retirez-en une pour ajouter le collage.");
}

// The singular text is used only for exactly one file; any other count fills %1, so 3 gives "3
// files were left out".
QString leftOutMessage(int count)
{
    if (count == 1)
        return AppLanguage::text("一次最多拼 9 张，有 1 个文件未添加。",
                                 "A collage holds 9 photos at most: 1 file was left out.",
                                 "Un collage compte 9 photos au plus : 1 fichier n’a pas été ajouté.");
    return AppLanguage::text(QStringLiteral("一次最多拼 9 张，有 %1 个文件未添加。"),
                             QStringLiteral("A collage holds 9 photos at most: %1 files were left out."),
                             QStringLiteral("Un collage compte 9 photos au plus : %1 fichiers n’ont pas été ajoutés."))
        .arg(count);
}

QString saveFailedMessage()
{
    return AppLanguage::text("无法保存拼图。", "Could not save the collage.", "Impossible d’enregistrer le collage.");
}

// Only the photo is set; offset, zoom and frame keep CollageCell's defaults.
CollageCell newCell(const PhotoItem& photo)
{
    CollageCell cell;
    cell.photo = photo;
    return cell;
}

} // namespace

CollageStudioState::CollageStudioState(EditorModel& model, const QList<QUuid>& seed, Importer importer,
                                       QObject* parent)
    : QObject(parent), model_(model), importer_(std::move(importer))
{
    // Duplicates and ids not in the set are dropped before the cap. A seed of 11 ids with one
    // duplicate and one unknown id keeps the first 9 known ones.
    QList<QUuid> known;
    for (const QUuid& id : seed)
        if (!known.contains(id) && !photosOf({id}).isEmpty())
            known.append(id);
    picked_ = known.mid(0, maxPhotos);
    const QList<PhotoItem> start = photosOf(picked_);
    // While choosing, the preset is only a placeholder: the first two-photo preset. startCollage
    // replaces it with the best fit.
    choosing_ = start.size() < minPhotos;
    preset_ = choosing_ ? CollagePreset::all(minPhotos).first() : CollagePreset::best(start);
    node_ = preset_.node;
    for (const PhotoItem& photo : start)
        cells_.append(newCell(photo));
    source_ = model_.photos().isEmpty() ? 0 : 1;
    // The snapshot is taken after every field is set, so hasChanges starts out false.
    opened_ = work();
}

CollageStudioState::~CollageStudioState() = default;

// ---- derived ----

int CollageStudioState::total() const
{
    // Pending album files count as photos because startCollage imports them before the collage
    // starts.
    return int(picked_.size() + albumItems_.size());
}

double CollageStudioState::aspectValue() const
{
    return CollageAspects::value(aspect_, preset_);
}

CollageStudioState::Work CollageStudioState::work() const
{
    // Aggregate initialization by position, so the order must follow Work's fields. The four {}
    // stand for photos, offsets, zooms and frames, which the loop fills.
    Work w{picked_, albumItems_, preset_.id, preset_.count, node_, {}, {}, {}, {},
           gap_, margin_, radius_, aspect_, background_, filmEdge_};
    for (const CollageCell& cell : cells_) {
        // An empty cell records nullopt, which keeps it distinct from a cell that holds a photo.
        w.photos.append(cell.photo ? std::optional<QUuid>(cell.photo->id) : std::nullopt);
        w.offsets.append(cell.offset);
        w.zooms.append(cell.zoom);
        w.frames.append(cell.frame);
    }
    return w;
}

bool CollageStudioState::hasChanges() const
{
    // Work's defaulted == compares every field, pending album files included.
    return !(work() == opened_);
}

QList<PhotoItem> CollageStudioState::photosOf(const QList<QUuid>& ids) const
{
    QList<PhotoItem> found;
    for (const QUuid& id : ids) {
        const auto& photos = model_.photos();
        // A linear search for each id. The result follows the order of `ids`, and ids the set
        // lacks are skipped.
        const auto it = std::find_if(photos.begin(), photos.end(), [&](const PhotoItem& p) { return p.id == id; });
        if (it != photos.end())
            found.append(*it);
    }
    return found;
}

bool CollageStudioState::hasCell(std::optional<int> slot) const
{
    // False for a missing slot and for one out of range. With 3 cells, slots 0 to 2 pass and slot
    // 3 fails.
    return slot && *slot >= 0 && *slot < cells_.size();
}

void CollageStudioState::touch()
{
    emit changed();
}

// ---- settings ----

void CollageStudioState::setSelected(std::optional<int> slot)
{
    // The assign setters touch even when the value is unchanged.
    assign(selected_, slot);
}

void CollageStudioState::setTab(int tab)
{
    assign(tab_, tab);
}

void CollageStudioState::setGap(double gap)
{
    assign(gap_, gap);
}

void CollageStudioState::setMargin(double margin)
{
    assign(margin_, margin);
}

void CollageStudioState::setRadius(double radius)
{
    assign(radius_, radius);
}

void CollageStudioState::setAspect(CollageAspect aspect)
{
    assign(aspect_, aspect);
}

void CollageStudioState::setBackground(const QColor& colour)
{
    assign(background_, colour);
}

void CollageStudioState::setFilmEdge(const FilmEdge& edge)
{
    assign(filmEdge_, edge);
}

void CollageStudioState::setSource(int source)
{
    assign(source_, source);
}

void CollageStudioState::setAlbumItems(const QStringList& files)
{
    assign(albumItems_, files);
}

void CollageStudioState::setStripItems(const QStringList& files, int leftOut)
{
    // The files are held, and shown, while the import runs; the import's callback clears them.
    stripItems_ = files;
    touch();
    if (files.isEmpty())
        return;
    // startImport drops this callback unless it belongs to the latest import.
    startImport(files, [this, leftOut] {
        if (leftOut > 0) {
            // After what the import itself had to say (unreadable files, a full set).
            const std::optional<QString> earlier = model_.message();
            const QString note = leftOutMessage(leftOut);
            // The note goes on its own line after any message the import already set.
            model_.setMessage(earlier ? *earlier + QLatin1Char('\n') + note : note);
        }
        stripItems_.clear();
        // The rebuild waits until the new photos' previews are loaded. rebuild(false) keeps the
        // current preset if it still fits the new count.
        loadThumbs([this] {
            importing_ = false;
            ++selectTick_;
            rebuild(false);
            touch();
        });
    });
}

// ---- imports ----

// Only ids of photos that are in the set join: an import into a full set
// reports photos the model never added.
void CollageStudioState::addPicked(const QList<QUuid>& ids)
{
    // Skips ids already picked and ids missing from the set. The cap comes afterwards, so overflow
    // is cut from the end.
    for (const QUuid& id : ids)
        if (!picked_.contains(id) && !photosOf({id}).isEmpty())
            picked_.append(id);
    picked_ = picked_.mid(0, maxPhotos);
}

void CollageStudioState::startImport(const QStringList& files, std::function<void()> after)
{
    importing_ = true;
    // Each import raises the generation. A callback compares its number against the latest, so
    // only the newest import finishes.
    const quint64 generation = ++importGeneration_;
    touch();
    // With no importer, importing ends at once and `after` never runs.
    if (!importer_) {
        importing_ = false;
        touch();
        return;
    }
    // The importer may answer after this state is destroyed; the QPointer then reads as null.
    QPointer<CollageStudioState> self(this);
    importer_(files, [self, generation, after = std::move(after)](const QList<QUuid>& ids) {
        // Ends with the studio, and an older import never ends a newer one.
        if (!self || generation != self->importGeneration_)
            return;
        self->addPicked(ids);
        after();
    });
}

// ---- previews ----

void CollageStudioState::loadThumbs(std::function<void()> then)
{
    // `then` is queued even while a load is running, and it runs once that load and any reload
    // have finished.
    if (then)
        thumbWaiters_.append(std::move(then));
    if (thumbsLoading_) {
        // A call during a load asks for one more pass, so photos added in the meantime still get
        // previews.
        thumbsReload_ = true;
        return;
    }
    thumbsLoading_ = true;
    thumbQueue_ = model_.photos();
    loadNextThumb();
}

void CollageStudioState::loadNextThumb()
{
    // Photos already cached are skipped. Only one thumbnail request is in flight: the loop returns
    // after starting it, and its callback continues the chain.
    while (!thumbQueue_.isEmpty()) {
        const PhotoItem photo = thumbQueue_.takeFirst();
        if (thumbs_.contains(photo.id))
            continue;
        onFinished(this, ImagePipeline::shared().thumbnail(photo.file, previewPixel),
                   [this, id = photo.id](const QFuture<QImage>& future) {
                       try {
                           // result() rethrows an exception from the task. Either way the chain
                           // carries on below.
                           thumbs_.insert(id, future.result());
                           emit thumbsChanged();
                       } catch (const QException&) {
                           // The cell and tile keep their empty look.
                       }
                       loadNextThumb();
                   });
        return;
    }
    if (thumbsReload_) {
        thumbsReload_ = false;
        thumbQueue_ = model_.photos();
        loadNextThumb();
        return;
    }
    thumbsLoading_ = false;
    // The waiter list is emptied before it runs, so a waiter that calls loadThumbs again queues
    // for a fresh load rather than this one.
    const auto waiters = std::exchange(thumbWaiters_, {});
    for (const auto& waiter : waiters)
        waiter();
}

// ---- lifecycle ----

void CollageStudioState::rebuild(bool forceBest)
{
    const QList<PhotoItem> photos = photosOf(picked_);
    const qsizetype n = photos.size();
    // With fewer than two real photos, cells and preset stay as they are.
    if (n < minPhotos)
        return;
    // Cells are keyed by photo id, so a photo that stays keeps its offset, zoom and frame even
    // when its slot moves.
    QHash<QUuid, CollageCell> previous;
    for (const CollageCell& cell : cells_)
        if (cell.photo)
            previous.insert(cell.photo->id, cell);

    std::optional<CollagePreset> candidate;
    // The current preset is kept only if it exists for n photos. A three-photo preset with four
    // photos now picked falls back to best.
    if (!forceBest) {
        for (const CollagePreset& p : CollagePreset::all(int(n)))
            if (p.id == preset_.id && p.count == n) {
                candidate = p;
                break;
            }
    }
    cells_.clear();
    for (const PhotoItem& photo : photos) {
        const auto kept = previous.constFind(photo.id);
        // Cells follow the order of picked_.
        cells_.append(kept != previous.cend() ? *kept : newCell(photo));
    }
    const CollagePreset next = candidate ? *candidate : CollagePreset::best(photos);
    // The same preset keeps its tree, so dragged dividers stay where they were.
    if (next.id != preset_.id || next.count != preset_.count) {
        preset_ = next;
        node_ = next.node;
    }
    // Clears a selection past the new cells. Selected slot 3 with 3 cells left is cleared.
    if (selected_ && *selected_ >= n)
        selected_.reset();
    touch();
}

void CollageStudioState::toggle(const PhotoItem& photo)
{
    if (!picked_.contains(photo.id)) {
        // Adding stops at 9, counting pending album files.
        if (total() >= maxPhotos)
            return;
        picked_.append(photo.id);
    } else {
        // On the working screen a photo leaves only while 3 or more are picked, so at least 2
        // remain. The chooser has no floor.
        if (!choosing_ && picked_.size() < 3)
            return;
        picked_.removeAll(photo.id);
    }
    ++selectTick_;
    // In the chooser only picked_ changes; startCollage builds the cells.
    if (!choosing_)
        rebuild(false);
    touch();
}

void CollageStudioState::toggle(const QUuid& id)
{
    const QList<PhotoItem> found = photosOf({id});
    if (!found.isEmpty())
        toggle(found.first());
}

void CollageStudioState::startCollage()
{
    // Pending album files are imported first. After the import and its previews, startCollage runs
    // again with albumItems_ now empty and checks the real photos.
    if (total() < minPhotos || total() > maxPhotos)
        return;
    if (!albumItems_.isEmpty()) {
        startImport(albumItems_, [this] {
            albumItems_.clear();
            loadThumbs([this] {
                importing_ = false;
                startCollage();
                touch();
            });
        });
        return;
    }
    // Starting needs two photos that are really in the set.
    if (photosOf(picked_).size() < minPhotos)
        return;
    // Ignores the placeholder preset and takes the best fit for the photos.
    rebuild(true);
    choosing_ = false;
    touch();
}

void CollageStudioState::choose(const CollagePreset& preset)
{
    preset_ = preset;
    node_ = preset.node;
    // A selection past the new preset's cell count is cleared.
    if (selected_ && *selected_ >= preset.count)
        selected_.reset();
    touch();
}

void CollageStudioState::selectionFeedback()
{
    ++selectTick_;
    touch();
}

// ---- the board ----

void CollageStudioState::tap(int slot)
{
    if (!hasCell(slot))
        return;
    selected_ = slot;
    ++selectTick_;
    touch();
}

void CollageStudioState::snapStep(bool snapped)
{
    // The counter rises only on entering a snap, so resting on a snap point gives a single pulse.
    if (snapped && !lastSnapped_)
        ++snapTick_;
    lastSnapped_ = snapped;
}

void CollageStudioState::pan(int slot, const QRectF& area, QSizeF translation)
{
    if (!hasCell(slot) || !cells_[slot].photo)
        return;
    CollageCell& cell = cells_[slot];
    // The first step records the start. The translation is measured from the pan's start, so each
    // step works from the starting offset rather than adding to the last one.
    if (!dragStart_) {
        dragStart_ = DragStart{cell.offset, cell.zoom};
        selected_ = slot;
    }
    const CollageGestures::Step step =
        CollageGestures::pan(dragStart_->offset, translation, area, cell.photo->size(), cell.zoom);
    snapStep(step.snapped);
    cell.offset = step.offset;
    touch();
}

void CollageStudioState::endPan()
{
    dragStart_.reset();
    lastSnapped_ = false;
    touch();
}

void CollageStudioState::pinch(int slot, double magnification)
{
    if (!hasCell(slot))
        return;
    CollageCell& cell = cells_[slot];
    // Pinch shares dragStart_ with pan. Magnification applies to the zoom at the gesture's start.
    if (!dragStart_)
        dragStart_ = DragStart{cell.offset, cell.zoom};
    cell.zoom = CollageGestures::zoom(dragStart_->zoom, magnification);
    touch();
}

void CollageStudioState::endPinch()
{
    dragStart_.reset();
    touch();
}

void CollageStudioState::dragDivider(const CollageDivider& divider, QPointF point)
{
    const CollageNode* split = node_.at(divider.path);
    // The drag is ignored when the path no longer exists, no longer names a split, or that split's
    // axis differs.
    if (!split || !split->isSplit() || *split->axis != divider.axis)
        return;
    const CollageGestures::Ratio ratio = CollageGestures::dividerRatio(divider, point);
    snapStep(ratio.snapped);
    node_.setRatio(divider.path, ratio.value);
    // The label is shown during the drag; endDividerDrag clears it.
    ratioLabel_ = CollageGestures::ratioLabel(ratio);
    touch();
}

void CollageStudioState::endDividerDrag()
{
    ratioLabel_.reset();
    lastSnapped_ = false;
    touch();
}

bool CollageStudioState::drop(int slot, const QStringList& strings)
{
    if (!hasCell(slot))
        return false;
    // swapSource reads the payload against this slot and the cell count, and gives nothing when
    // the payload is refused.
    const std::optional<int> source = CollageGestures::swapSource(strings, slot, int(cells_.size()));
    if (!source)
        return false;
    // Only the photos swap; frames stay with their slots. Offset and zoom are reset on both cells
    // because they were set for the other photo.
    std::swap(cells_[*source].photo, cells_[slot].photo);
    for (int changed : {*source, slot}) {
        cells_[changed].offset = QSizeF(0, 0);
        cells_[changed].zoom = 1;
    }
    // picked_ is rebuilt in cell order, so a later rebuild keeps the swapped order.
    picked_.clear();
    for (const CollageCell& cell : cells_)
        if (cell.photo)
            picked_.append(cell.photo->id);
    ++selectTick_;
    touch();
    return true;
}

// ---- cell frames ----

void CollageStudioState::setFrame(CellFrame frame)
{
    if (!hasCell(selected_))
        return;
    cells_[*selected_].frame = frame;
    ++selectTick_;
    touch();
}

void CollageStudioState::copyFrame(CopyScope scope)
{
    if (!hasCell(selected_))
        return;
    // CollageFrameCopy chooses the slots from the tree, the aspect and the scope. An empty list
    // changes nothing and gives no pulse.
    const QList<int> targets =
        CollageFrameCopy::targets(node_, aspectValue(), *selected_, scope, int(cells_.size()));
    if (targets.isEmpty())
        return;
    const CellFrame frame = cells_[*selected_].frame;
    for (int slot : targets)
        cells_[slot].frame = frame;
    // A successful copy raises snapTick_, not selectTick_.
    ++snapTick_;
    touch();
}

// ---- saving ----

void CollageStudioState::finish()
{
    // Does nothing during a save, in the chooser, or with fewer than two cells.
    if (saving_ || choosing_ || cells_.size() < minPhotos)
        return;
    // A full set could not take the collage: nothing is rendered or written.
    if (model_.photos().size() >= EditorModel::maxPhotos) {
        model_.setMessage(setFullMessage());
        return;
    }
    const CollageOutput output =
        CollageOutput::make(aspectValue(), preset_, margin_, gap_, filmEdge_);
    CollageRenderer::Input input;
    input.size = output.size;
    input.node = node_;
    input.cells = cells_;
    input.inner = output.inner;
    input.gap = output.gap;
    input.radius = output.radius(node_, radius_);
    input.background = background_;
    input.film = output.film;
    saving_ = true;
    touch();
    CollageSaver::StageHook hook;
    // Adapts the test hook to the saver's typed stages by passing each stage as an int.
    if (saveHook_)
        hook = [saveHook = saveHook_](CollageSaver::Stage stage) { saveHook(int(stage)); };
    // saver_ holds the running save; saveEnded and cancelSave both release it.
    saver_ = std::make_unique<CollageSaver>(
        this, std::move(input), [this](const std::optional<PhotoItem>& item) { saveEnded(item); }, std::move(hook));
}

void CollageStudioState::saveEnded(const std::optional<PhotoItem>& item)
{
    // Saving ends before the outcome is handled, so screens see the end even when the save failed.
    saver_.reset();
    saving_ = false;
    touch();
    if (!item) {
        model_.setMessage(saveFailedMessage());
        return;
    }
    // If the set filled up during the save, the new file is deleted rather than left unlisted.
    if (model_.photos().size() >= EditorModel::maxPhotos) {
        // The set filled up while the collage was being saved.
        if (const auto path = LibraryPaths::resolve(item->file))
            QFile::remove(*path);
        model_.setMessage(setFullMessage());
        return;
    }
    // Appended first, then saved closes the studio.
    model_.append({*item});
    emit saved();
}

void CollageStudioState::cancelSave()
{
    // With no save running there is nothing to stop and no change signal.
    if (!saver_)
        return;
    saver_.reset();
    saving_ = false;
    touch();
}
