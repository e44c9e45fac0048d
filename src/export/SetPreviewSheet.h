#pragma once

#include "ui/dialogs/TaveloDialog.h"

#include <QList>
#include <QUuid>

#include <optional>

class EditorModel;
class QGridLayout;
class QLabel;
class QMimeData;
class SegmentedPicker;
class SetPreviewTile;
class TaveloButton;

// The whole set as it will be posted: a three-column grid of square tiles or
// a two-column layout of 3:4 tiles, every photo drawn with its own frame.
// Dropping one tile onto another moves that photo there (before or after, as
// the set's move rule says) and the order is saved.
class SetPreviewSheet : public TaveloDialog {
    Q_OBJECT
public:
    // The drag type of a tile: the photo's id as text. Nothing else is taken.
    static inline const QString mimeType = QStringLiteral("application/x-tavelo-photo-id");

    SetPreviewSheet(EditorModel& model, QWidget* parent);

    int layoutChoice() const { return layout_; }
    void setLayoutChoice(int layout);
    const std::optional<QUuid>& dragging() const { return dragging_; }
    const QList<SetPreviewTile*>& tiles() const { return tiles_; }

    // A drag of `id`'s tile starts and ends (dropped anywhere or cancelled).
    void dragStarted(const QUuid& id);
    void dragEnded();
    // Whether `data` is a tile's drag that `target` takes; moves the photo.
    bool drop(const QMimeData& data, const QUuid& target);
    static bool accepts(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // Tiles keep their shape at the width the grid gives them.
    void sizeTiles();
    void retranslate();
    void refreshTiles();

    EditorModel& model_;
    int layout_ = 0;
    std::optional<QUuid> dragging_;
    QLabel* title_;
    TaveloButton* done_;
    SegmentedPicker* picker_;
    QLabel* hint_;
    QWidget* gridHost_;
    QGridLayout* grid_;
    QList<SetPreviewTile*> tiles_;
};

// One tile of the set preview: the photo's live thumbnail on the surface,
// draggable onto the other tiles.
class SetPreviewTile : public QWidget {
    Q_OBJECT
public:
    SetPreviewTile(const class PhotoItem& item, SetPreviewSheet& view, QWidget* parent);

    QUuid id() const { return id_; }
    void setShape(double ratio, int padding, int radius);
    bool isDimmed() const;
    void updateDimmed();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QUuid id_;
    SetPreviewSheet& view_;
    class EditedThumbnail* thumbnail_;
    double ratio_ = 1;
    int padding_ = 0;
    int radius_ = 0;
    QPoint pressAt_;
};
