#pragma once

#include "collage/CellFrame.h"
#include "collage/CollageCell.h"
#include "collage/CollageFrameCopy.h"
#include "collage/CollageGeometry.h"
#include "collage/CollagePreset.h"
#include "collage/FilmStripDecor.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class CollageSaver;
class EditorModel;

// The whole working state of one collage studio: its photos and their order,
// the preset and layout tree, each cell's pan, zoom and frame, spacing, ratio,
// background and film edge print, the preview images, the selection and the
// feedback counters, with the operations the studio's screens call. Lives on
// the GUI thread for as long as the studio is open; every callback it starts
// (imports, previews, the save) ends with it.
class CollageStudioState : public QObject {
    Q_OBJECT
public:
    static constexpr int maxPhotos = 9;
    static constexpr int minPhotos = 2;
    static constexpr int previewPixel = 900;

    // Imports image files into the editor's set and calls `done` on the GUI
    // thread with the ids of the photos it read (empty when cancelled).
    using ImportDone = std::function<void(const QList<QUuid>& ids)>;
    using Importer = std::function<void(const QStringList& files, ImportDone done)>;

    // `seed`: the photos to start with; ids not in the set are dropped, then
    // the first nine kept. Two or more open the working screen directly.
    CollageStudioState(EditorModel& model, const QList<QUuid>& seed, Importer importer, QObject* parent = nullptr);
    // Cancels a save still running: its file is never left behind.
    ~CollageStudioState() override;

    struct DragStart {
        QSizeF offset;
        double zoom = 1;
    };

    // ---- state ----
    const CollagePreset& preset() const { return preset_; }
    const CollageNode& node() const { return node_; }
    const QList<CollageCell>& cells() const { return cells_; }
    const QHash<QUuid, QImage>& thumbs() const { return thumbs_; }
    std::optional<int> selected() const { return selected_; }
    int tab() const { return tab_; }
    double gap() const { return gap_; }
    double margin() const { return margin_; }
    double radius() const { return radius_; }
    CollageAspect aspect() const { return aspect_; }
    const QColor& background() const { return background_; }
    const std::optional<DragStart>& dragStart() const { return dragStart_; }
    const std::optional<QString>& ratioLabel() const { return ratioLabel_; }
    int snapTick() const { return snapTick_; }
    int selectTick() const { return selectTick_; }
    bool saving() const { return saving_; }
    bool lastSnapped() const { return lastSnapped_; }
    const FilmEdge& filmEdge() const { return filmEdge_; }
    const QList<QUuid>& picked() const { return picked_; }
    bool choosing() const { return choosing_; }
    int source() const { return source_; }
    const QStringList& albumItems() const { return albumItems_; }
    const QStringList& stripItems() const { return stripItems_; }
    bool importing() const { return importing_; }

    // Photos once the pending library files are imported.
    int total() const;
    double aspectValue() const;
    // Whether the collage differs from the one the studio opened with: its
    // photos, layout and dividers, a cell's pan, zoom or frame, spacing,
    // corners, ratio, background or film edge. The selection, the open tab
    // and previews are not work.
    bool hasChanges() const;
    EditorModel& model() const { return model_; }

    // ---- plain settings of the controls ----
    void setSelected(std::optional<int> slot);
    void setTab(int tab);
    void setGap(double gap);
    void setMargin(double margin);
    void setRadius(double radius);
    void setAspect(CollageAspect aspect);
    void setBackground(const QColor& colour);
    void setFilmEdge(const FilmEdge& edge);
    void setSource(int source);
    void setAlbumItems(const QStringList& files);
    // Imports the files at once when there are any. `leftOut` more were
    // chosen than the collage had room for: the import's end says so.
    void setStripItems(const QStringList& files, int leftOut = 0);

