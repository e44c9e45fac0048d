/*
 * Shows the studio's collage as an interactive widget. Each query rebuilds a Fit from the current
 * state: the output size, the widget-per-collage scale k, the centred box, and the cell and
 * divider layout. Cells are painted in collage pixels under that scale, while handles and the
 * ratio chip are painted afterwards in widget pixels. A press on a handle drags its divider. A
 * press on a cell arms a hold timer: moving past panThreshold pans the photo, the timer firing
 * starts a swap drag tagged with this board's key, and a quick release taps the cell. Preset,
 * count or ratio changes animate cells from their last drawn rects.
 */
#include "collage/studio/CollageBoard.h"

#include "collage/CollageRenderer.h"
#include "collage/studio/CollageStudioState.h"
#include "document/AppLanguage.h"
#include "platform/Accessibility.h"
#include "ui/PaintedAccessibility.h"
#include "ui/style/Motion.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double sideInset = 20;
constexpr double topInset = 12;
constexpr double selectionWidth = 2.5;
constexpr double smallestPreview = 48;
// The zoom factor is wheelStep raised to the wheel delta, so one 120-eighth notch zooms by about
// 1.197 and −120 by about 0.835.
constexpr double wheelStep = 1.0015; // zoom factor per eighth of a degree

// A one-pixel muted image stands in as the photo of an empty cell, so drawCell gives it the same
// frame and radius as a filled one.
QImage mutedPixel()
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Theme::color(Theme::surfaceMuted));
    return pixel;
}

// The board for assistive technology: one element per cell, then one per
// divider handle, as they are drawn now.
PaintedAccessibility::Parts boardParts(CollageBoard* board)
{
    PaintedAccessibility::Parts parts;
    // Parts are produced when asked, so they match the geometry at query time rather than at
    // install time.
    parts.list = [board] { return board->accessibleParts(); };
    return parts;
}

} // namespace

CollageBoard::CollageBoard(CollageStudioState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    PaintedAccessibility::installFor<CollageBoard, &boardParts>();
    setObjectName(QStringLiteral("collage-board"));
    // This random key tags swap payloads, so payloadSlot refuses drags from any other board.
    key_ = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    setAcceptDrops(true);
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    grabGesture(Qt::PinchGesture);
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(holdMs);
    connect(&holdTimer_, &QTimer::timeout, this, &CollageBoard::startSwapDrag);
    // Seeding the key means the first stateChanged sees no layout change and starts no animation.
    layoutKey_ = layoutKey();
    connect(&chipAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        chipOpacity_ = value.toDouble();
        update();
    });
    connect(&state_, &CollageStudioState::changed, this, &CollageBoard::stateChanged);
    connect(&layoutAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        layoutProgress_ = value.toDouble();
        update();
    });
    connect(&state_, &CollageStudioState::thumbsChanged, this, qOverload<>(&QWidget::update));
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// ---- geometry ----

CollageBoard::Fit CollageBoard::fit() const
{
    Fit f;
    const double aspect = state_.aspectValue();
    f.output = CollageOutput::make(aspect, state_.preset(), state_.margin(), state_.gap(), state_.filmEdge());
    const QRectF available = QRectF(rect()).adjusted(sideInset, topInset, -sideInset, -topInset);
    const double W = f.output.size.width();
    const double H = f.output.size.height();
    // k takes the smaller ratio so the whole output fits the available area, and it is clamped at
    // 0 when the insets exceed the widget. For example, 600 × 400 available for a 3000 × 2000
    // output gives k = 0.2 and a 600 × 400 box.
    f.k = std::max(std::min(available.width() / W, available.height() / H), 0.0);
    const QSizeF size(W * f.k, H * f.k);
    f.box = QRectF(available.center() - QPointF(size.width() / 2, size.height() / 2), size);
    f.layout = CollageGeometry::layout(state_.node(), f.output.inner, f.output.gap);
    f.radius = f.output.radius(state_.node(), state_.radius());
    return f;
}

