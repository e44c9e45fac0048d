#pragma once

#include "document/PhotoItem.h"
#include "ui/style/Motion.h"

#include <QAbstractButton>
#include <QVariantAnimation>

class EditedThumbnail;
class ThumbnailCache;

// A live thumbnail as a button: the photo framed by EditedThumbnail inside a
// padded rounded cell that an accent border and a scale mark (the photo being
// edited, a picked photo). A secondary click (right button or the menu key)
// asks the container for its menu. Clicking never toggles the mark: the
// container decides it.
class ThumbnailButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        double cornerRadius = 8;
        double borderWidth = 2;
        double padding = 2;     // between the cell's edge and the thumbnail
        double markedScale = 1; // the scale of a marked cell (reduce motion keeps 1)
        double overflow = 0;    // room around the cell for a scale above 1
        bool surface = false;   // fill the cell with Theme.surface
        bool badge = false;     // a pick badge in the top-trailing corner
    };

    ThumbnailButton(const PhotoItem& item, const Look& look, QWidget* parent = nullptr,
                    ThumbnailCache* cache = nullptr);

    EditedThumbnail* thumbnail() const { return thumbnail_; }
    void setItem(const PhotoItem& item);
    const PhotoItem& item() const;

    void setMarked(bool marked, const Motion& motion);
    bool isMarked() const { return isChecked(); }
    // The scale drawn now (animations included).
    double displayedScale() const { return scale_; }
    // Grows in from 0.6 of its size.
    void appear(const Motion& motion);
    // The square cell (unscaled), centred in the widget.
    QRectF cellRect() const;

signals:
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void nextCheckState() override {}

private:
    double targetScale() const;
    QRectF scaledCell() const;
    void place();

    Look look_;
    EditedThumbnail* thumbnail_;
    QWidget* badge_ = nullptr;
    double scale_ = 1;
    QVariantAnimation scaleAnimation_;
};
