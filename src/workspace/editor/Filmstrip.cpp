/*
 * Keeps one ThumbnailButton per photo in `cells_`, keyed by photo id, with `order_` holding their
 * left-to-right order. On each photos change, `syncCells` matches the cells to the model: it
 * reuses existing cells, creates and animates new ones, and retires cells of removed photos.
 * Retired cells become shrinking "ghosts" that `placeCells` keeps in their old layout slots until
 * they are deleted. On each selection change, the cells are remarked and a queued scroll centres
 * the selected cell through the `scroll_` animation. The add button and the context menu act only
 * by setting WorkspaceState flags or calling the model, and the viewport's wheel events are
 * filtered so the strip scrolls sideways.
 */
#include "workspace/editor/Filmstrip.h"

#include "document/AppLanguage.h"
#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "ui/controls/EditedThumbnail.h"
#include "ui/controls/Hairline.h"
#include "ui/controls/SymbolMenu.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloFeedbackGlyph.h"
#include "ui/controls/ThumbnailButton.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Motion.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"
#include "ui/WorkspaceState.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int actionWidth = 58;
constexpr int glyphSide = 24;
constexpr int labelSpacing = 3;
constexpr int dividerHeight = 36;
constexpr double captionPixel = 11;
constexpr double captionMinimumScale = 0.7;

// A cell is 50 px with 8 px between cells; the widget keeps 2 px around it
// so the selected cell's 1.06 scale is not cut off.
constexpr int cellSide = 50;
constexpr int cellOverflow = 2;
// Each cell widget is 54 px wide (50 plus 2 px overflow on each side), so 4 px of layout spacing
// leaves 2 + 4 + 2 = 8 px between the visible 50 px thumbnails.
constexpr int cellSpacing = 8 - 2 * cellOverflow;
// 12 px of layout padding plus the cell's own 2 px overflow puts the first visible thumbnail 14 px
// from the edge.
constexpr int stripPadding = 14 - cellOverflow;
constexpr int thumbnailPadding = 2;
constexpr double selectedScale = 1.06;

// The add and apply-to-all buttons: a feedback glyph over a short accent
// caption that shrinks a little before it is cut.
class StripAction : public TaveloButton {
public:
    StripAction(const QString& symbol, int trigger, QWidget* parent)
        : TaveloButton(parent)
        , glyph_(new TaveloFeedbackGlyph(symbol, trigger, glyphSide, this))
    {
        // Clicks on the glyph fall through to the button itself.
        glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(actionWidth, Filmstrip::rowHeight);
        // Centres the glyph-plus-caption block vertically: (64 - 24 - 3 - 11 - 3) / 2 = 23 / 2 =
        // 11 in integer division.
        const int top = (Filmstrip::rowHeight - glyphSide - labelSpacing - int(captionPixel) - 3) / 2;
        glyph_->move((actionWidth - glyphSide) / 2, top);
    }

    TaveloFeedbackGlyph* glyph() const { return glyph_; }

protected:
    void changeEvent(QEvent* event) override
    {
        // The glyph is a child: it fades with the button's label when disabled.
        if (event->type() == QEvent::EnabledChange) {
            if (isEnabled()) {
                glyph_->setGraphicsEffect(nullptr);
            } else {
                // A fresh effect is made on each disable; setGraphicsEffect deletes any effect
                // already installed, and passing nullptr on enable removes it.
                auto* fade = new QGraphicsOpacityEffect(glyph_);
                fade->setOpacity(TaveloPressStyle::disabledOpacity);
                glyph_->setGraphicsEffect(fade);
            }
        }
        TaveloButton::changeEvent(event);
    }

    void paintLabel(QPainter& painter, const QRectF&) override
    {
        // The caption box starts just under the glyph, is inset 4 px on each side (50 px wide on a
        // 58 px button) and is 14 px tall.
        const QRectF area(4, glyph_->geometry().bottom() + 1 + labelSpacing, width() - 8, captionPixel + 3);
        QFont font = Typography::font(captionPixel, QFont::Medium);
        const double natural = QFontMetricsF(font).horizontalAdvance(text());
        if (natural > area.width()) {
            // The font shrinks at most to 70 %. For example, an 80 px caption in the 50 px box
            // gives 0.625, which is raised to 0.7, so the pixel size becomes floor(7.7) = 7;
            // anything still too wide is then elided.
            const double scale = std::max(captionMinimumScale, area.width() / natural);
            font.setPixelSize(std::max(1, int(std::floor(captionPixel * scale))));
        }
        painter.setFont(font);
        painter.setPen(Theme::color(Theme::accent));
        // The half-pixel slack keeps a caption that fits up to rounding from being elided.
        const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, area.width() + 0.5);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignVCenter, shown);
    }

