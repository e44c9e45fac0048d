#include "document/EditorModel.h"

#include "core/FutureCallback.h"
#include "document/AppLanguage.h"
#include "document/BuiltInTemplate.h"
#include "document/DocumentJson.h"
#include "document/PreviewSource.h"
#include "document/ReferenceDate.h"
#include "document/Session.h"
#include "document/SessionStore.h"
#include "document/UniqueIds.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int maxUndoSteps = 40;

// Positions of the camera captions, which styling never takes from another photo.
constexpr int captionPositions[] = {LayerIndex::brand, LayerIndex::model, LayerIndex::exif, LayerIndex::date};
const char* const captionIds[] = {"brand", "model", "exif", "date"};

QString readFailureText()
{
    return AppLanguage::text("无法读取照片。", "Could not read this photo.", "Impossible de lire cette photo.");
}

QString missingImagesText(const PreviewImages& images)
{
    QStringList names;
    if (images.backgroundMissing)
        names.append(AppLanguage::text("背景图片", "background image", "image de fond"));
    if (images.watermarkMissing)
        names.append(AppLanguage::text("Logo", "logo", "logo"));
    if (images.handwritingMissing)
        names.append(AppLanguage::text("签名", "signature", "signature"));
    if (names.isEmpty())
        return QString();
    const QString separator = AppLanguage::current() == AppLanguage::zh ? QStringLiteral("、") : QStringLiteral(", ");
    return AppLanguage::text(QStringLiteral("此照片的部分图片无法读取，已略过：%1。"),
                             QStringLiteral("Some images of this photo could not be read and are left out: %1."),
                             QStringLiteral("Certaines images de cette photo sont illisibles et ont été omises : %1."))
        .arg(names.join(separator));
}

// The caption texts of `from`, by position, replace those of `to`.
void keepCaptionTexts(QList<TextLayer>& to, const QList<TextLayer>& from)
{
    for (const int k : captionPositions) {
        if (k < to.size() && k < from.size())
            to[k].text = from[k].text;
    }
}

// Position of the first layer with `id`, or -1.
qsizetype layerIndex(const QList<TextLayer>& layers, const QString& id)
{
    const auto it = std::find_if(layers.cbegin(), layers.cend(), [&](const TextLayer& l) { return l.id == id; });
    return it == layers.cend() ? -1 : it - layers.cbegin();
}

// The style's film options with the frame number moved on by `offset`.
void advanceFilmNumber(FrameSettings& settings, long long offset)
{
    FilmOptions film = settings.filmOrDefault();
    film.number = advancedFrameNumber(film.number, offset);
    settings.film = film;
}

} // namespace

struct EditorModel::Private {
    Private(EditorModel* q, EditorModelOptions o, bool persistent)
        : q(q)
        , options(std::move(o))
        , store(persistent, options.saveDelay,
                SessionStoreHooks{[this] { return session(); }, [q] { return q->retainedFiles(); },
                                  [this](const QString& text) { setMessage(text); }})
    {
    }

    EditorModel* q;
    EditorModelOptions options;

    QList<PhotoItem> photos;
    std::optional<QUuid> selected;
    QList<SavedPreset> presets;
    std::optional<FrameSettings> lastStyle;
    QImage preview;
    QImage backgroundPreview;
    QImage watermarkPreview;
    QImage handwritingPreview;
    QList<Ink> palette;
    bool previewFailed = false;
    bool busy = false;
    std::optional<QString> message;
    QString importProgress;
    QList<EditSnapshot> undoStack;
    QList<EditSnapshot> redoStack;

    std::optional<QString> loadedFile;
    QImage loadedImage;
    CancelToken loadCancel;

    // Last, so it goes first: its final save still reads the fields above.
    SessionStore store;

    // ---- field writes with their signals ----
    void photosWereChanged() { emit q->photosChanged(); }

    void setSelection(std::optional<QUuid> id)
    {
        if (selected == id)
            return;
        selected = id;
        emit q->selectedChanged();
    }

    void setImage(QImage& field, const QImage& value, void (EditorModel::*changed)())
    {
        if (field.isNull() && value.isNull())
            return;
        field = value;
        emit(q->*changed)();
    }

    void setPalette(const QList<Ink>& value)
    {
        if (palette == value)
            return;
        palette = value;
        emit q->paletteChanged();
    }

    void setPreviewFailed(bool value)
    {
        if (previewFailed == value)
            return;
        previewFailed = value;
        emit q->previewFailedChanged();
    }

    void setMessage(const std::optional<QString>& value)
    {
        if (message == value)
            return;
        message = value;
        emit q->messageChanged();
    }

