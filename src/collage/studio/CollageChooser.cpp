/*
 * Lets the user pick collage photos either by clicking imported photos in the order they should
 * appear, or by bringing in image files through a dialog or a drop. The widget keeps no selection
 * of its own: clicks go to CollageStudioState (toggle, setSource, setAlbumItems, startCollage),
 * and that state's changed signal, together with the model's photosChanged, drives refresh().
 * refresh() switches views and rebuilds both tile grids, but only when the photo id list or the
 * pending file list has actually changed. Otherwise tiles are only resized and repainted, and
 * their painters read picks and thumbnails at paint time. Pending files get thumbnails decoded
 * from disk through a private cache, requested at most once per file while it stays pending.
 */
#include "collage/studio/CollageChooser.h"

#include "collage/studio/CollageButton.h"
#include "collage/studio/CollageFileSource.h"
#include "collage/studio/CollageStudioState.h"
#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/pipeline/ThumbnailCache.h"
#include "imaging/render/ImageDrawing.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int columns = 3;
constexpr int spacing = 4;
constexpr int pendingSide = 104;
constexpr int pendingThumbnailPixel = 240; // the tile at twice its size
// A 16 MiB budget for the pending files' thumbnail cache.
constexpr qsizetype pendingThumbnailBytes = 16 * 1024 * 1024;

// The top-right badge of a tile: its number in the collage once chosen
// (order from 0), else an empty ring.
void paintOrderBadge(QPainter& painter, const QRectF& bounds, qsizetype order)
{
    // A 26 px disc, 6 px below the top and 6 px in from the right (32 − 26). On a 104 px tile
    // starting at x 0, it spans x 72 to 98.
    const QRectF badge(bounds.right() - 32, bounds.top() + 6, 26, 26);
    painter.setPen(Qt::NoPen);
    // An unchosen tile shows a translucent black disc (alpha 64) instead of the accent colour.
    painter.setBrush(order >= 0 ? Theme::color(Theme::accent) : QColor(0, 0, 0, 64));
    painter.drawEllipse(badge);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The white ring is inset by half its 1.5 px stroke so it stays inside the disc.
    painter.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
    if (order >= 0) {
        painter.setPen(Theme::color(Theme::onAccent));
        painter.setFont(Typography::font(Typography::TextStyle::footnote, QFont::Bold));
        // Order is counted from 0, so the first pick shows "1".
        painter.drawText(badge, Qt::AlignCenter, QString::number(order + 1));
    }
}

// A file is read where the user keeps it until the collage starts.
QImage fileThumbnail(const ThumbnailCache::Key& key, const PhotoItem*)
{
    // Only the key's file and pixel limit are used; the photo pointer is ignored.
    return ImageDecoder::read(key.file, key.maxPixel);
}

} // namespace

