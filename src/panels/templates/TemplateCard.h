#pragma once

#include "ui/controls/TaveloButton.h"

#include <QVariantAnimation>

class EditorModel;
class TemplateThumbnail;

// One card of the template gallery: the live tile (96 by 116, rounded) over
// the template's title. The active template's card carries an accent frame
// inside its tile, a check badge in the tile's corner and a semibold title.
class TemplateCard : public TaveloButton {
    Q_OBJECT
public:
    static constexpr int cardWidth = 100;
    static constexpr int tileWidth = 96;
    static constexpr int tileHeight = 116;
    static constexpr int tilePadding = 8;

    TemplateCard(EditorModel& model, QWidget* parent = nullptr);

    TemplateThumbnail& thumbnail() const { return *thumbnail_; }
    // Marks the active template's card; its check badge fades in and out.
    void setSelected(bool selected);
    void setTitle(const QString& title);

    // The tile's place inside the card.
    static QRectF tileRect();

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;
    QSize labelSizeHint() const override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followPixelRatio();
    void paintTile(QPainter& painter) const;
    void paintSelection(QPainter& painter) const;

    TemplateThumbnail* thumbnail_;
    double badgeOpacity_ = 0;
    QVariantAnimation badgeFade_;
};
