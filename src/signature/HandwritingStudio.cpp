/*
 * Builds the signing sheet around a HandwritingController. The constructor loads any existing
 * signature into the controller's canvas and records it as the baseline for unsaved-work checks.
 * It then stacks the header, an error label and a content area, whose resizes choose a
 * side-by-side or stacked arrangement of canvas and controls. Done compares the current signature
 * with that baseline, renders the overlay asynchronously and passes it to the save handler, which
 * reports back through finishSaving. An application-wide event filter remembers whether focus
 * arrived by keyboard and lets Space reach the canvas as a pan key while the pointer is over it.
 */
#include "signature/HandwritingStudio.h"

#include "document/AppLanguage.h"
#include "signature/HandwritingController.h"
#include "signature/HandwritingControls.h"
#include "ui/controls/SymbolMenu.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloSurface.h"
#include "ui/dialogs/SheetHeader.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"
#include "ui/TextEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Width of the scrolling column that holds the controls when side by side; the panel inside is
// narrowed by the scroll bar's width.
constexpr int sideColumnWidth = 300;

// The area behind the drawing surface; reports its size changes so the
// studio can choose its arrangement from the space the content really has.
class ContentArea : public QWidget {
public:
    explicit ContentArea(std::function<void(QSize)> resized, QWidget* parent)
        : QWidget(parent), resized_(std::move(resized))
    {
    }

protected:
    // Runs on every resize, the first layout included; arrange returns early when the arrangement
    // stays the same, so repeated resizes rebuild nothing.
    void resizeEvent(QResizeEvent*) override { resized_(size()); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Painted with the theme's canvas colour, so space not covered by the workspace or the
        // controls shows that colour.
        painter.fillRect(rect(), Theme::color(Theme::canvas));
    }

private:
    std::function<void(QSize)> resized_;
};

// Every header button starts bordered under its object name; Done is switched to the prominent
// look afterwards.
TaveloButton* headerButton(const QString& objectName, QWidget* parent)
{
    auto* button = new TaveloButton(parent);
    button->setObjectName(objectName);
    button->setLook(TaveloButton::Look::bordered);
    return button;
}

} // namespace

HandwritingStudio::HandwritingStudio(const QImage& background, double focusY, const InkSignature& existing,
                                     SaveHandler save, QWidget* parent)
    : StudioSheet(QStringLiteral("signing"), parent), controller_(new HandwritingController(background, focusY, this)),
      save_(std::move(save))
{
    setObjectName(QStringLiteral("handwriting-studio"));
    InkCanvas* canvas = controller_->workspace()->canvas();
    if (!existing.drawing.isEmpty()) {
        InkDrawing drawing = existing.drawing;
        // The stored base layer is stretched to the workspace's reference size, aspect ignored,
        // and converted to premultiplied ARGB, so its pixels match the canvas's reference-sized
        // ink one to one.
        const QSize reference = controller_->workspace()->referenceSize().toSize();
        if (!drawing.base.isNull() && drawing.base.size() != reference)
            drawing.base = drawing.base.scaled(reference, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!drawing.base.isNull())
            drawing.base = drawing.base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        canvas->setDrawing(drawing);
        // A signature kept as strokes reopens with the finish it was given.
        controller_->setFinish(existing.finish);
        controller_->setColor(existing.ink);
        // Called directly because the signal connections that call applyTool are only made further
        // down.
        controller_->applyTool();
    }
    // The baseline is taken after loading, so reopening a signature and pressing Done without a
    // change writes nothing.
    initial_ = current();

    QVBoxLayout* column = contentColumn();
    column->addWidget(buildHeader());
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("signing-error"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setContentsMargins(12, 6, 12, 6);
    error_->hide();
    column->addWidget(error_);
    // The arrangement is chosen from the content area's own size, not the window's, since the
    // header and error label take part of the height.
    content_ = new ContentArea([this](QSize size) { arrange(sideBySide(size)); }, this);
    column->addWidget(content_, 1);

    // The workspace is reparented once and then only moved between layouts; arrange deletes the
    // panel and the layout but never this widget, so strokes and zoom survive a rearrangement.
    canvasArea_ = controller_->workspace();
    canvasArea_->setParent(content_);
    canvasArea_->setAccessibleName(QStringLiteral("signing-canvas"));

    // Each change of pen, colour, width, Move mode or finish re-applies the tool, so the canvas
    // picks up every choice made in the controls.
    for (auto signal : {&HandwritingController::penChanged, &HandwritingController::colorChanged,
                        &HandwritingController::widthChanged, &HandwritingController::movingChanged,
                        &HandwritingController::finishChanged})
        connect(controller_, signal, controller_, &HandwritingController::applyTool);

    // Inside the studio the undo keys step through strokes only; the editor's
    // history is untouched until Done.
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, canvas, &InkCanvas::undo);
    connect(new QShortcut(QKeySequence::Redo, this), &QShortcut::activated, canvas, &InkCanvas::redo);
    // Ctrl+Y is added as a second redo key beside the platform's Redo sequence.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this), &QShortcut::activated, canvas,
            &InkCanvas::redo);

    LanguageObserver::watch(this, [this] { retranslate(); });
    // The sheet takes the size of the parent's window, or 1100×800 without a parent.
    if (parent)
        resize(parent->window()->size());
    else
        resize(1100, 800);
    // The first call always builds the layout because arranged_ is still false; a later resize
    // that picks the same arrangement then returns early.
    arrange(sideBySide(content_->size()));
    canvas->setFocus();
    // Installed on the whole application, so focus changes and Space presses on any control of the
    // studio pass through eventFilter.
    qApp->installEventFilter(this);
}