QPointF CollageBoard::toCollage(const Fit& f, QPointF p) const
{
    // This inverts box.topLeft + p·k; with a zero scale it returns the origin rather than dividing
    // by zero.
    return f.k > 0 ? (p - f.box.topLeft()) / f.k : QPointF();
}

QRectF CollageBoard::boardRect() const
{
    return fit().box;
}

QRectF CollageBoard::cellRect(int slot) const
{
    const Fit f = fit();
    // A slot with no place in the layout gives an empty rect, which callers treat as "not shown".
    const auto it = f.layout.cells.constFind(slot);
    if (it == f.layout.cells.cend())
        return {};
    return QRectF(f.box.topLeft() + it->topLeft() * f.k, it->size() * f.k);
}

QList<CollageDivider> CollageBoard::dividers() const
{
    // Film presets expose no dividers, so they get neither handles nor divider drags.
    return state_.preset().film ? QList<CollageDivider>() : fit().layout.dividers;
}

QPointF CollageBoard::handleCentre(const CollageDivider& d) const
{
    const Fit f = fit();
    // On a horizontal axis the divider's position is an x coordinate and the handle sits at the
    // vertical middle of its parent; otherwise the position is y and the handle is centred
    // horizontally.
    const QPointF centre = d.axis == CollageAxis::horizontal ? QPointF(d.position, d.parent.center().y())
                                                             : QPointF(d.parent.center().x(), d.position);
    return f.box.topLeft() + centre * f.k;
}

std::optional<int> CollageBoard::cellAt(QPointF p) const
{
    const Fit f = fit();
    const QPointF at = toCollage(f, p);
    for (auto it = f.layout.cells.cbegin(); it != f.layout.cells.cend(); ++it)
        if (it.key() < state_.cells().size() && it->contains(at))
            return it.key();
    return std::nullopt;
}

std::optional<CollageDivider> CollageBoard::handleAt(QPointF p) const
{
    for (const CollageDivider& d : dividers()) {
        const QPointF c = handleCentre(d);
        // Hits use a handleTouch-wide square (44 widget pixels) centred on the handle, whatever
        // the board's scale.
        if (std::abs(p.x() - c.x()) <= handleTouch / 2 && std::abs(p.y() - c.y()) <= handleTouch / 2)
            return d;
    }
    return std::nullopt;
}

QString CollageBoard::cellName(const CollageCell& cell)
{
    return cell.photo ? cell.photo->name : AppLanguage::text("空格", "Empty cell", "Case vide");
}

QList<PaintedAccessibility::Part> CollageBoard::accessibleParts() const
{
    QList<PaintedAccessibility::Part> parts;
    const QList<CollageCell>& cells = state_.cells();
    for (int slot = 0; slot < cells.size(); ++slot) {
        const QRectF rect = cellRect(slot);
        // Slots without a layout place are left out rather than reported with an empty rect.
        if (rect.isEmpty())
            continue;
        PaintedAccessibility::Part cell;
        cell.name = cellName(cells[slot]);
        cell.rect = rect.toAlignedRect();
        cell.selectable = true;
        cell.selected = state_.selected() == slot;
        parts << cell;
    }
    const QString divider = AppLanguage::text("分隔线", "Divider", "Séparateur");
    for (const CollageDivider& d : dividers()) {
        PaintedAccessibility::Part handle;
        handle.name = divider;
        handle.role = QAccessible::Grip;
        const QPointF centre = handleCentre(d);
        // This is the same square handleAt hit-tests, so the reported bounds match where a press
        // grabs the handle.
        handle.rect = QRectF(centre - QPointF(handleTouch / 2, handleTouch / 2), QSizeF(handleTouch, handleTouch))
                          .toAlignedRect();
        parts << handle;
    }
    return parts;
}

// ---- layout changes ----

bool CollageBoard::isAnimatingLayout() const
{
    return layoutAnimation_.state() == QAbstractAnimation::Running;
}