    void setUndoStack(QList<EditSnapshot> value)
    {
        undoStack = std::move(value);
        emit q->undoStackChanged();
    }

    void setRedoStack(QList<EditSnapshot> value)
    {
        redoStack = std::move(value);
        emit q->redoStackChanged();
    }

    void clearPhotoAndBackgroundPreviews()
    {
        setImage(preview, QImage(), &EditorModel::previewChanged);
        setImage(backgroundPreview, QImage(), &EditorModel::backgroundPreviewChanged);
        setPreviewFailed(false); // a failure belonged to the photo shown before
    }

    void clearAllPreviews()
    {
        clearPhotoAndBackgroundPreviews();
        setImage(watermarkPreview, QImage(), &EditorModel::watermarkPreviewChanged);
        setImage(handwritingPreview, QImage(), &EditorModel::handwritingPreviewChanged);
    }

    // ---- document ----
    int indexOf(const QUuid& id) const
    {
        for (int i = 0; i < photos.size(); ++i) {
            if (photos[i].id == id)
                return i;
        }
        return -1;
    }

    int currentIndex() const { return selected ? indexOf(*selected) : -1; }

    void rememberCurrentStyle()
    {
        const int i = currentIndex();
        if (i >= 0)
            lastStyle = photos[i].settings;
    }

    Session session() const { return Session{photos, selected, presets, lastStyle}; }

    // ---- undo ----
    EditSnapshot snapshot(const QSet<QUuid>& ids) const
    {
        EditSnapshot snap;
        for (const PhotoItem& photo : photos) {
            if (ids.contains(photo.id) && !snap.settings.contains(photo.id))
                snap.settings.insert(photo.id, photo.settings);
        }
        snap.selected = selected;
        return snap;
    }

    EditSnapshot snapshotOfAll() const
    {
        QSet<QUuid> ids;
        for (const PhotoItem& photo : photos)
            ids.insert(photo.id);
        return snapshot(ids);
    }

    void record(const EditSnapshot& snap)
    {
        if (snap.settings.isEmpty())
            return;
        QList<EditSnapshot> stack = undoStack;
        stack.append(snap);
        if (stack.size() > maxUndoSteps)
            stack.removeFirst();
        setUndoStack(std::move(stack));
        setRedoStack({});
    }

    void restore(const EditSnapshot& snap)
    {
        for (PhotoItem& photo : photos) {
            const auto it = snap.settings.constFind(photo.id);
            if (it != snap.settings.cend())
                photo.settings = *it;
        }
        photosWereChanged();
        if (snap.selected && indexOf(*snap.selected) >= 0 && selected != snap.selected) {
            setSelection(snap.selected);
            clearAllPreviews();
        }
        rememberCurrentStyle();
        q->scheduleSave(true);
        q->loadPreview();
    }

    // Moves the last record of `from` to be applied, leaving its counterpart on `to`.
    void step(QList<EditSnapshot> from, QList<EditSnapshot> to, bool undoing)
    {
        if (from.isEmpty())
            return;
        const EditSnapshot record = from.takeLast();
        QSet<QUuid> ids;
        for (auto it = record.settings.cbegin(); it != record.settings.cend(); ++it)
            ids.insert(it.key());
        to.append(snapshot(ids));
        setUndoStack(undoing ? std::move(from) : std::move(to));
        setRedoStack(undoing ? std::move(to) : std::move(from));
        restore(record);
    }

    // ---- session file ----
    void loadSession()
    {
        std::optional<Session> restored = store.open();
        if (!restored)
            return;
        photos = std::move(restored->photos);
        selected = restored->selected;
        presets = std::move(restored->presets);
        lastStyle = std::move(restored->lastStyle);
        readUnknownSizes();
        q->scheduleSave(true);
    }

    // A stored size that is no usable pixel size (zero, negative, fractional,
    // absurd) was set to 0 x 0 and is read again from the photo's file, off
    // the GUI thread. Until then, and for good when the file cannot be read,
    // the size is unknown: the photo shows no picture and its export fails as
    // unreadable.
    void readUnknownSizes()
    {
        for (const PhotoItem& photo : std::as_const(photos)) {
            if (PreviewSource::isUsableSize(photo.width, photo.height))
                continue;
            onFinished(q, options.previewSource->photoSize(photo.file),
                       [this, id = photo.id, file = photo.file](QFuture<QSize> done) { sizeRead(done, id, file); });
        }
    }

