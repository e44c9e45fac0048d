/*
 * Draws an opaque colour swatch button and runs one non-modal colour dialog at a time around it.
 * While the dialog is open, each new opaque colour the user passes is shown in the well and
 * reported as a preview, and the colour from before the dialog is kept in original_. When the
 * dialog finishes, finish puts that colour back if any preview happened, then reports the chosen
 * colour only on OK and only when it differs from the original.
 */
#include "ui/controls/ColourWell.h"

#include "ui/controls/Swatch.h"
#include "ui/style/FocusRing.h"
#include "ui/style/Theme.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>

ColourWell::ColourWell(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &ColourWell::openDialog);
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ColourWell::setColor(const QColor& color)
{
    QColor opaque = color;
    // Alpha is forced to 1 before comparing, so a colour that differs only in opacity from the
    // shown one changes nothing.
    opaque.setAlphaF(1);
    if (opaque == color_)
        return;
    color_ = opaque;
    update();
}

void ColourWell::setTitle(const QString& title)
{
    title_ = title;
    setAccessibleName(title);
    if (dialog_)
        dialog_->setWindowTitle(title);
}

QSize ColourWell::sizeHint() const
{
    return {44, 26};
}

void ColourWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(outer, 7, 7);
    painter.fillPath(shape, color_);
    // The swatches' outline, so a well of the surface's own colour still shows.
    painter.setPen(QPen(Swatch::outline(), 1));
    painter.drawPath(shape);
    if (FocusRing::shown(this))
        FocusRing::paint(painter, outer, 7, color_);
}

void ColourWell::openDialog()
{
    // A click while the dialog is open does nothing; dialog_ is a QPointer, so it becomes null
    // once the dialog deletes itself on close.
    if (dialog_)
        return;
    original_ = color_;
    previewed_ = false;
    dialog_ = new QColorDialog(color_, window());
    dialog_->setObjectName(QStringLiteral("colour-dialog"));
    dialog_->setWindowTitle(title_);
    // Our own dialog everywhere: the live colour signal is what keeps the picture in step.
    dialog_->setOption(QColorDialog::DontUseNativeDialog);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
        QColor opaque = c;
        opaque.setAlphaF(1);
        // Skips a colour equal to the one shown, so previewed_ is set only by a real change.
        if (opaque == color_)
            return;
        previewed_ = true;
        setColor(opaque);
        emit colorPreviewed(opaque);
    });
    connect(dialog_, &QDialog::finished, this, [this](int result) { finish(result == QDialog::Accepted); });
    dialog_->open();
}

void ColourWell::finish(bool accepted)
{
    QColor chosen = dialog_ ? dialog_->selectedColor() : QColor();
    if (chosen.isValid())
        chosen.setAlphaF(1);
    if (previewed_) {
        setColor(original_);
        emit previewEnded();
    }
    previewed_ = false;
    // After the restore color_ equals original_, so an OK on the original colour reports nothing.
    if (accepted && chosen.isValid() && chosen != original_) {
        setColor(chosen);
        emit colorEdited(chosen);
    }
}