HandwritingStudio::~HandwritingStudio() = default;

bool HandwritingStudio::sideBySide(QSize content)
{
    // For example 1000×500 is side by side, while 1000×600 and 650×400 are stacked.
    return content.width() >= 700 && content.height() < 540;
}

QWidget* HandwritingStudio::buildHeader()
{
    auto* bar = new SheetHeader(170, this);
    bar->setObjectName(QStringLiteral("signing-header"));
    title_ = bar->title();
    cancel_ = headerButton(QStringLiteral("signing-cancel"), bar);
    connect(cancel_, &TaveloButton::clicked, this, &HandwritingStudio::cancel);
    more_ = headerButton(QStringLiteral("signing-more"), bar);
    more_->setSymbol(QStringLiteral("ellipsis.circle"));
    connect(more_, &TaveloButton::clicked, this, &HandwritingStudio::showMoreMenu);
    done_ = headerButton(QStringLiteral("signing-done"), bar);
    done_->setLook(TaveloButton::Look::prominent);
    done_->setMinimumWidth(64);
    connect(done_, &TaveloButton::clicked, this, &HandwritingStudio::done);
    bar->addLeading(cancel_);
    bar->addTrailing(more_);
    bar->addTrailing(done_);
    return bar;
}

void HandwritingStudio::showMoreMenu()
{
    InkCanvas* canvas = controller_->workspace()->canvas();
    // A new menu is built on each click and deleted when it closes; its entries act on the canvas
    // directly, so they step through strokes just like the shortcuts.
    auto* menu = new SymbolMenu(this);
    menu->setObjectName(QStringLiteral("signing-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addEntry(QStringLiteral("arrow.uturn.backward"), AppLanguage::text("撤销", "Undo", "Annuler")),
            &QAction::triggered, canvas, &InkCanvas::undo);
    connect(menu->addEntry(QStringLiteral("arrow.uturn.forward"), AppLanguage::text("重做", "Redo", "Rétablir")),
            &QAction::triggered, canvas, &InkCanvas::redo);
    connect(menu->addEntry(QStringLiteral("trash"), AppLanguage::text("清空", "Clear", "Effacer"), true),
            &QAction::triggered, canvas, &InkCanvas::clear);
    // Pops up below the button's bottom-left corner.
    menu->popup(more_->mapToGlobal(QPoint(0, more_->height())));
}

void HandwritingStudio::retranslate()
{
    setWindowTitle(AppLanguage::text("签字笔", "Signing pen", "Stylo de signature"));
    title_->setText(windowTitle());
    cancel_->setText(AppLanguage::text("取消", "Cancel", "Annuler"));
    more_->setAccessibleName(AppLanguage::text("更多操作", "More actions", "Plus d’actions"));
    more_->setToolTip(more_->accessibleName());
    done_->setText(AppLanguage::text("完成", "Done", "OK"));
}

void HandwritingStudio::arrange(bool sideBySide)
{
    // Rebuilds only on the first call or when the arrangement flips.
    if (arranged_ && sideBySide == sideBySide_)
        return;
    arranged_ = true;
    sideBySide_ = sideBySide;
    // Deleting the layout leaves the widgets it managed alive; the panel goes before the column
    // that holds it, so the column never deletes it a second time, and on the first call both
    // pointers are null and nothing is deleted.
    delete content_->layout();
    delete controls_;
    delete sideColumn_;
    controls_ = nullptr;
    sideColumn_ = nullptr;

    // The panel is rebuilt for the new place; every choice lives in the
    // controller, so strokes, zoom and tools carry over.
    controls_ = new HandwritingControls(*controller_, sideBySide, nullptr);
    if (sideBySide) {
        auto* row = new QHBoxLayout(content_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        sideColumn_ = new QScrollArea(content_);
        sideColumn_->setObjectName(QStringLiteral("signing-side-column"));
        sideColumn_->setFixedWidth(sideColumnWidth);
        sideColumn_->setFrameShape(QFrame::NoFrame);
        sideColumn_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        sideColumn_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The panel takes the column's width and the height its wrapped
        // texts need at that width; the column scrolls when it is taller.
        controls_->setFixedWidth(sideColumnWidth - sideColumn_->verticalScrollBar()->sizeHint().width());
        // A fixed height from heightForWidth makes the scroll area scroll instead of squeezing the
        // panel.
        controls_->setFixedHeight(controls_->heightForWidth(controls_->width()));
        sideColumn_->setWidget(controls_);
        row->addWidget(canvasArea_, 1);
        row->addWidget(sideColumn_);
    } else {
        auto* stack = new QVBoxLayout(content_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        controls_->setParent(content_);
        stack->addWidget(canvasArea_, 1);
        stack->addWidget(controls_);
    }
    // Shown explicitly, because a widget reparented into an already visible parent stays hidden
    // otherwise.
    controls_->show();
}

InkSignature HandwritingStudio::current() const
{
    return {controller_->workspace()->canvas()->drawing(), controller_->finish(), controller_->color()};
}

bool HandwritingStudio::hasUnsavedWork() const
{
    // Anything looksLike reports as different counts as unsaved, erasing a loaded signature down
    // to nothing included.
    return !current().looksLike(initial_);
}

void HandwritingStudio::done()
{
    // A second Done while the overlay renders or the handler saves is ignored.
    if (saving_)
        return;
    if (!hasUnsavedWork()) {
        // What the photo has is what the studio shows: nothing to write.
        accept();
        return;
    }
    saving_ = true;
    done_->setEnabled(false);
    error_->hide();
    const InkSignature signature = current();
    // Whether the studio opened with a signature decides below whether an empty render means
    // taking the signature away or having nothing to do.
    const bool hadSignature = !initial_.drawing.isEmpty();
    // The watcher is a child of the studio, so it is destroyed with the studio and its finished
    // signal then reaches no one.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, signature, hadSignature] {
        const QImage overlay = watcher->result();
        watcher->deleteLater();
        if (overlay.isNull() && !hadSignature) {
            // No ink on a photo that had no signature: nothing to save.
            finishSaving(std::nullopt);
            return;
        }
        // A null overlay takes away the signature the person cleared or erased.
        QPointer<HandwritingStudio> studio(this);
        save_({overlay, signature}, [studio](std::optional<QString> error) {
            if (studio)
                studio->finishSaving(std::move(error));
        });
    });
    // The future is attached after the connection is made, so even a render that has already
    // finished reaches the lambda.
    watcher->setFuture(controller_->renderedAsync());
}

void HandwritingStudio::finishSaving(std::optional<QString> error)
{
    // Done is enabled again on either outcome, so a failed save can be retried.
    saving_ = false;
    done_->setEnabled(true);
    if (error) {
        // The red of the appearance in use when the failure is told.
        error_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::destructive().name()));
        error_->setText(*error);
        error_->show();
        return;
    }
    // Closes only on success; a failure leaves the studio open with its message shown.
    accept();
}