QString CollageBoard::layoutKey() const
{
    // Only the preset, count and ratio make up the key, so margin, gap, radius or divider changes
    // redraw at once without gliding.
    return state_.preset().id + QLatin1Char('/') + QString::number(state_.preset().count) + QLatin1Char('/')
           + QString::number(int(state_.aspect()));
}

void CollageBoard::stateChanged()
{
    const QString key = layoutKey();
    // The animation starts only if something was drawn before; fromRects_ captures widget rects,
    // including cells caught mid-glide.
    if (key != layoutKey_ && !shownRects_.isEmpty()) {
        fromRects_ = shownRects_;
        layoutProgress_ = 0;
        Motion::removal(Accessibility::shared().reduceMotion()).run(layoutAnimation_, 0.0, 1.0);
    }
    layoutKey_ = key;
    // While the state reports a ratio label, the chip shows it at full opacity and any fade is
    // stopped. Once the label goes away, a single fade runs from the current opacity, and it is
    // not restarted while running.
    if (const auto& label = state_.ratioLabel()) {
        chipAnimation_.stop();
        chipText_ = *label;
        chipSnapped_ = state_.lastSnapped();
        chipOpacity_ = 1;
    } else if (chipOpacity_ > 0 && chipAnimation_.state() != QAbstractAnimation::Running) {
        Motion::stateFlip(Accessibility::shared().reduceMotion()).run(chipAnimation_, chipOpacity_, 0.0);
    }
    update();
}

// Where a cell is drawn now: on its way from where it was shown before a
// layout change, else at its place (collage coordinates).
QRectF CollageBoard::shownCell(const Fit& f, int slot, const QRectF& target) const
{
    const auto from = fromRects_.constFind(slot);
    // The target is used directly when the glide is done, when the slot had no earlier rect, or
    // when the scale is zero.
    if (layoutProgress_ >= 1 || from == fromRects_.cend() || f.k <= 0)
        return target;
    // Interpolation runs in widget coordinates because the old rects were stored there and the
    // board's scale may differ after the change. With from.left 100, to.left 200 and t = 0.25, the
    // left is 125, which is then mapped back to collage pixels.
    const QRectF to(f.box.topLeft() + target.topLeft() * f.k, target.size() * f.k);
    const double t = layoutProgress_;
    const QRectF now(from->left() + (to.left() - from->left()) * t, from->top() + (to.top() - from->top()) * t,
                     from->width() + (to.width() - from->width()) * t,
                     from->height() + (to.height() - from->height()) * t);
    return QRectF((now.topLeft() - f.box.topLeft()) / f.k, now.size() / f.k);
}

// ---- drawing ----

QImage CollageBoard::previewFor(const QUuid& id, double longSide)
{
    const auto thumb = state_.thumbs().constFind(id);
    if (thumb == state_.thumbs().cend() || thumb->isNull())
        return {};
    QList<QImage>& levels = pyramids_[id];
    // The pyramid is rebuilt when the thumbnail's cacheKey changes. Halving stops once half the
    // long side would fall below smallestPreview, so a 400-pixel thumbnail gives levels of 400,
    // 200, 100 and 50.
    if (pyramidSources_.value(id) != thumb->cacheKey() || levels.isEmpty()) {
        levels = {*thumb};
        while (std::max(levels.last().width(), levels.last().height()) / 2 >= smallestPreview)
            levels.append(levels.last().scaled(levels.last().size() / 2, Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation));
        pyramidSources_.insert(id, thumb->cacheKey());
    }
    // The smallest level still at least as large as the cell draws it.
    for (auto it = levels.crbegin(); it != levels.crend(); ++it)
        if (std::max(it->width(), it->height()) >= longSide)
            return *it;
    // When the cell is larger than every level, the full thumbnail is used.
    return levels.first();
}