    void sizeRead(QFuture<QSize> done, const QUuid& id, const QString& file)
    {
        try {
            done.waitForFinished(); // rethrows the read's failure
        } catch (...) {
            return;
        }
        const int i = indexOf(id);
        if (done.resultCount() == 0 || i < 0 || photos[i].file != file)
            return;
        const QSize size = done.result();
        if (!PreviewSource::isUsableSize(size.width(), size.height()))
            return;
        photos[i].width = size.width();
        photos[i].height = size.height();
        photosWereChanged();
        q->scheduleSave(true);
    }

    // ---- previews ----
    void finishPreview(QFuture<PreviewImages> done, const CancelToken& cancel, const PhotoItem& item)
    {
        if (cancel.isCancelled())
            return;
        try {
            done.waitForFinished(); // rethrows the load's failure
        } catch (...) {
            setMessage(readFailureText());
            if (selected == item.id)
                setPreviewFailed(true);
            return;
        }
        if (done.resultCount() == 0 || selected != item.id)
            return;
        const PreviewImages images = done.result();
        setPreviewFailed(false);
        loadedFile = item.file;
        loadedImage = images.photo;
        setImage(preview, images.photo, &EditorModel::previewChanged);
        setImage(backgroundPreview, images.background.value_or(QImage()), &EditorModel::backgroundPreviewChanged);
        setImage(watermarkPreview, images.watermark, &EditorModel::watermarkPreviewChanged);
        setImage(handwritingPreview, images.handwriting, &EditorModel::handwritingPreviewChanged);
        setPalette(images.palette);
        const QString missing = missingImagesText(images);
        if (!missing.isEmpty())
            setMessage(missing);
    }
};

// ---- construction ----------------------------------------------------------

EditorModel::EditorModel(bool loadSession, EditorModelOptions options, QObject* parent)
    : QObject(parent)
    , d(new Private(this, std::move(options), loadSession))
{
    Q_ASSERT_X(d->options.previewSource, "EditorModel", "built without a preview source");
    if (!loadSession)
        return;
    d->loadSession();
    loadPreview();
}

EditorModel::~EditorModel()
{
    // The session store, going first of the model's fields, writes a pending
    // save: the user's last edit is not dropped.
    d->loadCancel.cancel();
    delete d;
}

// ---- published fields -------------------------------------------------------

const QList<PhotoItem>& EditorModel::photos() const { return d->photos; }
std::optional<QUuid> EditorModel::selected() const { return d->selected; }
void EditorModel::setSelected(std::optional<QUuid> id) { d->setSelection(id); }
const QList<SavedPreset>& EditorModel::presets() const { return d->presets; }
const std::optional<FrameSettings>& EditorModel::lastStyle() const { return d->lastStyle; }
const QImage& EditorModel::preview() const { return d->preview; }
const QImage& EditorModel::backgroundPreview() const { return d->backgroundPreview; }
const QImage& EditorModel::watermarkPreview() const { return d->watermarkPreview; }
const QImage& EditorModel::handwritingPreview() const { return d->handwritingPreview; }
bool EditorModel::previewFailed() const { return d->previewFailed; }
const QList<Ink>& EditorModel::palette() const { return d->palette; }
bool EditorModel::busy() const { return d->busy; }

void EditorModel::setBusy(bool busy)
{
    if (d->busy == busy)
        return;
    d->busy = busy;
    emit busyChanged();
}

const std::optional<QString>& EditorModel::message() const { return d->message; }
void EditorModel::setMessage(std::optional<QString> message) { d->setMessage(message); }
const QString& EditorModel::importProgress() const { return d->importProgress; }

void EditorModel::setImportProgress(const QString& text)
{
    if (d->importProgress == text)
        return;
    d->importProgress = text;
    emit importProgressChanged();
}

const QList<EditSnapshot>& EditorModel::undoStack() const { return d->undoStack; }
const QList<EditSnapshot>& EditorModel::redoStack() const { return d->redoStack; }

// ---- document operations ----------------------------------------------------

std::optional<PhotoItem> EditorModel::current() const
{
    const int i = d->currentIndex();
    if (i < 0)
        return std::nullopt;
    return d->photos[i];
}

void EditorModel::update(const FrameSettings& settings)
{
    const int i = d->currentIndex();
    if (i < 0 || !settings.isFinite())
        return;
    d->photos[i].settings = settings;
    d->photosWereChanged();
    d->lastStyle = settings;
    scheduleSave(true);
}

void EditorModel::select(const QUuid& id)
{
    d->setSelection(id);
    d->rememberCurrentStyle();
    d->clearPhotoAndBackgroundPreviews();
    loadPreview();
    scheduleSave(true);
}