QString HandwritingStudio::discardTitle() const
{
    return AppLanguage::text("放弃这次签名？", "Discard this signature?", "Abandonner cette signature\u00a0?");
}

QString HandwritingStudio::discardMessage() const
{
    return AppLanguage::text("你画的笔迹将不会保存。", "What you drew will not be saved.",
                             "Ce que vous avez dessiné ne sera pas enregistré.");
}

bool HandwritingStudio::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus arriving inside the studio counts; a click clears the flag, Tab, Backtab or a
    // shortcut sets it.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched))) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        focusByKeyboard_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                           || reason == Qt::ShortcutFocusReason;
    }
    // Only while the studio is active, and only for the delivery to the focused widget, so a key
    // passed up to the parents is handled once, not once per object.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && isActiveWindow()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true swallows the key, so the focused control never sees that Space.
        if (key->key() == Qt::Key_Space && watched == QApplication::focusWidget() && panKey(key))
            return true;
    }
    return StudioSheet::eventFilter(watched, event);
}

// Space over the drawing pans, whichever control of the studio was clicked
// last: the hint promises it, and a picker clicked a moment ago would
// otherwise swallow it. A control reached with the keyboard keeps its Space
// (it presses a button, opens a menu), and so does a text field; the canvas
// pans with it by itself.
bool HandwritingStudio::panKey(QKeyEvent* event)
{
    InkCanvas* canvas = controller_->workspace()->canvas();
    QWidget* focus = QApplication::focusWidget();
    // The canvas handles its own Space in keyPressEvent, and focus outside the studio is left
    // alone.
    if (!focus || focus == canvas || !isAncestorOf(focus))
        return false;
    // A release is taken only while a hold is on, so a release whose press went to a control
    // reaches that control; auto-repeated releases are swallowed without ending the hold.
    if (event->type() == QEvent::KeyRelease) {
        if (!canvas->panKeyHeld())
            return false;
        if (!event->isAutoRepeat())
            canvas->setPanKeyHeld(false);
        return true;
    }
    if (canvas->panKeyHeld())
        return true; // the key repeating while held
    // An editable combo box counts as a text field and keeps its Space.
    const bool typing = TextEntry::isField(focus)
                        || (qobject_cast<QComboBox*>(focus) && static_cast<QComboBox*>(focus)->isEditable());
    // The cursor is checked in the canvas's own coordinates; outside the canvas Space goes to the
    // control.
    if (typing || focusByKeyboard_ || !canvas->rect().contains(canvas->mapFromGlobal(QCursor::pos())))
        return false;
    // From here a left drag on the canvas pans exactly as if the canvas had the focus.
    canvas->setPanKeyHeld(true);
    return true;
}