// grid_ is created without a parent because setWidget() adopts it. fileThumbs_ decodes through
// fileThumbnail, which reads straight from disk.
CollageChooser::CollageChooser(CollageStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), header_(new QLabel(this)), segments_(new QWidget(this)),
      content_(new QStackedWidget(this)), gridArea_(new QScrollArea(this)), grid_(new QWidget),
      gridLayout_(new QGridLayout(grid_)), library_(new QWidget(this)), chooseFiles_(new CollageButton(library_)),
      dropHint_(new QLabel(library_)), pending_(new QWidget(library_)), pendingLayout_(new QGridLayout(pending_)),
      notice_(new QLabel(this)), start_(new CollageButton(this)),
      fileThumbs_(std::make_unique<ThumbnailCache>(pendingThumbnailBytes, 2, fileThumbnail))
{
    setObjectName(QStringLiteral("collage-chooser"));
    // Without this, Qt delivers no dragEnterEvent or dropEvent to the widget.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_->setAlignment(Qt::AlignCenter);
    header_->setFont(Typography::font(Typography::TextStyle::subheadline));
    header_->setContentsMargins(0, 10, 0, 10);
    Theme::bindForeground(header_, Theme::inkSecondary);
    column->addWidget(header_);
    segments_->setObjectName(QStringLiteral("collage-source"));
    auto* segmentRow = new QHBoxLayout(segments_);
    segmentRow->setContentsMargins(16, 10, 16, 10);
    segmentRow->setSpacing(4);
    // Segment 0 is Files (the library page) and segment 1 is Imported (the photo grid); refresh()
    // shows the grid only for a non-zero source.
    for (int source = 0; source < 2; ++source) {
        auto* segment = new CollageButton(segments_);
        segment->setObjectName(QStringLiteral("collage-source-%1").arg(source));
        segment->setPreferredSize(QSize(120, 32));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setLabelPainter(CollageButton::chip(
            [this, source] {
                // The title is rebuilt on each paint, so the imported count follows the model
                // whenever refresh() repaints the segments.
                return source == 0 ? AppLanguage::text("文件", "Files", "Fichiers")
                                   : AppLanguage::text("已导入（%1）", "Imported (%1)", "Importées (%1)")
                                         .arg(state_.model().photos().size());
            },
            [this, source] { return state_.source() == source; }));
        // The click only records the source in the state; the page switch happens in refresh()
        // once the state emits changed.
        connect(segment, &QAbstractButton::clicked, this, [this, source] { state_.setSource(source); });
        segmentButtons_ << segment;
        segmentRow->addWidget(segment, 1);
    }
    column->addWidget(segments_);

    gridArea_->setFrameShape(QFrame::NoFrame);
    gridArea_->setWidgetResizable(true);
    // There is no horizontal scrolling, because tileSide() fits three columns to the chooser's
    // width.
    gridArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridLayout_->setContentsMargins(spacing, spacing, spacing, spacing);
    gridLayout_->setSpacing(spacing);
    gridLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    gridArea_->setWidget(grid_);
    grid_->setAutoFillBackground(false);
    gridArea_->viewport()->setAutoFillBackground(false);
    content_->addWidget(library_);
    content_->addWidget(gridArea_);
    column->addWidget(content_, 1);

    auto* libraryColumn = new QVBoxLayout(library_);
    libraryColumn->setContentsMargins(16, 16, 16, 16);
    libraryColumn->setSpacing(10);
    // Paired with the stretch at the bottom, this centres the library's contents vertically.
    libraryColumn->addStretch(1);
    chooseFiles_->setObjectName(QStringLiteral("collage-choose-files"));
    chooseFiles_->setPreferredSize(QSize(220, 44));
    chooseFiles_->setLabelPainter(CollageButton::chip(
        [] { return AppLanguage::text("选择照片…", "Choose photos…", "Choisir des photos…"); }, [] { return false; }));
    connect(chooseFiles_, &QAbstractButton::clicked, this,
            [this] { CollageFileSource::choose(this, [this](const QStringList& files) { addFiles(files); }); });
    libraryColumn->addWidget(chooseFiles_, 0, Qt::AlignHCenter);
    dropHint_->setAlignment(Qt::AlignCenter);
    dropHint_->setFont(Typography::font(Typography::TextStyle::footnote));
    Theme::bindForeground(dropHint_, Theme::inkSecondary);
    libraryColumn->addWidget(dropHint_);
    pendingLayout_->setContentsMargins(0, 0, 0, 0);
    pendingLayout_->setSpacing(4);
    libraryColumn->addWidget(pending_, 0, Qt::AlignHCenter);
    libraryColumn->addStretch(1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("collage-chooser-bar"));
    auto* bar = new QVBoxLayout(bottom);
    bar->setContentsMargins(16, 12, 16, 12);
    bar->setSpacing(8);
    notice_->setObjectName(QStringLiteral("collage-limit"));
    notice_->setFont(Typography::font(Typography::TextStyle::footnote));
    Theme::bindForeground(notice_, Theme::inkSecondary);
    bar->addWidget(notice_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* cancel = new CollageButton(bottom);
    cancel->setObjectName(QStringLiteral("collage-cancel"));
    cancel->setPreferredSize(QSize(52, 48));
    cancel->setLabelPainter([](QPainter& painter, const QRectF& bounds) {
        Symbols::paint(painter, QStringLiteral("xmark"), QRectF(bounds.center() - QPointF(9, 9), QSizeF(18, 18)),
                       Theme::color(Theme::ink));
    });
    // The chooser does not cancel anything itself; it only forwards the click as cancelRequested.
    connect(cancel, &QAbstractButton::clicked, this, &CollageChooser::cancelRequested);
    buttons->addWidget(cancel);
    start_->setObjectName(QStringLiteral("collage-start"));
    start_->setPreferredSize(QSize(240, 48));
    start_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start_->setLabelPainter([this](QPainter& painter, const QRectF& bounds) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(Theme::accent));
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 10, 10);
        const QColor on = Theme::color(Theme::onAccent);
        // While an import runs, a spinner replaces the title.
        if (state_.importing()) {
            CollageButton::paintSpinner(painter, bounds.center(), 9, on);
            return;
        }
        painter.setPen(on);
        painter.setFont(Typography::font(Typography::TextStyle::body, QFont::DemiBold));
        painter.drawText(bounds, Qt::AlignCenter, startTitle());
    });
    // The button is disabled through startEnabled() in refresh(), so this runs only when the count
    // is in range and no import is running.
    connect(start_, &QAbstractButton::clicked, this, [this] { state_.startCollage(); });
    buttons->addWidget(start_, 1);
    bar->addLayout(buttons);
    column->addWidget(bottom);

    connect(&state_, &CollageStudioState::changed, this, &CollageChooser::refresh);
    // A thumbnail arriving only repaints the grid tiles, which read state_.thumbs() at paint time;
    // nothing is rebuilt.
    connect(&state_, &CollageStudioState::thumbsChanged, grid_, [this] {
        for (QWidget* tile : grid_->findChildren<CollageButton*>())
            tile->update();
    });
    // A change in the model's photos reaches rebuildTiles() through refresh().
    connect(&state_.model(), &EditorModel::photosChanged, this, &CollageChooser::refresh);
    LanguageObserver::watch(this, [this] {
        header_->setText(AppLanguage::text("按顺序点选照片", "Click photos in order", "Cliquez sur les photos dans l’ordre"));
        notice_->setText(AppLanguage::text("一次最多拼 9 张", "Up to 9 photos", "9 photos max"));
        dropHint_->setText(AppLanguage::text("或将图片文件拖到这里", "or drop image files here",
                                             "ou déposez des fichiers image ici"));
        // refresh() also repaints the chips and tiles whose painters call AppLanguage at paint
        // time.
        refresh();
    });
}