void EditorModel::append(const QList<PhotoItem>& items)
{
    const qsizetype room = std::max<qsizetype>(0, maxPhotos - d->photos.size());
    QList<PhotoItem> taken = items.first(std::min(room, items.size()));
    QSet<QUuid> inSet;
    for (const PhotoItem& photo : std::as_const(d->photos))
        inSet.insert(photo.id);
    renewRepeatedIds(taken, inSet);
    if (!taken.isEmpty()) {
        d->photos = taken + d->photos;
        d->photosWereChanged();
        select(taken.first().id);
    }
    // New photos name files just written into the library (an import's
    // copies, a collage): the session names them at once, so a crash cannot
    // leave them unreferenced.
    scheduleSave(taken.isEmpty());
}

void EditorModel::movePhoto(const QUuid& moved, const QUuid& before)
{
    if (moved == before)
        return;
    const int from = d->indexOf(moved);
    const int to = d->indexOf(before);
    if (from < 0 || to < 0)
        return;
    // The target's position before the removal: towards the front the photo
    // lands just before the target, towards the end just after it.
    d->photos.insert(to, d->photos.takeAt(from));
    d->photosWereChanged();
    scheduleSave(true);
}

void EditorModel::removePhotos(const QSet<QUuid>& ids)
{
    if (ids.isEmpty())
        return;
    const bool selectionRemoved = !d->selected || ids.contains(*d->selected);
    d->photos.removeIf([&](const PhotoItem& photo) { return ids.contains(photo.id); });
    d->photosWereChanged();
    if (selectionRemoved) {
        d->setSelection(d->photos.isEmpty() ? std::nullopt : std::optional(d->photos.first().id));
        d->clearPhotoAndBackgroundPreviews();
    }
    d->setUndoStack({});
    d->setRedoStack({});
    loadPreview();
    scheduleSave(true);
}

// ---- previews -----------------------------------------------------------------

void EditorModel::loadPreview()
{
    d->loadCancel.cancel();
    const std::optional<PhotoItem> item = current();
    if (!item) {
        d->clearAllPreviews();
        d->setPalette({});
        d->loadedFile.reset();
        d->loadedImage = QImage();
        return;
    }
    const CancelToken cancel;
    d->loadCancel = cancel;
    const QImage decoded = d->loadedFile == item->file ? d->loadedImage : QImage();
    const QFuture<PreviewImages> load = d->options.previewSource->load(*item, decoded, cancel);
    onFinished(this, load, [this, cancel, item = *item](QFuture<PreviewImages> done) {
        d->finishPreview(done, cancel, item);
    });
}

// ---- undo and redo ------------------------------------------------------------

void EditorModel::checkpoint()
{
    if (d->selected)
        d->record(d->snapshot({*d->selected}));
}

void EditorModel::undo()
{
    d->step(d->undoStack, d->redoStack, true);
}

void EditorModel::redo()
{
    d->step(d->redoStack, d->undoStack, false);
}

// ---- import styling, apply-to-all, saved styles ------------------------------

FrameSettings EditorModel::styleForImport(const std::optional<FrameSettings>& explicitStyle, bool fromHome,
                                          std::optional<bool> autoApply) const
{
    if (explicitStyle)
        return *explicitStyle;
    if (fromHome)
        return BuiltInTemplate(BuiltInTemplate::plain).make(FrameSettings{}, {});
    if (autoApply.value_or(autoApplyLastStyle()) && d->lastStyle)
        return *d->lastStyle;
    return FrameSettings{};
}

void EditorModel::importPhotos(const QList<PhotoItem>& items, const std::optional<FrameSettings>& style,
                               std::optional<bool> autoApply)
{
    importPhotos(items, style, autoApply, CancelToken());
}

void EditorModel::importPhotos(const QList<PhotoItem>& items, const std::optional<FrameSettings>& style,
                               std::optional<bool> autoApply, const CancelToken& cancel)
{
    if (cancel.isCancelled())
        return;
    const FrameSettings chosen = style ? *style : styleForImport(std::nullopt, false, autoApply);
    const qsizetype room = std::max<qsizetype>(0, maxPhotos - d->photos.size());
    const qsizetype accepted = std::min(room, items.size());
    QList<PhotoItem> styledItems;
    for (qsizetype i = 0; i < accepted; ++i)
        styledItems.append(styled(items[i], chosen, int(i)));
    append(styledItems);
    if (accepted == 0 || chosen.style != FrameStyle::film)
        return;
    // The next import that takes the last style carries on the numbering.
    FrameSettings next = chosen;
    next.normalize();
    advanceFilmNumber(next, accepted);
    d->lastStyle = next;
    scheduleSave(true);
}

