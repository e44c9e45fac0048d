/*
 * Shows a horizontal row of tiles, one per preset offered for the collage's photo count, each
 * painting a rounded well with a scaled diagram of the preset's cells and a title of at most two
 * lines. Tiles are recreated only when the offered count or the language changes, but every state
 * change repaints them so the accent ring follows the current preset. The static helpers do the
 * drawing on each paint, and a click hands the preset to the shared state.
 */
#include "collage/studio/CollageLayoutPicker.h"

#include "collage/CollageGeometry.h"
#include "collage/FilmStripDecor.h"
#include "collage/studio/CollageButton.h"
#include "collage/studio/CollageStudioState.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr double diagramSide = 44;
constexpr double wellSide = 64;
constexpr int tileWidth = 72;
constexpr int tileHeight = 100; // the well and two lines of title


} // namespace

CollageLayoutPicker::CollageLayoutPicker(CollageStudioState& state, QWidget* parent)
    : QScrollArea(parent), state_(state), row_(new QWidget), layout_(new QHBoxLayout(row_))
{
    setObjectName(QStringLiteral("collage-layout-picker"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    layout_->setContentsMargins(16, 14, 16, 14);
    layout_->setSpacing(12);
    setWidget(row_);
    // setWidget turns the row's own fill on: the panel's surface shows through.
    row_->setAutoFillBackground(false);
    connect(&state_, &CollageStudioState::changed, this, &CollageLayoutPicker::rebuild);
    LanguageObserver::watch(this, [this] {
        // Forgetting the built count makes rebuild recreate every tile, so tooltips and accessible
        // names take the new language's titles.
        builtFor_ = -1;
        rebuild();
    });
    rebuild();
}

QSizeF CollageLayoutPicker::diagramSize(double a)
{
    if (a >= 2.2)
        return QSizeF(diagramSide, 20);
    const double h0 = a < 0.4 ? 110 : diagramSide / a;
    if (h0 > diagramSide)
        return QSizeF(diagramSide * diagramSide / h0, diagramSide);
    return QSizeF(diagramSide, h0);
}

void CollageLayoutPicker::paintDiagram(QPainter& painter, const CollagePreset& preset, const QRectF& box)
{
    // Film presets draw the strip's base colour behind the diagram and use a fixed light grey for
    // their cells instead of the muted ink.
    if (preset.film)
        painter.fillRect(box, FilmStripDecor::base());
    QColor cellColour = Theme::color(Theme::inkSecondary);
    cellColour.setAlphaF(0.55f);
    if (preset.film)
        cellColour = QColor::fromRgbF(0.75f, 0.75f, 0.75f);
    // The layout is computed in a box at the origin, and each cell is shifted by the box's
    // top-left so the diagram lands where the caller placed it.
    const CollageLayout layout = CollageGeometry::layout(preset.node, QRectF(QPointF(), box.size()), 2);
    for (const QRectF& cell : layout.cells)
        painter.fillRect(cell.translated(box.topLeft()), cellColour);
}

QFont CollageLayoutPicker::titleFont()
{
    QFont font = Typography::font(Typography::TextStyle::caption);
    font.setPixelSize(11);
    return font;
}

QStringList CollageLayoutPicker::titleLines(const QString& title, const QFont& font, double width)
{
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(title) <= width)
        return {title};
    // The first line breaks where the words allow (anywhere in a single long
    // word); the rest goes on the second, cut only if it still does not fit.
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    // If no line could be laid out, or the line holds no characters, the whole title counts as the
    // first line and nothing is left for a second.
    const int split = first.isValid() && first.textLength() > 0 ? first.textLength() : int(title.size());
    const QString rest = title.mid(split).trimmed();
    if (rest.isEmpty())
        return {title.left(split).trimmed()};
    return {title.left(split).trimmed(), metrics.elidedText(rest, Qt::ElideRight, width)};
}

void CollageLayoutPicker::rebuild()
{
    // Fewer picked photos than the minimum still offer the presets for the minimum count. Tiles
    // are rebuilt only when this count differs from the last build.
    const int count = std::max<int>(int(state_.picked().size()), CollageStudioState::minPhotos);
    if (count != builtFor_) {
        builtFor_ = count;
        presets_ = CollagePreset::all(count);
        // This also takes the stretch added by the previous build; its widget() is null, so only
        // the item itself is freed before a new stretch is added.
        while (QLayoutItem* item = layout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const CollagePreset& preset : presets_) {
            auto* tile = new CollageButton(row_);
            tile->setObjectName(QStringLiteral("collage-layout-") + preset.id);
            tile->setAccessibleName(preset.title);
            tile->setToolTip(preset.title);
            tile->setPreferredSize(QSize(tileWidth, tileHeight));
            tile->setFixedSize(tileWidth, tileHeight);
            // The preset is captured by value in each tile. Whether it is current is asked of the
            // state at paint time, so a change of choice needs no rebuild.
            tile->setLabelPainter([this, preset](QPainter& painter, const QRectF& bounds) {
                const bool current = state_.preset().id == preset.id;
                const QRectF well(bounds.center().x() - wellSide / 2, bounds.top(), wellSide, wellSide);
                QPainterPath shape;
                shape.addRoundedRect(well, 10, 10);
                painter.fillPath(shape, Theme::color(Theme::surfaceMuted));
                const QSizeF size = diagramSize(preset.aspect);
                paintDiagram(painter, preset, QRectF(well.center() - QPointF(size.width(), size.height()) / 2, size));
                if (current) {
                    painter.setPen(QPen(Theme::color(Theme::accent), 2));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRoundedRect(well.adjusted(1, 1, -1, -1), 9, 9);
                }
                painter.setPen(Theme::color(current ? Theme::ink : Theme::inkSecondary));
                const QFont font = titleFont();
                painter.setFont(font);
                const double lineHeight = QFontMetricsF(font).height();
                double top = well.bottom() + 6;
                for (const QString& line : titleLines(preset.title, font, bounds.width())) {
                    painter.drawText(QRectF(bounds.left(), top, bounds.width(), lineHeight), Qt::AlignCenter, line);
                    top += lineHeight;
                }
            });
            connect(tile, &QAbstractButton::clicked, this, [this, preset] {
                state_.choose(preset);
                state_.selectionFeedback();
            });
            layout_->addWidget(tile);
        }
        layout_->addStretch(1);
    }
    // Every call repaints the tiles, whether or not they were rebuilt, so the ring and the title
    // colour follow the current preset.
    row_->update();
    for (QWidget* child : row_->findChildren<QWidget*>())
        child->update();
}