CollageChooser::~CollageChooser() = default;

QString CollageChooser::startTitle() const
{
    const int total = state_.total();
    // Zero or one photo asks for more. Otherwise the count is shown, e.g. "Make collage (3)", even
    // when it is above the maximum.
    if (total <= 1)
        return AppLanguage::text("至少选 2 张", "Pick at least 2", "Au moins 2");
    return AppLanguage::text("开始拼图（%1 张）", "Make collage (%1)", "Créer le collage (%1)").arg(total);
}

bool CollageChooser::startEnabled() const
{
    const int total = state_.total();
    // Enabled only inside [minPhotos, maxPhotos] and while no import is running.
    return total >= CollageStudioState::minPhotos && total <= CollageStudioState::maxPhotos && !state_.importing();
}

int CollageChooser::tileSide() const
{
    // The grid spans the chooser's width (the viewport may not be laid out yet).
    const int scrollBar = gridArea_->verticalScrollBar()->isVisible() ? gridArea_->verticalScrollBar()->width() : 0;
    // Example: a 360 px chooser with no visible scroll bar gives 360 − 0 − 8 − 8 = 344, and 344 /
    // 3 = 114 px tiles. The floor of 10 keeps tiles from vanishing while the widget is still
    // unsized.
    const int width = this->width() - scrollBar - 2 * spacing - (columns - 1) * spacing;
    return std::max(width / columns, 10);
}

