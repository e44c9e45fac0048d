/*
 * Builds a grouped-form section as a vertical stack of a header label, a card and a footer label,
 * with rows placed in a zero-spacing layout on the card. FormCard paints the rounded surface and,
 * from its own child widgets, a rule above each visible row except the first, inset by the row
 * padding on the left. Header and footer start hidden and are shown only when they hold text.
 */
#include "ui/controls/FormSection.h"

#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Rows added through addRow are at least this tall whatever their content.
constexpr int rowMinimumHeight = 40;
constexpr int rowPadding = 14;
constexpr double cardRadius = 10;

// The rounded card behind the rows, with a rule between visible rows.
class FormCard : public QWidget {
public:
    explicit FormCard(QWidget* parent)
        : QWidget(parent)
    {
        connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-px outline on whole pixels instead of spreading it
        // across two.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(bounds, cardRadius, cardRadius);
        painter.fillPath(shape, Theme::color(Theme::surface));
        painter.setPen(QPen(Theme::color(Theme::hairline), 1));
        painter.drawPath(shape);

        // Rules are filled as crisp rectangles, without antialiasing.
        painter.setRenderHint(QPainter::Antialiasing, false);
        bool first = true;
        // The card's layout is also its child but not a QWidget, so qobject_cast skips it.
        for (QObject* child : children()) {
            auto* row = qobject_cast<QWidget*>(child);
            if (!row || row->isHidden())
                continue;
            if (!first)
                painter.fillRect(QRect(rowPadding, row->geometry().top(), width() - rowPadding, 1),
                                 Theme::color(Theme::hairline));
            first = false;
        }
    }
};

QLabel* captionLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::TextStyle::footnote));
    // Horizontal margins line captions up with the row content inside the card.
    label->setContentsMargins(rowPadding, 0, rowPadding, 0);
    Theme::bindForeground(label, Theme::inkSecondary);
    label->hide();
    return label;
}

} // namespace

FormSection::FormSection(QWidget* parent)
    : QWidget(parent)
    , header_(captionLabel(this))
    , footer_(captionLabel(this))
    , card_(new FormCard(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(header_);
    layout->addWidget(card_);
    layout->addWidget(footer_);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 2, 0, 2);
    rows_->setSpacing(0);
}

void FormSection::setHeader(const QString& text)
{
    header_->setText(text);
    header_->setVisible(!text.isEmpty());
}

void FormSection::setFooter(const QString& text)
{
    footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
}

void FormSection::addRow(QWidget* row)
{
    // Parented to the card so FormCard::paintEvent finds it among its children.
    row->setParent(card_);
    row->setMinimumHeight(rowMinimumHeight);
    rows_->addWidget(row);
}

QLabel* FormSection::addLabeledRow(QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // The right margin is 4 px smaller than the left, so the trailing control sits nearer the
    // card's edge.
    layout->setContentsMargins(rowPadding, 4, rowPadding - 4, 4);
    layout->setSpacing(12);
    auto* label = new QLabel(row);
    label->setFont(Typography::font(Typography::TextStyle::body));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    addRow(row);
    return label;
}