void CollageBoard::paintCells(QPainter& painter, const Fit& f)
{
    // The painter is already scaled, so this fills the whole output in collage pixels; film
    // presets use the film base instead of the chosen background.
    painter.fillRect(QRectF(QPointF(), QSizeF(f.output.size)),
                     state_.preset().film ? FilmStripDecor::base() : state_.background());
    const QList<CollageCell>& cells = state_.cells();
    // shownRects_ is rebuilt on every paint so that a later layout change starts from exactly what
    // was last on screen.
    shownRects_.clear();
    for (auto place = f.layout.cells.cbegin(); place != f.layout.cells.cend(); ++place) {
        if (place.key() < 0 || place.key() >= cells.size())
            continue;
        const QRectF rect = shownCell(f, place.key(), *place);
        shownRects_.insert(place.key(), QRectF(f.box.topLeft() + rect.topLeft() * f.k, rect.size() * f.k));
        const int slot = place.key();
        const CollageCell& cell = cells[slot];
        QImage image;
        if (cell.photo)
            image = previewFor(cell.photo->id, CollageRenderer::drawnLongSide(cell, rect) * f.k);
        const bool empty = image.isNull();
        if (empty) {
            // The empty look: a muted photo area with the photo symbol.
            CollageCell muted = cell;
            // Clearing offset and zoom makes the muted pixel fill the photo area whatever the
            // cell's pan and zoom are.
            muted.offset = QSizeF(0, 0);
            muted.zoom = 1;
            CollageRenderer::drawCell(painter, rect, muted, mutedPixel(), f.radius);
            const QRectF area = CellFrames::photoRect(cell.frame, rect);
            // The symbol is capped at 28 widget pixels (28/k collage pixels) and by the photo
            // area.
            const double side = std::min({area.width(), area.height(), 28 / f.k});
            Symbols::paint(painter, QStringLiteral("photo"), QRectF(area.center() - QPointF(side, side) / 2,
                                                                   QSizeF(side, side)),
                           Theme::color(Theme::inkSecondary));
        } else {
            CollageRenderer::drawCell(painter, rect, cell, image, f.radius);
        }
        if (state_.selected() == slot) {
            // The 2.5-pixel stroke is converted to collage pixels and inset by half its width so
            // it stays inside the cell; its radius shrinks by the same half so the curve stays
            // concentric with the cell's corner.
            const double w = selectionWidth / f.k;
            const QRectF edge = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
            const double r = std::max(std::min({f.radius, rect.width() / 2, rect.height() / 2}) - w / 2, 0.0);
            painter.save();
            painter.setPen(QPen(Theme::color(Theme::accent), w));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(edge, r, r);
            painter.restore();
        }
    }
    if (f.output.film)
        FilmStripDecor::draw(painter, QSizeF(f.output.size), f.layout.cells.values(), *f.output.film);
}

void CollageBoard::paintHandles(QPainter& painter, const Fit& f)
{
    Q_UNUSED(f);
    // Handles are drawn after the scale is restored, so their 8 × 40 capsules keep a fixed widget
    // size at any zoom.
    for (const CollageDivider& d : dividers()) {
        const QPointF c = handleCentre(d);
        const QSizeF size = d.axis == CollageAxis::horizontal ? QSizeF(8, 40) : QSizeF(40, 8);
        const QRectF capsule(c - QPointF(size.width() / 2, size.height() / 2), size);
        const double r = std::min(size.width(), size.height()) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        // The shadow is drawn one pixel lower and one pixel larger on every side before the
        // capsule itself.
        painter.drawRoundedRect(capsule.translated(0, 1).adjusted(-1, -1, 1, 1), r + 1, r + 1);
        painter.setBrush(Theme::color(Theme::surface));
        painter.setPen(QPen(Theme::color(Theme::hairline), 0.5));
        painter.drawRoundedRect(capsule.adjusted(0.25, 0.25, -0.25, -0.25), r, r);
    }
}

