#pragma once

#include "ui/style/Theme.h"

#include <QWidget>

// One line of text in a Theme colour (the secondary ink while disabled), cut
// with an ellipsis when the space is short. With tabular digits every digit
// takes the widest digit's advance, so a counter keeps its width while it
// changes.
class TextLine : public QWidget {
    Q_OBJECT
public:
    explicit TextLine(Theme::Color color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setTabularDigits(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double digitAdvance() const;
    double advance(const QString& text) const;

    QString text_;
    Theme::Color color_;
    bool tabular_ = false;
};
