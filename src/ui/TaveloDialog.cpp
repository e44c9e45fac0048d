/*
 * Makes the dialog window-modal and paints its background and border itself.
 */
#include "ui/TaveloDialog.h"

#include "ui/Theme.h"

#include <QPainter>

TaveloDialog::TaveloDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
}

void TaveloDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    painter.setPen(Theme::color(Theme::hairline));
    // Shrunk by one pixel so the right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
