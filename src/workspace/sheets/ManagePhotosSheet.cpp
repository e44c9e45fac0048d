/*
 * Lets the user pick photos from the set in a thumbnail grid and remove the picked ones after a
 * confirmation. syncCells keeps one thumbnail cell per photo id, reusing cells across model
 * changes and rebuilding the grid layout only when the order changes. syncPicks then brings each
 * cell's mark, the select-all label and the remove button's text and state into line with
 * `picked_`. picked_ is cut back to the current set whenever photos change. Clicks on cells,
 * select-all and the remove button all change `picked_` and then call syncPicks.
 */
#include "workspace/sheets/ManagePhotosSheet.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "platform/Haptics.h"
#include "ui/controls/Hairline.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloSurface.h"
#include "ui/controls/ThumbnailButton.h"
#include "ui/dialogs/AlertDialog.h"
#include "ui/dialogs/SheetHeader.h"
#include "ui/LanguageObserver.h"
#include "ui/style/FocusRing.h"
#include "ui/style/Motion.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// gridPadding insets the grid on every side and gridSpacing is the gap between cells; sizeCells
// subtracts both from the viewport width when sizing cells.
constexpr int gridPadding = 12;
constexpr int gridSpacing = 6;
// Passed straight to the SheetHeader constructor.
constexpr int headerSide = 150;
constexpr int removeHeight = 48;

// The bottom bar's destructive button: full width, red while it can remove,
// grey and disabled while nothing is picked.
class RemoveButton : public QAbstractButton {
public:
    explicit RemoveButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setMinimumHeight(removeHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(Typography::font(Typography::TextStyle::body, QFont::DemiBold));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    // The same tint drives the plate fill and the focus ring, so the two stay the same hue.
    QColor tint() const { return isEnabled() ? Theme::destructive() : Theme::color(Theme::inkSecondary); }

    QSize sizeHint() const override { return {240, removeHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 12, 12);
        QColor fill = tint();
        // A disabled plate is a faint grey, 18% of the secondary ink colour; a pressed one is the
        // red darkened by 15%.
        if (!isEnabled())
            fill.setAlphaF(0.18f);
        else if (isDown())
            fill = fill.darker(115);
        painter.fillPath(plate, fill);
        painter.setPen(isEnabled() ? QColor(Qt::white) : Theme::color(Theme::inkSecondary));
        painter.setFont(font());
        // The 12 px inset on each side gives 24 px less room, and the label is elided to that
        // width so a long count never runs off the plate.
        painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter,
                         QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 24));
        if (FocusRing::shown(this))
            FocusRing::paint(painter, QRectF(rect()), 12, isEnabled() ? tint() : Theme::color(Theme::surface));
    }
};

bool reduceMotion()
{
    return Accessibility::shared().reduceMotion();
}

QString count(qsizetype n)
{
    return QString::number(n);
}

} // namespace

ManagePhotosSheet::ManagePhotosSheet(EditorModel& model, QWidget* parent)
    : TaveloDialog(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("manage-photos-sheet"));
    // The default size is 620 by 700 and the sheet cannot be made smaller than 420 by 420.
    resize(620, 700);
    setMinimumSize(420, 420);

    QVBoxLayout* layout = contentColumn();
    layout->addWidget(buildHeader());
    layout->addWidget(new Hairline(Qt::Horizontal, this));

    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("manage-photos-scroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An always-visible vertical bar keeps the viewport width steady, so cell sizes do not jump
    // when the grid first needs to scroll.
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller_->setWidgetResizable(true);
    // The grid lies on Theme.canvas (the palette's window colour).
    scroller_->viewport()->setBackgroundRole(QPalette::Window);
    scroller_->viewport()->setAutoFillBackground(true);
    grid_ = new QWidget(scroller_);
    grid_->setObjectName(QStringLiteral("manage-photos-grid"));
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(gridPadding, gridPadding, gridPadding, gridPadding);
    gridLayout_->setHorizontalSpacing(gridSpacing);
    gridLayout_->setVerticalSpacing(gridSpacing);
    gridLayout_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    scroller_->setWidget(grid_);
    // Viewport resizes reach eventFilter, which resizes the cells to the new width.
    scroller_->viewport()->installEventFilter(this);
    layout->addWidget(scroller_, 1);

    layout->addWidget(new Hairline(Qt::Horizontal, this));
    layout->addWidget(buildFooter());

    // Cells are synced before picks, because syncCells drops the picks of photos that left the
    // set.
    connect(&model_, &EditorModel::photosChanged, this, [this] {
        syncCells();
        syncPicks();
    });
    LanguageObserver::watch(this, [this] { retranslate(); });
    syncCells();
    syncPicks();
}