    // ---- lifecycle ----
    // Loads the missing preview images of the set, one photo after another;
    // `then` runs once all are tried.
    void loadThumbs(std::function<void()> then = {});
    // Fits cells, preset, tree and selection to `picked`.
    void rebuild(bool forceBest);
    // Adds a photo to the end of the collage, or takes it out.
    void toggle(const PhotoItem& photo);
    // The same for the photo of the set with this id (nothing when there is none).
    void toggle(const QUuid& id);
    // Leaves the chooser, importing pending library files first.
    void startCollage();
    // Makes `preset` current (its tree replaces the dragged one).
    void choose(const CollagePreset& preset);
    // Raises `selectTick` (a layout tile's tap, after `choose`).
    void selectionFeedback();

    // ---- the board ----
    void tap(int slot);
    // One step of a pan of `slot`'s photo, whose area in the cell is `area`,
    // by `translation` since the pan began.
    void pan(int slot, const QRectF& area, QSizeF translation);
    void endPan();
    void pinch(int slot, double magnification);
    void endPinch();
    // One step of a divider drag; `point` in the board's coordinates. A
    // divider of a tree that has since been rebuilt is ignored.
    void dragDivider(const CollageDivider& divider, QPointF point);
    void endDividerDrag();
    // A swap payload dropped on `slot`; false when refused.
    bool drop(int slot, const QStringList& strings);

    // ---- cell frames ----
    void setFrame(CellFrame frame);
    void copyFrame(CopyScope scope);

    // ---- saving ----
    // Saves the collage as a new photo at the front of the set, off the GUI
    // thread; on success emits `saved`, on failure sets the model's message.
    void finish();
    // Stops a running save: no file is left and nothing is appended.
    void cancelSave();
    // Tests observe (and may cancel at) each stage of a save.
    void setSaveHookForTesting(std::function<void(int stage)> hook) { saveHook_ = std::move(hook); }

signals:
    void changed();
    void thumbsChanged();
    // The collage is in the set: the studio closes.
    void saved();

private:
    // What the person made so far, in comparable form.
    struct Work {
        QList<QUuid> picked;
        QStringList pending;
        QString preset;
        int count = 0;
        CollageNode node;
        QList<std::optional<QUuid>> photos;
        QList<QSizeF> offsets;
        QList<double> zooms;
        QList<CellFrame> frames;
        double gap = 0;
        double margin = 0;
        double radius = 0;
        CollageAspect aspect = CollageAspect::preset;
        QColor background;
        FilmEdge filmEdge;

        friend bool operator==(const Work&, const Work&) = default;
    };
    Work work() const;

    QList<PhotoItem> photosOf(const QList<QUuid>& ids) const;
    void addPicked(const QList<QUuid>& ids);
    void startImport(const QStringList& files, std::function<void()> after);
    void loadNextThumb();
    void snapStep(bool snapped);
    bool hasCell(std::optional<int> slot) const;
    void saveEnded(const std::optional<PhotoItem>& item);
    void touch();
    template <typename T, typename V>
    void assign(T& field, const V& value)
    {
        field = value;
        touch();
    }

    EditorModel& model_;
    Importer importer_;
    Work opened_;

    CollagePreset preset_;
    CollageNode node_;
    QList<CollageCell> cells_;
    QHash<QUuid, QImage> thumbs_;
    std::optional<int> selected_ = 0;
    int tab_ = 0;
    double gap_ = 0;
    double margin_ = 0;
    double radius_ = 0;
    CollageAspect aspect_ = CollageAspect::preset;
    QColor background_ = Qt::white;
    std::optional<DragStart> dragStart_;
    std::optional<QString> ratioLabel_;
    int snapTick_ = 0;
    int selectTick_ = 0;
    bool saving_ = false;
    bool lastSnapped_ = false;
    FilmEdge filmEdge_;
    QList<QUuid> picked_;
    bool choosing_ = false;
    int source_ = 0;
    QStringList albumItems_;
    QStringList stripItems_;
    bool importing_ = false;

    quint64 importGeneration_ = 0;
    bool thumbsLoading_ = false;
    bool thumbsReload_ = false;
    QList<PhotoItem> thumbQueue_;
    QList<std::function<void()>> thumbWaiters_;
    std::unique_ptr<CollageSaver> saver_;
    std::function<void(int stage)> saveHook_;
};