PhotoItem EditorModel::styled(const PhotoItem& item, const FrameSettings& style, int offset)
{
    FrameSettings copy = style;
    copy.normalize();
    for (const char* id : captionIds) {
        const QString name = QString::fromLatin1(id);
        const qsizetype own = layerIndex(item.settings.layers, name);
        const qsizetype target = layerIndex(copy.layers, name);
        if (own >= 0 && target >= 0)
            copy.layers[target].text = item.settings.layers[own].text;
    }
    if (copy.style == FrameStyle::film)
        advanceFilmNumber(copy, offset);
    PhotoItem result = item;
    result.settings = copy;
    return result;
}

bool EditorModel::autoApplyLastStyle()
{
    return Preferences::shared().boolean(PreferenceKey::autoApplyLastStyle, true);
}

void EditorModel::applyToAll()
{
    const std::optional<PhotoItem> source = current();
    if (!source)
        return;
    d->record(d->snapshotOfAll());
    for (int i = 0; i < d->photos.size(); ++i) {
        FrameSettings& settings = d->photos[i].settings;
        const QList<TextLayer> ownLayers = settings.layers;
        settings = source->settings;
        keepCaptionTexts(settings.layers, ownLayers);
        if (source->settings.style == FrameStyle::film)
            advanceFilmNumber(settings, i);
    }
    d->photosWereChanged();
    scheduleSave(true);
    loadPreview();
}

bool EditorModel::savePreset(const QString& name)
{
    const std::optional<PhotoItem> photo = current();
    if (!photo)
        return false;
    d->presets.append(SavedPreset{QUuid::createUuid(), name, photo->settings, ReferenceDate::now()});
    emit presetsChanged();
    scheduleSave(true);
    return true;
}

void EditorModel::markPresetUsed(const QUuid& id)
{
    const auto it = std::find_if(d->presets.begin(), d->presets.end(),
                                 [&](const SavedPreset& preset) { return preset.id == id; });
    if (it == d->presets.end())
        return;
    it->lastUsed = ReferenceDate::now();
    emit presetsChanged();
    scheduleSave(true);
}

void EditorModel::applyPreset(const SavedPreset& preset)
{
    markPresetUsed(preset.id);
    checkpoint();
    FrameSettings copy = preset.settings;
    copy.templateID = QStringLiteral("preset-") + DocumentJson::uuidString(preset.id);
    copy.normalize();
    const std::optional<PhotoItem> photo = current();
    const FrameSettings base = photo ? photo->settings : FrameSettings{};
    keepCaptionTexts(copy.layers, base.layers);
    update(copy);
    loadPreview();
}

void EditorModel::deletePreset(const QUuid& id)
{
    if (d->presets.removeIf([&](const SavedPreset& preset) { return preset.id == id; }) > 0)
        emit presetsChanged();
    scheduleSave(true);
}

std::optional<SavedPreset> EditorModel::preferredPreset() const
{
    std::optional<SavedPreset> best;
    double bestTime = -std::numeric_limits<double>::infinity();
    for (const SavedPreset& preset : d->presets) {
        const double time = preset.lastUsed.value_or(-std::numeric_limits<double>::infinity());
        if (!best || time >= bestTime) { // ties go to the later one
            best = preset;
            bestTime = time;
        }
    }
    return best;
}

std::optional<QString> EditorModel::activeTemplateID() const
{
    const std::optional<PhotoItem> photo = current();
    if (!photo)
        return QStringLiteral("plain");
    if (photo->settings.templateID)
        return photo->settings.templateID;
    for (const BuiltInTemplate& candidate : BuiltInTemplate::allCases()) {
        FrameSettings made = candidate.make(photo->settings, d->palette);
        made.templateID.reset();
        if (made == photo->settings)
            return candidate.id();
    }
    return std::nullopt;
}

// ---- persistence --------------------------------------------------------------

void EditorModel::scheduleSave(bool debounce)
{
    d->store.scheduleSave(debounce);
}

QSet<QString> EditorModel::retainedFiles() const
{
    QSet<QString> files = d->session().referencedFiles();
    for (const QList<EditSnapshot>* stack : {&d->undoStack, &d->redoStack}) {
        for (const EditSnapshot& snap : *stack) {
            for (const FrameSettings& settings : snap.settings)
                files.unite(settings.referencedFiles());
        }
    }
    return files;
}

void EditorModel::flushPendingSave()
{
    d->store.flush();
}
