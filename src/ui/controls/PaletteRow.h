#pragma once

#include "document/Ink.h"

#include <QList>
#include <QWidget>

#include <functional>

class EditorModel;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class TaveloButton;

// The selected photo's dominant colours as round swatches under the title
// "Photo colors · Top 3". A tap records one undo step and then hands the
// colour to `apply`, which stores it without a step of its own. While the
// model has no colours yet, a busy indicator stands in for the swatches.
class PaletteRow : public QWidget {
    Q_OBJECT
public:
    PaletteRow(EditorModel& model, std::function<void(const Ink&)> apply, QWidget* parent = nullptr);

    QList<TaveloButton*> swatches() const { return swatches_; }

private:
    void refresh();

    EditorModel& model_;
    std::function<void(const Ink&)> apply_;
    QLabel* title_;
    QHBoxLayout* row_;
    QProgressBar* busy_;
    QList<TaveloButton*> swatches_;
};
