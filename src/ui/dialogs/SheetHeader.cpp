/*
 * Lays out a three-part row: two fixed-width side holders around a stretching title label, so the
 * title's centre depends only on the equal side widths.
 */
#include "ui/dialogs/SheetHeader.h"

#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QHBoxLayout* side(int width, QWidget* parent, QHBoxLayout* row)
{
    auto* holder = new QWidget(parent);
    holder->setFixedWidth(width);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(holder);
    return layout;
}

} // namespace

SheetHeader::SheetHeader(int sideWidth, QWidget* parent)
    : TaveloSurface(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 12, 10);
    leading_ = side(sideWidth, this, row);
    // The stretch stays last here; addLeading inserts before it, keeping leading widgets packed to
    // the left.
    leading_->addStretch(1);
    title_ = new QLabel(this);
    title_->setFont(Typography::font(Typography::TextStyle::headline));
    title_->setAlignment(Qt::AlignCenter);
    row->addWidget(title_, 1);
    trailing_ = side(sideWidth, this, row);
    // Here the stretch comes first and addTrailing appends after it, pushing trailing widgets to
    // the right.
    trailing_->addStretch(1);
}

void SheetHeader::addLeading(QWidget* widget)
{
    leading_->insertWidget(leading_->count() - 1, widget);
}

void SheetHeader::addTrailing(QWidget* widget)
{
    trailing_->addWidget(widget);
}
