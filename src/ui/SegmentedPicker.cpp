/*
 * Lays out TaveloButton segments in a padded row over a rounded muted capsule. The buttons are
 * rebuilt only when the number of titles changes, and each button's selected look is kept in step
 * with current_.
 */
#include "ui/SegmentedPicker.h"

#include "ui/TaveloButton.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

SegmentedPicker::SegmentedPicker(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // The capsule colour is read during painting, so a theme switch needs only a repaint.
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedPicker::setOptions(const QStringList& titles)
{
    if (titles.size() != segments_.size()) {
        qDeleteAll(segments_);
        segments_.clear();
        for (int i = 0; i < titles.size(); ++i) {
            auto* segment = new TaveloButton(this);
            segment->setObjectName(objectName() + QStringLiteral("-%1").arg(i));
            segment->setMinimumWidth(56);
            connect(segment, &QAbstractButton::clicked, this, [this, i] {
                // Clicking the segment already chosen neither re-marks it nor emits.
                if (i == current_)
                    return;
                setCurrentIndex(i);
                emit activated(i);
            });
            layout()->addWidget(segment);
            segments_.append(segment);
        }
        // After a rebuild the old index is kept when it still fits: going from 3 titles to 2 with
        // index 2 chosen clears it to -1.
        setCurrentIndex(current_ < titles.size() ? current_ : -1);
    }
    for (int i = 0; i < titles.size(); ++i)
        segments_[i]->setText(titles[i]);
}

void SegmentedPicker::setCurrentIndex(int index)
{
    current_ = index;
    for (int i = 0; i < segments_.size(); ++i)
        segments_[i]->setSelected(i == index);
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(shape, Theme::color(Theme::surfaceMuted));
}
