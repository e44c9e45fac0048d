#pragma once

#include "export/success/RewardEntrance.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

// One exported photo on a success screen: the image fitted at most
// `maxHeight` tall, its corners rounded, on a soft shadow, arriving through
// RewardEntrance when the screen celebrates.
class RewardThumbnail : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int maxHeight = 150;
        int maxWidth = 10000; // of the image, so a wide one never overflows its column
        double shadowOpacity = 0.12;
        double shadowRadius = 4;
        bool outline = false; // a 0.5-px rule inside the edge
    };

    // Room around the image for its shadow, on every side.
    static constexpr int margin = 8;

    // `index` is the entrance index (1 for the first thumbnail).
    RewardThumbnail(const QImage& image, int index, const Look& look, QWidget* parent = nullptr);

    // Moves towards the active or inactive appearance, animated.
    void setActive(bool active, bool reduced);
    // At rest at once, without an entrance.
    void showAtRest();
    // A screen short of room draws its thumbnails smaller.
    void setMaxHeight(int maxHeight);
    int maxHeight() const { return look_.maxHeight; }
    const RewardEntrance& entrance() const { return entrance_; }
    // What is drawn now, animations included.
    const RewardEntrance::Appearance& displayed() const { return shown_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF imageRect() const;

    QImage image_;
    QImage scaled_; // image_ at the drawn size
    Look look_;
    RewardEntrance entrance_;
    RewardEntrance::Appearance from_;
    RewardEntrance::Appearance to_;
    RewardEntrance::Appearance shown_;
    QTimer delay_;
    QVariantAnimation* progress_;
};
