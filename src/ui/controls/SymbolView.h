#pragma once

#include "ui/style/Theme.h"

#include <QWidget>

// A symbol alone, tinted with a Theme colour, centred in a fixed frame.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, int side, Theme::Color color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    int side_;
    Theme::Color color_;
};
