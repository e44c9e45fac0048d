/*
 * A dialog that shows every photo of the model as a tile in one of two grid looks and reorders
 * photos by drag and drop. Each tile keeps a reference to the sheet. A tile's drag puts its photo
 * id under mimeType, and dragStarted and dragEnded set dragging_ so the dragged tile dims. A drop
 * on another tile calls drop, which moves the photo in the model. The model's photosChanged then
 * rebuilds all tiles. The grid host's resize events resize them, because tile heights follow the
 * column width.
 */
#include "export/SetPreviewSheet.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "platform/Haptics.h"
#include "ui/controls/EditedThumbnail.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Geometry of one layout choice; a tile's height is its width divided by ratio.
struct LayoutLook {
    int columns;
    int spacing;
    int sidePadding;
    double ratio; // width to height
    int tilePadding;
    int radius;
};

// Layout 0 gives three square columns with 2 px gaps, no side padding and no corner radius. Any
// other value gives two portrait columns (0.75) with 8 px gaps, 12 px side padding and 10 px
// corners.
LayoutLook look(int layout)
{
    if (layout == 0)
        return {3, 2, 0, 1.0, 6, 0};
    return {2, 8, 12, 0.75, 8, 10};
}

// Reads the id a tile put into the drag data. Data without mimeType, or text that does not parse
// to a non-null QUuid, gives nullopt.
std::optional<QUuid> droppedId(const QMimeData& data)
{
    if (!SetPreviewSheet::accepts(data))
        return std::nullopt;
    const QUuid id(QString::fromUtf8(data.data(SetPreviewSheet::mimeType)).trimmed());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

SetPreviewSheet::SetPreviewSheet(EditorModel& model, QWidget* parent)
    : TaveloDialog(parent)
    , model_(model)
    , title_(new QLabel(this))
    , done_(new TaveloButton(this))
    , picker_(new SegmentedPicker(this))
    , hint_(new QLabel(this))
    , gridHost_(nullptr)
    , grid_(nullptr)
{
    setObjectName(QStringLiteral("set-preview-sheet"));
    setBackgroundRole(QPalette::Window);
    resize(520, 640);
    QVBoxLayout* column = contentColumn();
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    title_->setFont(Typography::font(Typography::TextStyle::headline));
    done_->setObjectName(QStringLiteral("set-preview-done"));
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    bar->addWidget(title_, 1);
    bar->addWidget(done_);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setBackgroundRole(QPalette::Window);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 12, 0, 12);
    inner->setSpacing(14);
    picker_->setObjectName(QStringLiteral("set-preview-layout"));
    // The segment tags are the layout numbers 0 and 1; retranslate fills in their titles.
    picker_->setSegments({QStringLiteral("0"), QStringLiteral("1")}, {QString(), QString()});
    picker_->setCurrentTag(QStringLiteral("0"));
    connect(picker_, &SegmentedPicker::activated, this, [this](const QString& tag) { setLayoutChoice(tag.toInt()); });
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(16, 0, 16, 0);
    pickerRow->addWidget(picker_);
    inner->addLayout(pickerRow);
    hint_->setFont(Typography::font(Typography::TextStyle::footnote));
    hint_->setAlignment(Qt::AlignHCenter);
    Theme::bindForeground(hint_, Theme::inkSecondary);
    inner->addWidget(hint_);
    gridHost_ = new QWidget(content);
    grid_ = new QGridLayout(gridHost_);
    // The filter catches the grid host's resizes, which is where tile heights are recomputed.
    gridHost_->installEventFilter(this);
    inner->addWidget(gridHost_);
    inner->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // Any change to the photo list rebuilds all tiles, including the move made by drop.
    connect(&model_, &EditorModel::photosChanged, this, &SetPreviewSheet::rebuild);
    LanguageObserver::watch(this, [this] { retranslate(); });
    rebuild();
}

void SetPreviewSheet::retranslate()
{
    title_->setText(AppLanguage::text("预览整组", "Preview the set", "Aperçu de la série"));
    setWindowTitle(title_->text());
    done_->setText(AppLanguage::text("完成", "Done", "OK"));
    picker_->setTitles({AppLanguage::text("九宫格", "Grid", "Grille"),
                        AppLanguage::text("小红书", "Xiaohongshu", "Xiaohongshu")});
    hint_->setText(AppLanguage::text("拖动照片调整顺序", "Drag photos to reorder", "Faites glisser pour réordonner"));
}

void SetPreviewSheet::setLayoutChoice(int layout)
{
    // Any value but 0 is taken as 1, so the picker tag and look() stay in step.
    layout_ = layout == 0 ? 0 : 1;
    picker_->setCurrentTag(QString::number(layout_));
    rebuild();
}

void SetPreviewSheet::rebuild()
{
    // deleteLater rather than delete, because rebuild can run while a tile is still inside its own
    // dropEvent.
    for (SetPreviewTile* tile : tiles_)
        tile->deleteLater();
    tiles_.clear();
    const LayoutLook l = look(layout_);
    grid_->setContentsMargins(l.sidePadding, 0, l.sidePadding, 0);
    grid_->setSpacing(l.spacing);
    // The grid has at most three columns. Columns past l.columns get no stretch, so a third, now
    // empty column takes no share after a switch to two columns.
    for (int c = 0; c < 3; ++c)
        grid_->setColumnStretch(c, c < l.columns ? 1 : 0);
    const QList<PhotoItem>& photos = model_.photos();
    for (int i = 0; i < photos.size(); ++i) {
        auto* tile = new SetPreviewTile(photos[i], *this, gridHost_);
        tile->setShape(l.ratio, l.tilePadding, l.radius);
        // Placement is row-major: in the three-column look, index 4 lands in row 1, column 1.
        grid_->addWidget(tile, i / l.columns, i % l.columns);
        tiles_.append(tile);
    }
    refreshTiles();
    sizeTiles();
}

