/*
 * Lists every photo of the editor model as a thumbnail button after a leading add button. Photos
 * picked for the collage get an accent ring and a numbered badge, and the rest are dimmed.
 * Clicking a thumbnail toggles it in the state, while the add button and file drops both go
 * through importFiles, which caps the files before handing them to the state. Buttons are
 * recreated only when the model's photo ids change; other changes just repaint them.
 */
#include "collage/studio/CollagePhotoStrip.h"

#include "collage/studio/CollageButton.h"
#include "collage/studio/CollageFileSource.h"
#include "collage/studio/CollageStudioState.h"
#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "imaging/render/ImageDrawing.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int side = 44;
constexpr int overhang = 4; // the order badge reaches this far past the top-right corner
constexpr double corner = 6;
constexpr double outsideOpacity = 0.55;

} // namespace

CollagePhotoStrip::CollagePhotoStrip(CollageStudioState& state, QWidget* parent)
    : QScrollArea(parent), state_(state), row_(new QWidget), layout_(new QHBoxLayout(row_)),
      add_(new CollageButton(row_))
{
    setObjectName(QStringLiteral("collage-strip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAcceptDrops(true);
    setFixedHeight(side + overhang + 16);
    viewport()->setAutoFillBackground(false);
    // The top margin gives up the overhang, so the 44 px squares still start 8 px from the top
    // while badges use the 4 px above them.
    layout_->setContentsMargins(16, 8 - overhang, 16, 8);
    layout_->setSpacing(8);
    setWidget(row_);
    // setWidget turns the row's own fill on: the panel's surface shows through.
    row_->setAutoFillBackground(false);

    add_->setObjectName(QStringLiteral("collage-strip-add"));
    // The add button is as tall as the cells, with its square pushed down by the overhang, so it
    // lines up with the thumbnails.
    add_->setPreferredSize(QSize(side, side + overhang));
    add_->setFixedSize(side, side + overhang);
    add_->setLabelPainter([this](QPainter& painter, const QRectF& button) {
        const QRectF bounds(button.left(), button.top() + overhang, side, side);
        QPainterPath shape;
        shape.addRoundedRect(bounds, corner, corner);
        painter.fillPath(shape, Theme::color(Theme::surfaceMuted));
        const QColor accent = Theme::color(Theme::accent);
        if (state_.importing()) {
            CollageButton::paintSpinner(painter, bounds.center(), 8, accent);
        } else {
            Symbols::paint(painter, QStringLiteral("plus"), QRectF(bounds.center() - QPointF(9, 9), QSizeF(18, 18)),
                           accent);
        }
    });
    connect(add_, &QAbstractButton::clicked, this,
            [this] { CollageFileSource::choose(this, [this](const QStringList& files) { importFiles(files); }); });
    layout_->addWidget(add_);
    layout_->addStretch(1);

    connect(&state_, &CollageStudioState::changed, this, &CollagePhotoStrip::rebuild);
    connect(&state_, &CollageStudioState::thumbsChanged, row_, qOverload<>(&QWidget::update));
    connect(&state_.model(), &EditorModel::photosChanged, this, &CollagePhotoStrip::rebuild);
    LanguageObserver::watch(this, [this] {
        add_->setAccessibleName(AppLanguage::text("从文件添加", "Add from files", "Ajouter depuis des fichiers"));
    });
    rebuild();
}

int CollagePhotoStrip::room() const
{
    // Room is never below one, even when the collage is full; in that case the add button is
    // disabled and importFiles returns early instead.
    return std::max(CollageStudioState::maxPhotos - int(state_.picked().size()), 1);
}

void CollagePhotoStrip::importFiles(const QStringList& files)
{
    if (files.isEmpty() || !add_->isEnabled())
        return;
    // Example: with room for 2 and 5 files offered, the first 2 are passed on together with 3, the
    // count that did not fit.
    const int kept = std::min(int(files.size()), room());
    state_.setStripItems(files.mid(0, kept), int(files.size()) - kept);
}

void CollagePhotoStrip::rebuild()
{
    add_->setEnabled(!state_.importing() && state_.picked().size() < CollageStudioState::maxPhotos);
    QList<QUuid> ids;
    for (const PhotoItem& photo : state_.model().photos())
        ids << photo.id;
    // Cells are recreated only when the id list changes in content or order. A changed pick only
    // repaints them.
    if (ids != builtFor_) {
        builtFor_ = ids;
        for (CollageButton* cell : row_->findChildren<CollageButton*>())
            if (cell != add_)
                delete cell;
        int index = 1;
        for (const PhotoItem& photo : state_.model().photos()) {
            auto* cell = new CollageButton(row_);
            cell->setObjectName(QStringLiteral("collage-strip-") + photo.id.toString(QUuid::WithoutBraces));
            cell->setAccessibleName(photo.name);
            cell->setPreferredSize(QSize(side + overhang, side + overhang));
            cell->setFixedSize(side + overhang, side + overhang);
            const QUuid id = photo.id;
            cell->setLabelPainter([this, id](QPainter& painter, const QRectF& button) {
                const QRectF bounds(button.left(), button.top() + overhang, side, side);
                // The photo's place in the picked list is read at each paint, so badges follow
                // picks without a rebuild; -1 means the photo is not in the collage.
                const qsizetype order = state_.picked().indexOf(id);
                painter.setOpacity(painter.opacity() * (order >= 0 ? 1 : outsideOpacity));
                QPainterPath shape;
                shape.addRoundedRect(bounds, corner, corner);
                painter.save();
                painter.setClipPath(shape);
                CollageButton::paintThumbnail(painter, state_.thumbs().value(id), bounds);
                painter.restore();
                if (order < 0)
                    return;
                painter.setPen(QPen(Theme::color(Theme::accent), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), corner - 1, corner - 1);
                // The badge overhangs the corner; the cell leaves it room.
                const QRectF badge(bounds.right() + overhang - 16, bounds.top() - overhang, 16, 16);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Theme::color(Theme::accent));
                painter.drawEllipse(badge);
                painter.setPen(Theme::color(Theme::onAccent));
                QFont font = Typography::font(Typography::TextStyle::caption, QFont::Bold);
                font.setPixelSize(10);
                painter.setFont(font);
                painter.drawText(badge, Qt::AlignCenter, QString::number(order + 1));
            });
            connect(cell, &QAbstractButton::clicked, this, [this, id] { state_.toggle(id); });
            // Indices counted from 1 place the cells after the add button and before the trailing
            // stretch.
            layout_->insertWidget(index++, cell);
        }
    }
    for (CollageButton* cell : row_->findChildren<CollageButton*>())
        cell->update();
}

void CollagePhotoStrip::dragEnterEvent(QDragEnterEvent* event)
{
    // Passes whether the add button is enabled, so drops follow the same rule as the button.
    CollageFileSource::offer(event, add_->isEnabled());
}

void CollagePhotoStrip::dropEvent(QDropEvent* event)
{
    // A drop goes through importFiles, so it is capped and refused in the same way as files from
    // the chooser.
    importFiles(CollageFileSource::take(event));
}
