#pragma once

#include <QDialog>

// A window-modal dialog of the editor window (sheets and alerts): drawn on
// its background role with a hairline edge, so it stands apart from the
// window even where no window manager draws a frame or shadow.
class TaveloDialog : public QDialog {
    Q_OBJECT
public:
    explicit TaveloDialog(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
