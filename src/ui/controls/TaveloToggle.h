#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// An on/off switch: an accent capsule with its knob on the right when on,
// a muted capsule with the knob on the left when off.
class TaveloToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit TaveloToggle(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;

private:
    double position_ = 0; // 0 off, 1 on
    QVariantAnimation slide_;
};
