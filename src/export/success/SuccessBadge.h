#pragma once

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

// The badge of a success screen: an accent disc at 14 % inside a larger
// ring area, a solid accent disc and a symbol, each growing from its own
// small scale while the screen celebrates.
class SuccessBadge : public QWidget {
    Q_OBJECT
public:
    struct Sizes {
        int outer = 80;
        int inner = 54;
        int symbol = 24;
    };

    SuccessBadge(const QString& symbol, const Sizes& sizes, QWidget* parent = nullptr);

    // Grows in (or shrinks back), animated; with reduce motion over 0.2 s.
    void setCelebrating(bool celebrate, bool reduced);
    // 0 at the starting scales, 1 at rest.
    double displayedProgress() const { return progress_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    Sizes sizes_;
    double progress_ = 0;
    QVariantAnimation animation_;
};
