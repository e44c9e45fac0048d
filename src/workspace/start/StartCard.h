#pragma once

#include "ui/controls/TaveloButton.h"

// One card of the start screen: a large accent symbol over a title and a
// one-line detail, 180 by 150 on a rounded surface with a hairline edge.
// It keeps the press style's shrink and fade; the hover and press tint is
// laid over its surface.
class StartCard : public TaveloButton {
    Q_OBJECT
public:
    static constexpr int cardWidth = 180;
    static constexpr int cardHeight = 150;

    StartCard(const QString& symbol, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return text(); }
    void setDetail(const QString& detail);
    QString detail() const { return detail_; }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;
    QSize labelSizeHint() const override;

private:
    QString detail_;
};
