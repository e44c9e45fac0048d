#pragma once

#include <QVariantAnimation>
#include <QWidget>

// An indeterminate progress indicator: a turning arc centred in the widget,
// shared by every screen that waits (the canvas before its preview, imports).
// It turns only while shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation turn_;
};
