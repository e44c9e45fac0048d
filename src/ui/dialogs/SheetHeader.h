#pragma once

#include "ui/controls/TaveloSurface.h"

class QHBoxLayout;
class QLabel;

// A sheet's top bar on the panel surface: buttons at both ends and a title
// between them. Both ends are equally wide, so the title stays centred
// whatever the buttons hold.
class SheetHeader : public TaveloSurface {
    Q_OBJECT
public:
    SheetHeader(int sideWidth, QWidget* parent);

    QLabel* title() const { return title_; }
    // Buttons gather towards the edges: leading ones from the left, trailing
    // ones towards the right.
    void addLeading(QWidget* widget);
    void addTrailing(QWidget* widget);

private:
    QHBoxLayout* leading_;
    QHBoxLayout* trailing_;
    QLabel* title_;
};
