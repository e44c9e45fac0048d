#pragma once

#include <QDialog>

class QVBoxLayout;

// A window-modal dialog of the editor window (sheets and alerts): drawn on
// its background role with a hairline edge, so it stands apart from the
// window even where no window manager draws a frame or shadow.
class TaveloDialog : public QDialog {
    Q_OBJECT
public:
    explicit TaveloDialog(QWidget* parent);

protected:
    // The dialog's one column, laid inside its hairline edge, without
    // spacing: the sheets put their header, hairlines and pages in it.
    QVBoxLayout* contentColumn();

    void paintEvent(QPaintEvent* event) override;
};
