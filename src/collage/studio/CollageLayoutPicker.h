#pragma once

#include "collage/CollagePreset.h"

#include <QFont>
#include <QScrollArea>
#include <QSizeF>

class CollageButton;
class CollageStudioState;
class QHBoxLayout;

// The Layout tab: a scrolling row of tiles, one per preset offered for the
// collage's photo count, each with a small diagram of its own tree.
class CollageLayoutPicker : public QScrollArea {
    Q_OBJECT
public:
    explicit CollageLayoutPicker(CollageStudioState& state, QWidget* parent = nullptr);

    // The diagram's box for a preset of ratio `aspect`: the ratio clamped to
    // 0.4...2.2, fitted into 44 x 44.
    static QSizeF diagramSize(double aspect);
    static void paintDiagram(QPainter& painter, const CollagePreset& preset, const QRectF& box);
    // A tile's title in `font` on at most two lines of `width`: broken where
    // the words allow, and cut with an ellipsis only past the second line.
    static QStringList titleLines(const QString& title, const QFont& font, double width);
    static QFont titleFont();

private:
    void rebuild();

    CollageStudioState& state_;
    QWidget* row_;
    QHBoxLayout* layout_;
    QList<CollagePreset> presets_;
    int builtFor_ = -1;
};