QWidget* ManagePhotosSheet::buildHeader()
{
    auto* bar = new SheetHeader(headerSide, this);
    bar->setObjectName(QStringLiteral("manage-photos-header"));
    selectAll_ = new TaveloButton(bar);
    selectAll_->setObjectName(QStringLiteral("select-all"));
    selectAll_->setLabelColor(Theme::accent);
    title_ = bar->title();
    title_->setObjectName(QStringLiteral("manage-photos-title"));
    done_ = new TaveloButton(bar);
    done_->setObjectName(QStringLiteral("manage-photos-done"));
    done_->setLook(TaveloButton::Look::prominent);
    done_->setMinimumWidth(64);
    bar->addLeading(selectAll_);
    bar->addTrailing(done_);

    // Select-all toggles between picking every photo and picking none; Done simply accepts the
    // sheet, without removing anything.
    connect(selectAll_, &QAbstractButton::clicked, this, &ManagePhotosSheet::toggleAll);
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    return bar;
}

QWidget* ManagePhotosSheet::buildFooter()
{
    auto* bar = new TaveloSurface(this);
    bar->setObjectName(QStringLiteral("manage-photos-footer"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    remove_ = new RemoveButton(bar);
    remove_->setObjectName(QStringLiteral("remove-picked"));
    row->addWidget(remove_);
    connect(remove_, &QAbstractButton::clicked, this, &ManagePhotosSheet::confirmRemoval);
    return bar;
}

void ManagePhotosSheet::retranslate()
{
    const QString title = AppLanguage::text("管理照片", "Manage photos", "Gérer les photos");
    title_->setText(title);
    setWindowTitle(title);
    done_->setText(AppLanguage::text("完成", "Done", "OK"));
    // The select-all and remove labels are set in syncPicks, so it runs again to put them in the
    // new language.
    syncPicks();
}

bool ManagePhotosSheet::allPicked() const
{
    // An empty set never counts as all picked, so the button then reads "Select all".
    return !model_.photos().isEmpty() && picked_.size() == model_.photos().size();
}

void ManagePhotosSheet::syncCells()
{
    QHash<QUuid, ThumbnailButton*> kept;
    QList<QUuid> order;
    for (const PhotoItem& photo : model_.photos()) {
        // A repeated id gets a single cell, at its first position in the set.
        if (kept.contains(photo.id))
            continue;
        // Taking a cell out of cells_ means that whatever is left there afterwards belongs to
        // photos no longer in the set, and is deleted below.
        ThumbnailButton* cell = cells_.take(photo.id);
        if (cell)
            cell->setItem(photo);
        else
            cell = makeCell(photo);
        kept.insert(photo.id, cell);
        order << photo.id;
    }
    qDeleteAll(cells_);
    cells_ = kept;
    // Picks of photos that left the set are dropped with them.
    picked_.intersect(QSet<QUuid>(order.cbegin(), order.cend()));
    // With an unchanged order the existing layout is kept, so a change such as a rename does not
    // rebuild the grid.
    if (order == order_)
        return;
    order_ = order;
    while (gridLayout_->count() > 0)
        delete gridLayout_->takeAt(0);
    for (qsizetype i = 0; i < order_.size(); ++i) {
        ThumbnailButton* cell = cells_.value(order_[i]);
        // Cells fill rows left to right: item i goes to row i / columns, column i % columns, so
        // with three columns the fifth photo (i = 4) sits in row 1, column 1.
        gridLayout_->addWidget(cell, int(i / columns), int(i % columns));
        cell->show();
    }
    sizeCells();
}

ThumbnailButton* ManagePhotosSheet::makeCell(const PhotoItem& photo)
{
    ThumbnailButton::Look look;
    look.cornerRadius = 10;
    look.borderWidth = 2.5;
    look.padding = 6;
    look.markedScale = 0.96;
    look.surface = true;
    look.badge = true;
    auto* cell = new ThumbnailButton(photo, look, grid_);
    cell->setObjectName(QStringLiteral("manage-cell-") + photo.id.toString(QUuid::WithoutBraces));
    const QUuid id = photo.id;
    // The id is captured instead of the cell pointer, so togglePick can check that the photo still
    // has a cell.
    connect(cell, &QAbstractButton::clicked, this, [this, id] { togglePick(id); });
    return cell;
}

void ManagePhotosSheet::sizeCells()
{
    // Three flexible square columns filling the width.
    const int width = scroller_->viewport()->width() - 2 * gridPadding - (columns - 1) * gridSpacing;
    // Each side is at least 10 px, so a very narrow or not yet laid out viewport still gives the
    // cells a size.
    const int side = std::max(10, width / columns);
    for (ThumbnailButton* cell : std::as_const(cells_))
        cell->setFixedSize(side, side);
}

void ManagePhotosSheet::syncPicks()
{
    const Motion motion = Motion::stateFlip(reduceMotion());
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
        it.value()->setMarked(picked_.contains(it.key()), isVisible() ? motion : Motion::none());
    selectAll_->setText(allPicked() ? AppLanguage::text("取消全选", "Deselect all", "Tout désélectionner")
                                    : AppLanguage::text("全选", "Select all", "Tout sélectionner"));
    const qsizetype n = picked_.size();
    remove_->setEnabled(n > 0);
    // With nothing picked the button asks the user to pick and is disabled; with three picked it
    // reads "Remove 3".
    remove_->setText(n == 0 ? AppLanguage::text("选择要移除的照片", "Select photos to remove",
                                                "Sélectionnez les photos à retirer")
                            : AppLanguage::text(QStringLiteral("移除 ") + count(n) + QStringLiteral(" 张"),
                                                QStringLiteral("Remove ") + count(n),
                                                QStringLiteral("Retirer ") + count(n)));
    remove_->update();
}

void ManagePhotosSheet::togglePick(const QUuid& id)
{
    if (!cells_.contains(id))
        return;
    // remove returns false for an id that was not picked, which then gets picked, so one click
    // toggles the pick.
    if (!picked_.remove(id))
        picked_.insert(id);
    syncPicks();
}

void ManagePhotosSheet::toggleAll()
{
    if (allPicked())
        picked_.clear();
    else
        picked_ = QSet<QUuid>(order_.cbegin(), order_.cend());
    syncPicks();
}

void ManagePhotosSheet::confirmRemoval()
{
    const qsizetype n = picked_.size();
    // Nothing is picked, or a confirmation alert is already set, so no new alert is opened.
    if (n == 0 || confirmation_)
        return;
    auto* alert = new AlertDialog(this);
    alert->setObjectName(QStringLiteral("remove-confirmation"));
    // The alert deletes itself when it closes, and only its accepted signal leads on to removal.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Removal only takes photos out of this session: the files the user
    // imported from stay where they are.
    alert->setTitle(AppLanguage::text(
        QStringLiteral("从编辑列表移除 ") + count(n) + QStringLiteral(" 张？原始文件不会被修改。"),
        QStringLiteral("Remove ") + count(n) + QStringLiteral(" from this session? Your original files are not changed."),
        QStringLiteral("Retirer ") + count(n)
            + QStringLiteral(" de la session ? Vos fichiers d’origine ne sont pas modifiés.")));
    TaveloButton* cancel = alert->addButton(QStringLiteral("remove-cancel"), AlertDialog::Role::cancel);
    cancel->setText(AppLanguage::text("取消", "Cancel", "Annuler"));
    TaveloButton* confirm = alert->addButton(QStringLiteral("remove-confirm"), AlertDialog::Role::destructive);
    confirm->setText(AppLanguage::text("移除", "Remove", "Retirer"));
    connect(alert, &QDialog::accepted, this, &ManagePhotosSheet::removePicked);
    confirmation_ = alert;
    // open() shows the alert without blocking, so the removal happens later, in removePicked.
    alert->open();
}

void ManagePhotosSheet::removePicked()
{
    if (picked_.isEmpty())
        return;
    // Picks are copied and cleared before the model call, so any refresh that call triggers finds
    // no picks left.
    const QSet<QUuid> removing = picked_;
    picked_.clear();
    model_.removePhotos(removing);
    syncPicks();
    ++removeFeedback_;
    Haptics::success();
    // Once the set is empty there is nothing left to manage, so the sheet closes itself as
    // accepted.
    if (model_.photos().isEmpty())
        accept();
}

bool ManagePhotosSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Only viewport resizes are acted on here; every event, this one included, still goes on to
    // the base class.
    if (watched == scroller_->viewport() && event->type() == QEvent::Resize)
        sizeCells();
    return TaveloDialog::eventFilter(watched, event);
}