void CollageChooser::rebuildTiles()
{
    QList<QUuid> ids;
    for (const PhotoItem& photo : state_.model().photos())
        ids << photo.id;
    // QList equality is ordered, so a reordering also rebuilds the tiles.
    if (ids != builtFor_) {
        builtFor_ = ids;
        // The only widget children of grid_ are these tiles, so this clears the grid.
        for (CollageButton* tile : grid_->findChildren<CollageButton*>())
            delete tile;
        int index = 0;
        for (const PhotoItem& photo : state_.model().photos()) {
            auto* tile = new CollageButton(grid_);
            tile->setObjectName(QStringLiteral("collage-tile-") + photo.id.toString(QUuid::WithoutBraces));
            tile->setAccessibleName(photo.name);
            // The id is copied so that the painter and click handler do not hold on to the
            // PhotoItem reference.
            const QUuid id = photo.id;
            tile->setLabelPainter([this, id](QPainter& painter, const QRectF& bounds) {
                CollageButton::paintThumbnail(painter, state_.thumbs().value(id), bounds);
                // The pick order is looked up on every paint, so toggling a photo only needs a
                // repaint, not a rebuild.
                const qsizetype order = state_.picked().indexOf(id);
                QColor veil = Theme::color(Theme::accent);
                veil.setAlphaF(0.18f);
                if (order >= 0) // a chosen photo stands out from the set around it
                    painter.fillRect(bounds, veil);
                paintOrderBadge(painter, bounds, order);
            });
            connect(tile, &QAbstractButton::clicked, this, [this, id] { state_.toggle(id); });
            // Tiles are laid out row by row: index 4 goes to row 1, column 1.
            gridLayout_->addWidget(tile, index / columns, index % columns);
            ++index;
        }
    }
    // This runs even without a rebuild, because a resize or a new pick changes sizes and
    // descriptions.
    const int side = tileSide();
    for (CollageButton* tile : grid_->findChildren<CollageButton*>()) {
        tile->setFixedSize(side, side);
        const qsizetype order = state_.picked().indexOf(
            QUuid::fromString(tile->objectName().mid(QStringLiteral("collage-tile-").size())));
        // Order 0 reads as "Number 1"; unpicked tiles get an empty description.
        tile->setAccessibleDescription(order >= 0 ? AppLanguage::text("第 %1 张", "Number %1", "N° %1").arg(order + 1)
                                                  : QString());
        tile->update();
    }
}

void CollageChooser::rebuildPending()
{
    // The pending tiles are rebuilt only when the file list differs, in content or order.
    if (pendingBuiltFor_ == state_.albumItems())
        return;
    pendingBuiltFor_ = state_.albumItems();
    // A file that could not be read is asked for again once it is brought back.
    thumbsAsked_.intersect(QSet<QString>(pendingBuiltFor_.begin(), pendingBuiltFor_.end()));
    // takeAt(0) keeps returning the first item until the layout is empty; both the tile and its
    // layout item are deleted.
    while (QLayoutItem* item = pendingLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < state_.albumItems().size(); ++i) {
        const QString file = state_.albumItems()[i];
        auto* tile = new CollageButton(pending_);
        tile->setObjectName(QStringLiteral("collage-pending-%1").arg(i));
        tile->setAccessibleName(QFileInfo(file).fileName());
        tile->setToolTip(QFileInfo(file).fileName());
        tile->setFixedSize(pendingSide, pendingSide);
        // The tile itself is captured so a finished decode can repaint exactly this tile.
        tile->setLabelPainter([this, file, i, tile](QPainter& painter, const QRectF& bounds) {
            const QImage image = pendingThumbnail(file, tile);
            CollageButton::paintThumbnail(painter, image, bounds);
            if (image.isNull()) { // loading, or unreadable: the name tells which file it is
                painter.setPen(Theme::color(Theme::inkSecondary));
                painter.setFont(Typography::font(Typography::TextStyle::footnote));
                const QRectF text = bounds.adjusted(6, 0, -6, -6);
                painter.drawText(text, Qt::AlignHCenter | Qt::AlignBottom,
                                 painter.fontMetrics().elidedText(QFileInfo(file).fileName(), Qt::ElideMiddle,
                                                                  int(text.width())));
            }
            // Files join the collage after the photos already chosen.
            paintOrderBadge(painter, bounds, state_.picked().size() + i);
        });
        // Clicking a pending file takes it out again.
        connect(tile, &QAbstractButton::clicked, this, [this, i] {
            // The index is applied to the list as it stands at click time. If that list is
            // shorter, nothing is removed, but the list is still stored.
            QStringList files = state_.albumItems();
            if (i < files.size())
                files.removeAt(i);
            state_.setAlbumItems(files);
        });
        // Same row-by-row layout as the photo grid, three columns wide.
        pendingLayout_->addWidget(tile, i / columns, i % columns);
    }
}

