#pragma once

#include <QWidget>

// A 0.5-px rule in Theme.hairline: one device pixel on a 2x screen, the
// thinnest whole pixel on a 1x screen.
class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};