void CollageBoard::paintChip(QPainter& painter)
{
    if (chipOpacity_ <= 0 || chipText_.isEmpty())
        return;
    painter.save();
    painter.setOpacity(chipOpacity_);
    QFont font = Typography::font(Typography::TextStyle::caption, QFont::DemiBold);
    painter.setFont(font);
    const QString text = chipText_;
    const QSizeF textSize = painter.fontMetrics().size(Qt::TextSingleLine, text);
    const QSizeF size(textSize.width() + 24, textSize.height() + 10);
    // The chip is centred horizontally, 6 pixels from the widget's top.
    const QRectF chip(QPointF(width() / 2.0 - size.width() / 2, 6), size);
    const bool snapped = chipSnapped_;
    QColor fill = Theme::color(snapped ? Theme::accent : Theme::ink);
    // A snapped ratio uses the accent colour; an unsnapped one uses ink at 75% alpha.
    if (!snapped)
        fill.setAlphaF(0.75f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(chip, size.height() / 2, size.height() / 2);
    painter.setPen(Theme::color(snapped ? Theme::onAccent : Theme::surface));
    painter.drawText(chip, Qt::AlignCenter, text);
    painter.restore();
}

void CollageBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.fillRect(rect(), Theme::color(Theme::canvas));
    const Fit f = fit();
    // With an empty box, only the canvas colour is painted.
    if (f.box.isEmpty())
        return;
    // A soft shadow under the board: only the rings outside it are filled
    // (the board covers the rest), so a repaint blends a thin border only.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        // Six rings grow from 12 down to 2 pixels and are shifted 6 pixels down; odd-even filling
        // cuts the board rect out of each. Where the rings overlap, their alpha of 5 stacks, so
        // the shadow darkens toward the board.
        const double grow = 2.0 * (6 - i);
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(f.box.translated(0, 6).adjusted(-grow, -grow, grow, grow), grow, grow);
        ring.addRect(f.box);
        painter.fillPath(ring, QColor(0, 0, 0, 5));
    }
    painter.save();
    // The clip keeps cells and film decor inside the board, even while cells glide.
    painter.setClipRect(f.box);
    painter.translate(f.box.topLeft());
    painter.scale(f.k, f.k);
    paintCells(painter, f);
    painter.restore();
    paintHandles(painter, f);
    paintChip(painter);
}

// ---- pointer ----

void CollageBoard::resetPress()
{
    // The divider drag is left alone here; it is cleared only on release.
    holdTimer_.stop();
    pressSlot_.reset();
    panning_ = false;
}

void CollageBoard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    resetPress();
    // Handles are tested before cells, so a press on a handle that overlaps a cell drags the
    // divider.
    divider_ = handleAt(event->position());
    if (divider_)
        return;
    pressSlot_ = cellAt(event->position());
    pressPos_ = event->position();
    if (pressSlot_)
        holdTimer_.start();
}

void CollageBoard::mouseMoveEvent(QMouseEvent* event)
{
    const Fit f = fit();
    if (divider_) {
        // While a divider is dragged, every move sends the pointer in collage pixels and skips the
        // pan logic.
        state_.dragDivider(*divider_, toCollage(f, event->position()));
        return;
    }
    if (!pressSlot_)
        return;
    const QPointF moved = event->position() - pressPos_;
    // Once the pointer moves panThreshold (4 px) from the press point, for example (3, 3) at about
    // 4.24 px, panning begins and the hold timer stops, so no swap drag can start.
    if (!panning_ && std::hypot(moved.x(), moved.y()) >= panThreshold) {
        panning_ = true;
        holdTimer_.stop();
    }
    if (!panning_ || f.k <= 0)
        return;
    const auto cell = f.layout.cells.constFind(*pressSlot_);
    if (cell == f.layout.cells.cend() || *pressSlot_ >= state_.cells().size())
        return;
    const QRectF area = CellFrames::photoRect(state_.cells()[*pressSlot_].frame, *cell);
    // moved is the total displacement since the press, converted to collage pixels and applied
    // within the cell's photo area.
    state_.pan(*pressSlot_, area, QSizeF(moved.x() / f.k, moved.y() / f.k));
}

void CollageBoard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (divider_) {
        divider_.reset();
        state_.endDividerDrag();
        return;
    }
    // A tap happens only when the release comes before the hold timer fires and no pan started.
    if (pressSlot_) {
        if (panning_)
            state_.endPan();
        else if (holdTimer_.isActive())
            state_.tap(*pressSlot_);
    }
    resetPress();
}