QImage CollageChooser::pendingThumbnail(const QString& file, CollageButton* tile)
{
    // The cache key is the file, a 240 px limit and the plain kind. A hit returns at once.
    if (const auto image = fileThumbs_->cached({file, pendingThumbnailPixel, ThumbnailCache::Kind::plain}))
        return *image;
    // Asked once: a file that cannot be read is not asked for again on every paint.
    if (!thumbsAsked_.contains(file)) {
        thumbsAsked_.insert(file);
        // The decoded image is not used here; the repaint reads it from the cache on the next
        // paint.
        fileThumbs_->image(file, pendingThumbnailPixel).then(tile, [tile](const QImage&) { tile->update(); });
    }
    // An empty image makes the tile draw the muted placeholder with the file name.
    return {};
}

void CollageChooser::addFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    QStringList all = state_.albumItems();
    // Known files keep their place, and new ones are appended in the given order, also
    // deduplicated among themselves: [a, b] plus [b, c, c] gives [a, b, c].
    for (const QString& file : files)
        if (!all.contains(file))
            all << file;
    state_.setAlbumItems(all);
}

void CollageChooser::refresh()
{
    // With no imported photos there is nothing to switch between, so the segments are hidden, the
    // header shows instead, and the library page is forced.
    const bool emptySet = state_.model().photos().isEmpty();
    header_->setVisible(emptySet);
    segments_->setVisible(!emptySet);
    content_->setCurrentWidget(state_.source() != 0 && !emptySet ? static_cast<QWidget*>(gridArea_) : library_);
    // The limit notice appears only once the count goes past the maximum.
    notice_->setVisible(state_.total() > CollageStudioState::maxPhotos);
    start_->setEnabled(startEnabled());
    start_->setAccessibleName(startTitle());
    start_->update();
    for (CollageButton* segment : segmentButtons_)
        segment->update();
    // The rebuilds come last, so they see the state already applied to the header, page and
    // button.
    rebuildTiles();
    rebuildPending();
}

void CollageChooser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A width change alters tileSide(); the id list is unchanged, so this only resizes and
    // repaints.
    rebuildTiles();
}

void CollageChooser::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::canvas));
    // The bottom bar is found by its object name and filled with the surface colour over the
    // canvas.
    const QWidget* bar = findChild<QWidget*>(QStringLiteral("collage-chooser-bar"));
    if (bar)
        painter.fillRect(bar->geometry(), Theme::color(Theme::surface));
}

void CollageChooser::dragEnterEvent(QDragEnterEvent* event)
{
    // offer() ignores drags that carry no local image files, so such drops are never offered.
    CollageFileSource::offer(event);
}

void CollageChooser::dropEvent(QDropEvent* event)
{
    const QStringList files = CollageFileSource::take(event);
    if (files.isEmpty())
        return;
    addFiles(files);
    // After a drop, the Files page is shown so the new pending tiles are visible.
    state_.setSource(0);
}
