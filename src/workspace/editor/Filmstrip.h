#pragma once

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

class EditorModel;
struct PhotoItem;
class QHBoxLayout;
class QMenu;
class QScrollArea;
class TaveloButton;
class TaveloFeedbackGlyph;
class ThumbnailButton;
class WorkspaceState;

// The bottom row of the workbench: an add button, a horizontally scrolling
// strip with one live thumbnail per photo of the set and, from two photos
// on, the apply-to-all button. A click on a thumbnail edits that photo; a
// secondary click offers removing it or managing the photos. Whenever the
// selection changes, by any means, the strip scrolls the selected thumbnail
// to its middle. It keeps no state of its own: it reads the model and the
// view state and writes only through them.
class Filmstrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;

    Filmstrip(EditorModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // The thumbnail of photo `id`, if the strip shows it.
    ThumbnailButton* cell(const QUuid& id) const { return cells_.value(id); }
    QScrollArea* scroller() const { return scroller_; }
    // The secondary-click menu while it is open.
    QMenu* menu() const { return menu_; }
    // The scroll position that centres the cell of `id` (clamped to the strip).
    int centredScroll(const QUuid& id) const;

    static QString cellName(const QUuid& id);

signals:
    // The apply-to-all button: the owner runs its apply-to-set action.
    void applyToSetRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TaveloButton* makeAction(const QString& objectName, const QString& symbol, int trigger,
                             TaveloFeedbackGlyph** glyph);
    void retranslate();
    void syncCells();
    ThumbnailButton* makeCell(const PhotoItem& photo);
    void placeCells();
    // Takes the cell of a removed photo away (animated unless motion is reduced).
    void retire(ThumbnailButton* cell);
    void syncSelection();
    void refreshControls();
    void scrollToSelection();
    void openMenu(const QUuid& id, const QPoint& globalPos);

    EditorModel& model_;
    WorkspaceState& state_;
    TaveloButton* add_;
    QWidget* applyDivider_;
    TaveloButton* apply_;
    TaveloFeedbackGlyph* applyGlyph_ = nullptr;
    QScrollArea* scroller_;
    QWidget* strip_;
    QHBoxLayout* stripLayout_;
    QHash<QUuid, ThumbnailButton*> cells_;
    QList<QUuid> order_; // the cells' order in the strip
    QList<QPointer<ThumbnailButton>> ghosts_; // cells of removed photos still shrinking
    QPointer<QMenu> menu_;
    QVariantAnimation scroll_;
};
