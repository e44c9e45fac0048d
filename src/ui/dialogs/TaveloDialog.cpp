/*
 * Makes each dialog window-modal and paints its background role with a one-pixel hairline border.
 */
#include "ui/dialogs/TaveloDialog.h"

#include "ui/style/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

TaveloDialog::TaveloDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
}

QVBoxLayout* TaveloDialog::contentColumn()
{
    auto* column = new QVBoxLayout(this);
    // The 1-px margins keep child widgets off the hairline that paintEvent draws on the outermost
    // pixels.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    return column;
}

void TaveloDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    painter.setPen(Theme::color(Theme::hairline));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
