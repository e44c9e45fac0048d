#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

// The accent frame inside the active template card's tile. It is one shape
// shared by the whole grid: when the active template changes it travels
// from the old card to the new one; with reduce motion on it is simply
// drawn on the new card. Clicks pass through it.
class TemplateSelectionMark : public QWidget {
    Q_OBJECT
public:
    explicit TemplateSelectionMark(QWidget* parent);

    // The card whose tile to frame (null: none is active).
    void follow(QWidget* card);
    QWidget* card() const { return card_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect target() const;

    QPointer<QWidget> card_;
    QVariantAnimation travel_;
};
