/*
 * Implements the read and write paths of EditBindings over EditorModel and WorkspaceState. Every
 * write reads the current settings, lets a lambda change a copy and hands the whole copy to
 * model_.update. commit first records a coalesced checkpoint, edit a plain one, and apply none.
 * The coalescing state is the workspace's last checkpoint: its key, photo and time decide whether
 * a new step is needed, and any history change not made by coalescedCheckpoint clears it. Colour
 * targets pair a coalescing key with a locator that finds the ink inside a settings copy, or
 * returns null.
 */
#include "panels/EditBindings.h"

#include "core/FilmStockCatalog.h"
#include "document/EditorModel.h"
#include "ui/WorkspaceState.h"

EditBindings::EditBindings(EditorModel& model, WorkspaceState& state, Clock clock, QObject* parent)
    : QObject(parent)
    , model_(model)
    , state_(state)
    , clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    // Any move of the history that is not our own stamp (an undo, a redo, a
    // plain step of another control) ends the running coalesced edit.
    const auto endRun = [this] {
        // stamping_ is true only around the checkpoint call in coalescedCheckpoint, so the stack
        // signals that call emits do not clear the checkpoint about to be stored.
        if (!stamping_)
            state_.setLastCheckpoint(std::nullopt);
    };
    connect(&model_, &EditorModel::undoStackChanged, this, endRun);
    connect(&model_, &EditorModel::redoStackChanged, this, endRun);
}

FrameSettings EditBindings::settings() const
{
    const std::optional<PhotoItem> photo = model_.current();
    return photo ? photo->settings : FrameSettings{};
}

void EditBindings::coalescedCheckpoint(const QString& key)
{
    const QDateTime now = clock_();
    const std::optional<QUuid> photo = model_.selected();
    const std::optional<WorkspaceState::Checkpoint>& last = state_.lastCheckpoint();
    // A clock set back gives a negative gap, which counts as quick.
    const bool continues = last && last->key == key && last->photo == photo
                           && last->time.msecsTo(now) < coalescingMs;
    // Two edits under one key on the same photo, 400 ms apart, share one undo step. The same edits
    // 1200 ms apart, on another photo or under another key, make two steps.
    if (!continues) {
        stamping_ = true;
        model_.checkpoint();
        stamping_ = false;
    }
    // The time is renewed on every call, so a run continues while each gap stays under
    // coalescingMs, however long the run lasts in total.
    state_.setLastCheckpoint(WorkspaceState::Checkpoint{key, photo, now});
}

void EditBindings::commit(const QString& key, const std::function<void(FrameSettings&)>& change)
{
    coalescedCheckpoint(key);
    apply(change);
}

void EditBindings::edit(const std::function<void(FrameSettings&)>& change)
{
    model_.checkpoint();
    apply(change);
}

void EditBindings::apply(const std::function<void(FrameSettings&)>& change)
{
    // The lambda works on a copy and may change several fields; only the single update call
    // reaches the model.
    FrameSettings s = settings();
    change(s);
    model_.update(s);
}

QString EditBindings::text(Field<FilmOptions, std::optional<QString>> field) const
{
    return value(field).value_or(QString());
}

void EditBindings::setText(Field<FilmOptions, std::optional<QString>> field, const QString& v)
{
    set(field, v.isEmpty() ? std::nullopt : std::optional<QString>(v));
}

QString EditBindings::filmStock() const
{
    // A stored value the catalogue knows reads as the catalogue entry's name; any other text, such
    // as a custom name, reads as stored.
    const QString stored = film().stock;
    const std::optional<FilmStock> row = FilmStockCatalog::item(stored);
    return row ? row->name : stored;
}

void EditBindings::setFilmStock(const QString& v)
{
    edit([&](FrameSettings& s) {
        FilmOptions f = s.filmOrDefault();
        f.stock = v;
        // Clearing the top label drops any typed text, so the label follows the new stock.
        f.topLabel.reset();
        s.film = f;
    });
}

EditBindings::InkTarget EditBindings::ink(Field<FrameSettings, Ink> field)
{
    // The key is built from field.path, as in "color-FrameSettings.color". The locator returns the
    // member's address inside the copy it is given.
    return {key("color-", field.path), [member = field.member](FrameSettings& s) { return &(s.*member); }};
}

EditBindings::InkTarget EditBindings::layerInk(int layer)
{
    // A layer index the settings lack makes the locator return null. storedColor turns that into
    // none, so setColor and restoreColor do nothing.
    return {QStringLiteral("ink-%1").arg(layer), [layer](FrameSettings& s) {
                return layer >= 0 && layer < s.layers.size() ? &s.layers[layer].ink : nullptr;
            }};
}

std::optional<Ink> EditBindings::storedColor(const InkTarget& target) const
{
    FrameSettings s = settings();
    const Ink* stored = target.locate(s);
    return stored ? std::optional<Ink>(*stored) : std::nullopt;
}

QColor EditBindings::color(const InkTarget& target) const
{
    return storedColor(target).value_or(Ink{}).toColor();
}

void EditBindings::setColor(const InkTarget& target, const QColor& v)
{
    // This guard keeps commit from dereferencing a null locator result for a missing layer.
    if (!storedColor(target))
        return;
    commit(target.key, [&](FrameSettings& s) { *target.locate(s) = Ink::fromColor(v); });
}

void EditBindings::previewColor(const InkTarget& target, const QColor& v)
{
    restoreColor(target, Ink::fromColor(v));
}

void EditBindings::restoreColor(const InkTarget& target, const Ink& ink)
{
    if (!storedColor(target))
        return;
    apply([&](FrameSettings& s) { *target.locate(s) = ink; });
}

void EditBindings::setBackground(Backdrop kind)
{
    edit([kind](FrameSettings& s) { s.background = kind; });
    model_.loadPreview();
}

QString EditBindings::fontStyle(int layer) const
{
    const FrameSettings s = settings();
    if (layer < 0 || layer >= s.layers.size())
        return QStringLiteral("system");
    return s.layers[layer].fontStyle.value_or(QStringLiteral("system"));
}

void EditBindings::setFontStyle(int layer, const QString& style)
{
    const FrameSettings s = settings();
    // Compares with the stored optional. An unset style equals no string, so picking "system" on
    // an unset layer still records a step.
    if (layer < 0 || layer >= s.layers.size() || s.layers[layer].fontStyle == style)
        return;
    edit([&](FrameSettings& changed) { changed.layers[layer].fontStyle = style; });
}
