#pragma once

#include <QWidget>

class TaveloSurface;

// The area under the toolbar: a flexible canvas column on Theme.canvas (the
// stage, where the editing canvas or the start screen stands) and the
// inspector column, 380 px wide on Theme.surface, divided by a hairline.
// The screens that fill the two columns are placed into these frames.
class Workbench : public QWidget {
    Q_OBJECT
public:
    static constexpr int inspectorWidth = 380;

    explicit Workbench(QWidget* parent = nullptr);

    QWidget* stage() const { return stage_; }
    TaveloSurface* inspectorColumn() const { return inspector_; }

private:
    QWidget* stage_;
    TaveloSurface* inspector_;
};