private:
    TaveloFeedbackGlyph* glyph_;
};

QWidget* divider(QWidget* parent)
{
    auto* line = new Hairline(Qt::Vertical, parent);
    line->setFixedHeight(dividerHeight);
    return line;
}

bool reduceMotion()
{
    return Accessibility::shared().reduceMotion();
}

} // namespace

Filmstrip::Filmstrip(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , state_(state)
{
    setObjectName(QStringLiteral("filmstrip"));
    setFixedHeight(rowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Only the apply button's glyph is kept, so `applyFeedbackChanged` can retrigger it; the add
    // glyph never changes its trigger.
    add_ = makeAction(QStringLiteral("strip-add"), QStringLiteral("plus"), 0, nullptr);
    apply_ = makeAction(QStringLiteral("apply-to-all"), QStringLiteral("square.stack.3d.up"), state_.applyFeedback(),
                        &applyGlyph_);

    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("filmstrip-scroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    // Both scroll bars stay hidden; scrolling comes from the wheel filter and from the `scroll_`
    // animation.
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setWidgetResizable(true);
    scroller_->setFixedHeight(rowHeight);
    scroller_->viewport()->setAutoFillBackground(false);
    scroller_->viewport()->installEventFilter(this);
    strip_ = new QWidget(scroller_);
    strip_->setAutoFillBackground(false);
    stripLayout_ = new QHBoxLayout(strip_);
    // (64 - 50 - 4) / 2 = 5 px above and below centres the 54 px cells in the 64 px row.
    const int vertical = (rowHeight - cellSide - 2 * cellOverflow) / 2;
    stripLayout_->setContentsMargins(stripPadding, vertical, stripPadding, vertical);
    stripLayout_->setSpacing(cellSpacing);
    stripLayout_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scroller_->setWidget(strip_);

    applyDivider_ = divider(this);
    row->addWidget(add_, 0, Qt::AlignVCenter);
    row->addWidget(divider(this), 0, Qt::AlignVCenter);
    row->addWidget(scroller_, 1);
    row->addWidget(applyDivider_, 0, Qt::AlignVCenter);
    row->addWidget(apply_, 0, Qt::AlignVCenter);

    // The mode is set before the picker flag so that the picker opens in photo mode.
    connect(add_, &QAbstractButton::clicked, this, [this] {
        state_.setImportMode(ImportMode::photos);
        state_.setFilePicker(true);
    });
    connect(apply_, &QAbstractButton::clicked, this, &Filmstrip::applyToSetRequested);
    connect(&state_, &WorkspaceState::applyFeedbackChanged, this,
            [this] { applyGlyph_->setTrigger(state_.applyFeedback()); });

    connect(&scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { scroller_->horizontalScrollBar()->setValue(v.toInt()); });

    connect(&model_, &EditorModel::photosChanged, this, [this] {
        syncCells();
        refreshControls();
    });
    connect(&model_, &EditorModel::selectedChanged, this, [this] {
        syncSelection();
        scrollToSelection();
    });
    connect(&model_, &EditorModel::busyChanged, this, &Filmstrip::refreshControls);
    LanguageObserver::watch(this, [this] { retranslate(); });
    // Builds the cells for the photos already in the model and sets the buttons' initial state.
    syncCells();
    refreshControls();
}

TaveloButton* Filmstrip::makeAction(const QString& objectName, const QString& symbol, int trigger,
                                    TaveloFeedbackGlyph** glyph)
{
    auto* button = new StripAction(symbol, trigger, this);
    button->setObjectName(objectName);
    if (glyph)
        *glyph = button->glyph();
    return button;
}

QString Filmstrip::cellName(const QUuid& id)
{
    return QStringLiteral("edited-thumbnail-") + DocumentJson::uuidString(id);
}

void Filmstrip::retranslate()
{
    add_->setText(AppLanguage::text("添加", "Add", "Ajouter"));
    apply_->setText(AppLanguage::text("全部套用", "Apply all", "Tout"));
    // The caption is short; assistive technology reads the whole action.
    apply_->setAccessibleName(AppLanguage::text("应用到全部", "Apply to all", "Appliquer à tout"));
    syncSelection();
}

void Filmstrip::refreshControls()
{
    add_->setEnabled(!model_.busy());
    // The apply-to-all button and its divider appear only from two photos on; the add button is
    // disabled while the model is busy.
    const bool set = model_.photos().size() >= 2;
    applyDivider_->setVisible(set);
    apply_->setVisible(set);
}

void Filmstrip::syncCells()
{
    QHash<QUuid, ThumbnailButton*> kept;
    QList<QUuid> order;
    QList<ThumbnailButton*> appeared;
    for (const PhotoItem& photo : model_.photos()) {
        // A duplicated id gets a single cell, at its first position.
        if (kept.contains(photo.id))
            continue; // the first of two equal ids wins, as in the model
        // `take` removes each reused cell from `cells_`, so whatever is left after the loop
        // belongs to photos no longer in the model.
        ThumbnailButton* cell = cells_.take(photo.id);
        if (cell) {
            cell->setItem(photo);
        } else {
            cell = makeCell(photo);
            appeared << cell;
        }
        kept.insert(photo.id, cell);
        order << photo.id;
    }
    // What is left belongs to removed photos.
    for (ThumbnailButton* cell : std::as_const(cells_))
        retire(cell);
    cells_ = kept;

    // An edit of a photo's settings changes no place: the layout stays as it is.
    if (order != order_) {
        order_ = order;
        placeCells();
    }
    // With no new cells, the existing marks are still valid, so selection and showing are skipped.
    if (appeared.isEmpty())
        return;
    syncSelection();
    // A hidden strip shows new cells at once, without the appear animation.
    const bool animate = isVisible();
    for (ThumbnailButton* cell : appeared) {
        cell->show();
        if (animate)
            cell->appear(Motion::removal(reduceMotion()));
    }
}

void Filmstrip::placeCells()
{
    // Cells on their way out keep their places while they shrink.
    QList<std::pair<int, QWidget*>> leaving;
    // QPointer entries turn null once a ghost's deleteLater has run; those are pruned here.
    ghosts_.removeAll(nullptr);
    for (const QPointer<ThumbnailButton>& ghost : std::as_const(ghosts_))
        leaving.append({stripLayout_->indexOf(ghost.data()), ghost.data()});
    std::sort(leaving.begin(), leaving.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // `takeAt` hands back layout items; deleting them leaves the widgets themselves alive.
    while (stripLayout_->count() > 0)
        delete stripLayout_->takeAt(0);
    for (const QUuid& id : std::as_const(order_))
        stripLayout_->addWidget(cells_.value(id));
    for (const auto& [index, ghost] : leaving)
        stripLayout_->insertWidget(std::clamp(index, 0, int(stripLayout_->count())), ghost);
}

void Filmstrip::retire(ThumbnailButton* cell)
{
    const Motion motion = Motion::removal(reduceMotion());
    // When the strip is hidden or motion is instant, the cell is deleted at once and never becomes
    // a ghost.
    if (!isVisible() || motion.isInstant()) {
        delete cell;
        return;
    }
    // It narrows to nothing and fades, and its neighbours close the gap.
    cell->setObjectName(QString());
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    cell->setFocusPolicy(Qt::NoFocus);
    auto* fade = new QGraphicsOpacityEffect(cell);
    cell->setGraphicsEffect(fade);
    auto* shrink = new QVariantAnimation(cell);
    // The starting width is captured once; the value runs from 1 to 0 and scales it, so a 54 px
    // cell at 0.5 is 27 px wide and half transparent.
    const int width = cell->width();
    connect(shrink, &QVariantAnimation::valueChanged, cell, [cell, fade, width](const QVariant& v) {
        const double left = std::clamp(v.toDouble(), 0.0, 1.0);
        cell->setFixedWidth(int(std::lround(width * left)));
        fade->setOpacity(left);
    });
    // Deletion is deferred to the end of the animation; the QPointer in `ghosts_` then goes null.
    connect(shrink, &QVariantAnimation::finished, cell, &QObject::deleteLater);
    motion.run(*shrink, 1.0, 0.0);
    ghosts_ << cell;
}

ThumbnailButton* Filmstrip::makeCell(const PhotoItem& photo)
{
    ThumbnailButton::Look look;
    look.cornerRadius = 8;
    look.borderWidth = 2;
    look.padding = thumbnailPadding;
    look.markedScale = selectedScale;
    look.overflow = cellOverflow;
    auto* cell = new ThumbnailButton(photo, look, strip_);
    cell->setObjectName(cellName(photo.id));
    // The widget is 54 × 54 so that the 1.06 selected scale of the 50 px thumbnail fits inside it.
    cell->setFixedSize(cellSide + 2 * cellOverflow, cellSide + 2 * cellOverflow);
    // The id is copied into the lambdas, so each cell always selects, or opens the menu for, its
    // own photo.
    const QUuid id = photo.id;
    connect(cell, &QAbstractButton::clicked, this, [this, id] { model_.select(id); });
    connect(cell, &ThumbnailButton::contextMenuRequested, this, [this, id](const QPoint& at) { openMenu(id, at); });
    return cell;
}

void Filmstrip::syncSelection()
{
    const std::optional<QUuid> selected = model_.selected();
    const Motion motion = Motion::stateFlip(reduceMotion());
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
        const bool marked = selected && *selected == it.key();
        // A hidden strip applies the mark without animation.
        it.value()->setMarked(marked, isVisible() ? motion : Motion::none());
        it.value()->setAccessibleDescription(marked ? AppLanguage::text("已选中", "Selected", "Sélectionné")
                                                    : QString());
    }
}

int Filmstrip::centredScroll(const QUuid& id) const
{
    const ThumbnailButton* cell = cells_.value(id);
    // For an unknown id the current position is returned, so any scroll to it stays put.
    if (!cell)
        return scroller_->horizontalScrollBar()->value();
    const QScrollBar* bar = scroller_->horizontalScrollBar();
    // Puts the cell's centre at the viewport's centre; for example, a centre at 300 in a 200 px
    // viewport gives 200, which is then clamped to the scroll bar's range.
    const int target = cell->geometry().center().x() - scroller_->viewport()->width() / 2;
    return std::clamp(target, bar->minimum(), bar->maximum());
}

void Filmstrip::scrollToSelection()
{
    const std::optional<QUuid> selected = model_.selected();
    if (!selected || !cells_.contains(*selected))
        return;
    // New cells get their places when the layout next runs: scroll after it.
    const QUuid id = *selected;
    // Queued so that it runs after the current event; it skips out if the selection has changed in
    // the meantime.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (model_.selected() != id)
                return;
            // Forcing the layout and the strip size now makes `centredScroll` read the cells'
            // final geometry and the right scroll-bar maximum.
            strip_->layout()->activate();
            scroller_->widget()->adjustSize();
            const int from = scroller_->horizontalScrollBar()->value();
            Motion::removal(reduceMotion()).run(scroll_, from, centredScroll(id));
        },
        Qt::QueuedConnection);
}

void Filmstrip::openMenu(const QUuid& id, const QPoint& globalPos)
{
    // Only one menu is open at a time; WA_DeleteOnClose frees it on closing, which nulls `menu_`.
    if (menu_)
        menu_->close();
    auto* menu = new SymbolMenu(this);
    menu->setObjectName(QStringLiteral("filmstrip-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addEntry(QStringLiteral("minus.circle"),
                                     AppLanguage::text("移除这张", "Remove this photo", "Retirer cette photo"), true);
    remove->setObjectName(QStringLiteral("remove-this-photo"));
    QAction* manage = menu->addEntry(QStringLiteral("checkmark.circle"),
                                     AppLanguage::text("管理照片", "Manage photos", "Gérer les photos"));
    manage->setObjectName(QStringLiteral("manage-photos-menu"));
    // Removal goes through the model, whose photosChanged then retires the cell; Manage only
    // raises the state flag.
    connect(remove, &QAction::triggered, this, [this, id] { model_.removePhotos({id}); });
    connect(manage, &QAction::triggered, this, [this] { state_.setManagePhotos(true); });
    menu_ = menu;
    menu->popup(globalPos);
}

bool Filmstrip::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse wheel turns the strip sideways.
    if (watched == scroller_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The pixel delta is used when the device reports one; otherwise a standard 120-unit wheel
        // notch becomes 30 px.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 4 : wheel->pixelDelta();
        // The dominant axis wins, so an ordinary vertical wheel scrolls the strip sideways.
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        // A running centring animation is stopped so that it does not overwrite the wheel's
        // position.
        scroll_.stop();
        QScrollBar* bar = scroller_->horizontalScrollBar();
        // A positive delta (wheel up or left) moves the strip toward its start.
        bar->setValue(bar->value() - step);
        // The event is consumed so the viewport does not handle the wheel as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
