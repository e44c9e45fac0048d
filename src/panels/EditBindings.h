#pragma once

#include "document/FrameSettings.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class EditorModel;
class WorkspaceState;

// One field of a settings value: the member and a stable name for it. The
// name makes the field's coalescing key; it is never shown or stored.
template <typename Root, typename T>
struct Field {
    const char* path;
    T Root::*member;
};

namespace Fields {
inline constexpr Field<FrameSettings, CanvasPreset> preset{"FrameSettings.preset", &FrameSettings::preset};
inline constexpr Field<FrameSettings, double> customWidth{"FrameSettings.customWidth", &FrameSettings::customWidth};
inline constexpr Field<FrameSettings, double> customHeight{"FrameSettings.customHeight",
                                                           &FrameSettings::customHeight};
inline constexpr Field<FrameSettings, double> scale{"FrameSettings.scale", &FrameSettings::scale};
inline constexpr Field<FrameSettings, double> border{"FrameSettings.border", &FrameSettings::border};
inline constexpr Field<FrameSettings, double> x{"FrameSettings.x", &FrameSettings::x};
inline constexpr Field<FrameSettings, double> y{"FrameSettings.y", &FrameSettings::y};
inline constexpr Field<FrameSettings, bool> lockX{"FrameSettings.lockX", &FrameSettings::lockX};
inline constexpr Field<FrameSettings, bool> lockY{"FrameSettings.lockY", &FrameSettings::lockY};
inline constexpr Field<FrameSettings, FrameStyle> style{"FrameSettings.style", &FrameSettings::style};
inline constexpr Field<FrameSettings, Ink> color{"FrameSettings.color", &FrameSettings::color};
inline constexpr Field<FrameSettings, Ink> secondColor{"FrameSettings.secondColor", &FrameSettings::secondColor};
inline constexpr Field<FrameSettings, Ink> borderColor{"FrameSettings.borderColor", &FrameSettings::borderColor};

inline constexpr Field<FilmOptions, QString> stock{"FilmOptions.stock", &FilmOptions::stock};
inline constexpr Field<FilmOptions, bool> perforations{"FilmOptions.perforations", &FilmOptions::perforations};
inline constexpr Field<FilmOptions, bool> light{"FilmOptions.light", &FilmOptions::light};
inline constexpr Field<FilmOptions, bool> showsNumber{"FilmOptions.showsNumber", &FilmOptions::showsNumber};
inline constexpr Field<FilmOptions, int> number{"FilmOptions.number", &FilmOptions::number};
inline constexpr Field<FilmOptions, std::optional<QString>> topLabel{"FilmOptions.topLabel", &FilmOptions::topLabel};
inline constexpr Field<FilmOptions, std::optional<QString>> bottomLabel{"FilmOptions.bottomLabel",
                                                                        &FilmOptions::bottomLabel};

inline constexpr Field<TextLayer, bool> visible{"TextLayer.visible", &TextLayer::visible};
inline constexpr Field<TextLayer, QString> text{"TextLayer.text", &TextLayer::text};
} // namespace Fields

// How the inspector's controls read and edit the selected photo's settings.
// Every read asks the model afresh (the default settings without a selected
// photo); every write replaces the whole settings value after an undo
// checkpoint. A run of changes to one control on one photo, each less than
// a second after the previous, is one undo step; an undo or a redo ends the
// run, so an edit right after it is a step of its own and never lets a later
// redo overwrite it. The clock is injectable for tests.
class EditBindings : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 coalescingMs = 1000;

    EditBindings(EditorModel& model, WorkspaceState& state, Clock clock = {}, QObject* parent = nullptr);

    EditorModel& model() const { return model_; }
    WorkspaceState& state() const { return state_; }

    // The selected photo's settings, or the default settings.
    FrameSettings settings() const;
    // Their film options, or the default options.
    FilmOptions film() const { return settings().filmOrDefault(); }

    // Records an undo step unless the previous coalesced change had the same
    // key, the same photo and came less than a second ago.
    void coalescedCheckpoint(const QString& key);

    // ---- edits of the whole value ----
    // Coalesced checkpoint under `key`, then `change` on a fresh copy, then update.
    void commit(const QString& key, const std::function<void(FrameSettings&)>& change);
    // One plain undo step, then `change`, then update (discrete choices).
    void edit(const std::function<void(FrameSettings&)>& change);
    // `change` and update without an undo step: the caller has recorded one
    // (the photo-colour row) or will restore the value (a cancelled dialog).
    void apply(const std::function<void(FrameSettings&)>& change);

    // ---- settings fields ----
    template <typename T>
    T value(Field<FrameSettings, T> field) const
    {
        return settings().*field.member;
    }
    template <typename T>
    void set(Field<FrameSettings, T> field, const T& v)
    {
        commit(key("settings-", field.path), [&](FrameSettings& s) { s.*field.member = v; });
    }

    // ---- film fields (absent options are filled with the defaults first) ----
    template <typename T>
    T value(Field<FilmOptions, T> field) const
    {
        return film().*field.member;
    }
    template <typename T>
    void set(Field<FilmOptions, T> field, const T& v)
    {
        commit(key("film-", field.path), [&](FrameSettings& s) {
            FilmOptions f = s.filmOrDefault();
            f.*field.member = v;
            s.film = f;
        });
    }
    // An optional label shown as text: absent reads as empty, empty stores absent.
    QString text(Field<FilmOptions, std::optional<QString>> field) const;
    void setText(Field<FilmOptions, std::optional<QString>> field, const QString& v);

    // The stock picker: a stored edge marking reads as its stock's name. A
    // pick is always its own undo step and clears the top label.
    QString filmStock() const;
    void setFilmStock(const QString& v);

    // ---- colours ----
    QColor color(Field<FrameSettings, Ink> field) const;
    void setColor(Field<FrameSettings, Ink> field, const QColor& v);
    // Shows a colour live without an undo step (a colour dialog still open).
    void previewColor(Field<FrameSettings, Ink> field, const QColor& v);

    // ---- text layers, by position; a position the settings lack changes nothing ----
    template <typename T>
    T value(int layer, Field<TextLayer, T> field) const
    {
        const FrameSettings s = settings();
        return layer >= 0 && layer < s.layers.size() ? s.layers[layer].*field.member : T{};
    }
    template <typename T>
    void set(int layer, Field<TextLayer, T> field, const T& v)
    {
        if (layer < 0 || layer >= settings().layers.size())
            return;
        commit(key(QStringLiteral("layer-%1-").arg(layer), field.path),
               [&](FrameSettings& s) { s.layers[layer].*field.member = v; });
    }

    // ---- discrete choices shared by several panels ----
    // The background (or instant paper) kind: an undo step, then the kind,
    // then a preview reload so a blurred or chosen background is at hand.
    Backdrop background() const { return settings().background; }
    void setBackground(Backdrop kind);
    // A layer's font style ("system" when unset or when there is no such
    // layer). Picking the style already set, or a layer the settings lack,
    // records nothing.
    QString fontStyle(int layer) const;
    void setFontStyle(int layer, const QString& style);

private:
    static QString key(const QString& prefix, const char* path) { return prefix + QLatin1String(path); }

    EditorModel& model_;
    WorkspaceState& state_;
    Clock clock_;
    bool stamping_ = false;
};