bool SetPreviewSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridHost_ && event->type() == QEvent::Resize)
        sizeTiles();
    return TaveloDialog::eventFilter(watched, event);
}

void SetPreviewSheet::sizeTiles()
{
    const LayoutLook l = look(layout_);
    // The width left after side padding and gaps is split evenly. Example: a host 520 wide in
    // layout 1 gives (520 − 24 − 8) / 2 = 244, so each tile is lround(244 / 0.75) = 325 high.
    const int width = (gridHost_->width() - 2 * l.sidePadding - l.spacing * (l.columns - 1)) / l.columns;
    for (SetPreviewTile* tile : tiles_)
        tile->setFixedHeight(std::max(1, tile->heightForWidth(width)));
}

void SetPreviewSheet::refreshTiles()
{
    for (SetPreviewTile* tile : tiles_)
        tile->updateDimmed();
}

void SetPreviewSheet::dragStarted(const QUuid& id)
{
    dragging_ = id;
    refreshTiles();
}

void SetPreviewSheet::dragEnded()
{
    dragging_.reset();
    refreshTiles();
}

bool SetPreviewSheet::accepts(const QMimeData& data)
{
    return data.hasFormat(mimeType);
}

bool SetPreviewSheet::drop(const QMimeData& data, const QUuid& target)
{
    const std::optional<QUuid> moved = droppedId(data);
    bool taken = false;
    if (moved) {
        const QList<PhotoItem>& photos = model_.photos();
        // Only an id still in the model is moved. Any other id returns false, so the tile ignores
        // the drop event.
        const bool known = std::any_of(photos.begin(), photos.end(), [&](const PhotoItem& p) { return p.id == *moved; });
        if (known) {
            model_.movePhoto(*moved, target);
            Haptics::selection();
            taken = true;
        }
    }
    // Dimming ends here for every drop, whether it was taken or not.
    dragEnded();
    return taken;
}

SetPreviewTile::SetPreviewTile(const PhotoItem& item, SetPreviewSheet& view, QWidget* parent)
    : QWidget(parent)
    , id_(item.id)
    , view_(view)
    , thumbnail_(new EditedThumbnail(item, this))
{
    setObjectName(QStringLiteral("set-preview-tile-") + item.id.toString(QUuid::WithoutBraces));
    setAccessibleName(item.name);
    setAcceptDrops(true);
    // The thumbnail lets mouse events pass through, so presses and moves reach the tile and can
    // start drags.
    thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(thumbnail_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With height-for-width on, layouts can ask heightForWidth; sizeTiles also fixes the height
    // directly.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // updateDimmed casts graphicsEffect() back to this opacity effect, which holds only while no
    // other effect replaces it.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
}

void SetPreviewTile::setShape(double ratio, int padding, int radius)
{
    ratio_ = ratio;
    padding_ = padding;
    radius_ = radius;
    layout()->setContentsMargins(padding, padding, padding, padding);
    updateGeometry();
}

int SetPreviewTile::heightForWidth(int width) const
{
    // Example: width 300 at ratio 0.75 gives 400; at ratio 1.0 the tile is square.
    return int(std::lround(width / ratio_));
}

bool SetPreviewTile::isDimmed() const
{
    // Only the tile whose id matches the one passed to dragStarted dims.
    return view_.dragging() == id_;
}

void SetPreviewTile::updateDimmed()
{
    const bool dimmed = isDimmed();
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(dimmed ? 0.4 : 1.0);
    // The dragged tile shrinks slightly, unless motion is reduced.
    const int inset = dimmed && !Accessibility::shared().reduceMotion() ? int(width() * 0.03) : 0;
    // Example: a 244 px wide dragged tile gets int(7.32) = 7 px more margin on each side than its
    // padding.
    const int margin = padding_ + inset;
    layout()->setContentsMargins(margin, margin, margin, margin);
}

// Paints only the rounded surface behind the thumbnail; with radius 0 in the grid look, this is a
// plain rectangle.
void SetPreviewTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, Theme::color(Theme::surface));
}

void SetPreviewTile::mousePressEvent(QMouseEvent* event)
{
    pressAt_ = event->position().toPoint();
}

void SetPreviewTile::mouseMoveEvent(QMouseEvent* event)
{
    // A drag starts only when the left button is held and the pointer has moved at least the
    // platform's start-drag distance from the press point.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* data = new QMimeData;
    data->setData(SetPreviewSheet::mimeType, id_.toString(QUuid::WithoutBraces).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(thumbnail_->grab().scaled(90, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    view_.dragStarted(id_);
    drag->exec(Qt::MoveAction);
    // However the drag ended (on a tile, elsewhere, or cancelled), nothing stays dimmed.
    view_.dragEnded();
}

void SetPreviewTile::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying mimeType are accepted, so other drags never reach dropEvent.
    if (event->mimeData() && SetPreviewSheet::accepts(*event->mimeData()))
        event->acceptProposedAction();
}

void SetPreviewTile::dropEvent(QDropEvent* event)
{
    // The target id and the sheet are copied into locals before drop, because drop rebuilds the
    // tiles and schedules this one for deletion.
    const QUuid target = id_;
    SetPreviewSheet& view = view_;
    // The drop rebuilds the tiles, this one included: accept first.
    event->acceptProposedAction();
    // If drop takes nothing, the event is ignored, so the drag does not report a move.
    if (!view.drop(*event->mimeData(), target))
        event->ignore();
}
