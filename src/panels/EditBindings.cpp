#include "panels/EditBindings.h"

#include "document/EditorModel.h"
#include "core/FilmStockCatalog.h"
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
    if (!continues) {
        stamping_ = true;
        model_.checkpoint();
        stamping_ = false;
    }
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
    const QString stored = film().stock;
    const std::optional<FilmStock> row = FilmStockCatalog::item(stored);
    return row ? row->name : stored;
}

void EditBindings::setFilmStock(const QString& v)
{
    edit([&](FrameSettings& s) {
        FilmOptions f = s.filmOrDefault();
        f.stock = v;
        f.topLabel.reset();
        s.film = f;
    });
}

QColor EditBindings::color(Field<FrameSettings, Ink> field) const
{
    return value(field).toColor();
}

void EditBindings::setColor(Field<FrameSettings, Ink> field, const QColor& v)
{
    commit(key("color-", field.path), [&](FrameSettings& s) { s.*field.member = Ink::fromColor(v); });
}

void EditBindings::previewColor(Field<FrameSettings, Ink> field, const QColor& v)
{
    apply([&](FrameSettings& s) { s.*field.member = Ink::fromColor(v); });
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
    if (layer < 0 || layer >= s.layers.size() || s.layers[layer].fontStyle == style)
        return;
    edit([&](FrameSettings& changed) { changed.layers[layer].fontStyle = style; });
}