void CollageBoard::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl the event is ignored, so the wheel reaches the parent widget.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    if (const auto slot = cellAt(event->position())) {
        // Each wheel event is a complete pinch: one zoom followed at once by endPinch.
        state_.pinch(*slot, std::pow(wheelStep, event->angleDelta().y()));
        state_.endPinch();
    }
    event->accept();
}

bool CollageBoard::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            // The cell under the gesture's start stays the target for the whole gesture, and
            // magnification restarts at 1.
            pinchSlot_ = cellAt(gesture->position());
            pinchMagnification_ = 1;
            return true;
        case Qt::ZoomNativeGesture:
            if (pinchSlot_) {
                // Each step multiplies in its increment, so two steps of 0.1 pass a cumulative
                // 1.21.
                pinchMagnification_ *= 1 + gesture->value();
                state_.pinch(*pinchSlot_, pinchMagnification_);
            }
            return true;
        case Qt::EndNativeGesture:
            if (pinchSlot_)
                state_.endPinch();
            pinchSlot_.reset();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

// ---- swap ----

QMimeData* CollageBoard::swapPayload(int slot) const
{
    auto* mime = new QMimeData;
    // The payload is this board's key, a space, and the slot number in decimal.
    mime->setData(QString::fromLatin1(slotMimeType), key_ + ' ' + QByteArray::number(slot));
    return mime;
}

// The slot text of a swap started on this very board; nothing for text,
// files or another board's drag.
std::optional<int> CollageBoard::payloadSlot(const QMimeData* data) const
{
    if (!data || !data->hasFormat(QString::fromLatin1(slotMimeType)))
        return std::nullopt;
    const QByteArray payload = data->data(QString::fromLatin1(slotMimeType));
    // Requiring the key followed by a space refuses payloads from other boards and keys that
    // merely start the same way.
    if (!payload.startsWith(key_ + ' '))
        return std::nullopt;
    bool ok = false;
    // A slot text that does not parse as an int yields no slot.
    const int slot = payload.mid(key_.size() + 1).toInt(&ok);
    return ok ? std::optional<int>(slot) : std::nullopt;
}

void CollageBoard::startSwapDrag()
{
    // A late timeout is ignored once the press was cleared or panning began.
    if (!pressSlot_ || panning_)
        return;
    const int slot = *pressSlot_;
    auto* drag = new QDrag(this);
    drag->setMimeData(swapPayload(slot));
    const QRect cell = cellRect(slot).toAlignedRect();
    if (!cell.isEmpty()) {
        // The drag image is this widget's own rendering of the cell, shrunk to fit 96 × 96 and
        // held at its centre.
        const QPixmap shot = grab(cell).scaled(QSize(96, 96), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        drag->setPixmap(shot);
        drag->setHotSpot(QPoint(shot.width() / 2, shot.height() / 2));
    }
    // Press state is cleared before the drag runs, so the release that ends it does not also tap
    // or pan the cell.
    resetPress();
    if (dragRunner_) {
        // The test runner path never calls exec, so the drag is deleted here instead.
        dragRunner_(*drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::MoveAction); // the drag deletes itself when it ends
    }
}

void CollageBoard::dragEnterEvent(QDragEnterEvent* event)
{
    if (payloadSlot(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CollageBoard::dragMoveEvent(QDragMoveEvent* event)
{
    // A move is accepted only while the pointer is over a cell, so the cursor shows where a drop
    // would land.
    if (payloadSlot(event->mimeData()) && cellAt(event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool CollageBoard::drop(const QMimeData* data, QPointF point)
{
    const auto target = cellAt(point);
    const auto source = payloadSlot(data);
    // The source slot is handed to the state as its decimal text; the drop fails unless a payload
    // slot, a target cell and the state's drop all succeed.
    return source && target && state_.drop(*target, {QString::number(*source)});
}

void CollageBoard::dropEvent(QDropEvent* event)
{
    if (drop(event->mimeData(), event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}
