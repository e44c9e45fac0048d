/*
 * Draws a rounded track split into equal-width segments, one per tag, and paints a
 * surface-coloured plate under the segment whose tag equals the current tag. Tags, titles and
 * symbols are parallel lists matched by index. segmentRect is the one source of geometry, used by
 * painting, the focus ring and hit testing. Mouse presses and the Left/Right keys go through pick,
 * which sets the current tag and then emits activated; setCurrentTag alone only repaints.
 */
#include "ui/controls/SegmentedPicker.h"

#include "ui/style/FocusRing.h"
#include "ui/style/Symbols.h"
#include "ui/style/TaveloPressStyle.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Fixed height of the whole bar; both size hints return it.
constexpr int barHeight = 28;
// Gap between the widget's edge and the segments, so the plate sits inside the track.
constexpr int inset = 2;
constexpr double trackRadius = 8;
constexpr double plateRadius = 6;
// Width floor per segment in both size hints, even for short or empty titles.
constexpr int minimumSegment = 44;
constexpr int titlePadding = 12;
constexpr int symbolSide = 15;
constexpr int symbolGap = 5;

} // namespace

SegmentedPicker::SegmentedPicker(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Typography::font(Typography::TextStyle::subheadline, QFont::Medium));
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedPicker::setSegments(const QStringList& tags, const QStringList& titles)
{
    tags_ = tags;
    titles_ = titles;
    // Pads the titles with empty strings until every tag has one, so index lookups while painting
    // line up. Surplus titles are kept as given.
    while (titles_.size() < tags_.size())
        titles_ << QString();
    updateGeometry();
    update();
}

void SegmentedPicker::setTitles(const QStringList& titles)
{
    // Reuses the current tags, so a titles list shorter than the tags is padded with empty titles.
    setSegments(tags_, titles);
}

void SegmentedPicker::setSymbols(const QStringList& symbols)
{
    symbols_ = symbols;
    updateGeometry();
    update();
}

void SegmentedPicker::setCurrentTag(const QString& tag)
{
    // A tag that is not in tags_ is stored as is. Painting then finds index -1 and draws no plate
    // and no focus ring.
    if (current_ == tag)
        return;
    current_ = tag;
    update();
}

QRect SegmentedPicker::segmentRect(int index) const
{
    if (tags_.isEmpty() || index < 0 || index >= tags_.size())
        return {};
    const QRect track = rect().adjusted(inset, inset, -inset, -inset);
    const int n = static_cast<int>(tags_.size());
    // Each edge is computed from the full track width, so rounding never leaves a gap. A 100 px
    // track with 3 segments gives edges 0, 33, 66 and 100, so the widths are 33, 33 and 34.
    const int left = track.left() + track.width() * index / n;
    const int right = track.left() + track.width() * (index + 1) / n;
    return QRect(left, track.top(), right - left, track.height());
}

QSize SegmentedPicker::sizeHint() const
{
    const QFontMetrics metrics(font());
    int widest = minimumSegment;
    // Every segment is sized to the widest title plus its symbol and padding. For example, a 60 px
    // title with a symbol needs 60 + 20 + 24 = 104 px, so three segments need 3 × 104 + 4 = 316.
    for (int i = 0; i < titles_.size(); ++i) {
        const int symbol = symbols_.value(i).isEmpty() ? 0 : symbolSide + symbolGap;
        widest = std::max(widest, metrics.horizontalAdvance(titles_.at(i)) + symbol + 2 * titlePadding);
    }
    // The count is floored at 1, so an empty picker still asks for one segment's width.
    return {widest * static_cast<int>(std::max<qsizetype>(1, tags_.size())) + 2 * inset, barHeight};
}

QSize SegmentedPicker::minimumSizeHint() const
{
    // At least 44 px per segment, or 44 px in total when there are no segments.
    return {minimumSegment * static_cast<int>(std::max<qsizetype>(1, tags_.size())), barHeight};
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dims everything painted below, the track and plate included.
    if (!isEnabled())
        painter.setOpacity(TaveloPressStyle::disabledOpacity);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), trackRadius, trackRadius);
    painter.fillPath(track, Theme::color(Theme::surfaceMuted));

    // This is -1 when current_ names no segment, so no plate is painted.
    const int selected = static_cast<int>(tags_.indexOf(current_));
    for (int i = 0; i < tags_.size(); ++i) {
        const QRectF segment = segmentRect(i);
        if (i == selected) {
            QPainterPath plate;
            plate.addRoundedRect(segment, plateRadius, plateRadius);
            painter.fillPath(plate, Theme::color(Theme::surface));
            painter.setPen(QPen(Theme::color(Theme::hairline), 0.5));
            painter.drawPath(plate);
        } else if (i > 0 && i - 1 != selected) {
            painter.fillRect(QRectF(segment.left() - 0.25, segment.top() + 6, 0.5, segment.height() - 12),
                             Theme::color(Theme::hairline));
        }
        const QColor ink = Theme::color(i == selected ? Theme::ink : Theme::inkSecondary);
        painter.setPen(ink);
        const QString symbol = symbols_.value(i);
        const int symbolWidth = symbol.isEmpty() ? 0 : symbolSide + symbolGap;
        // Elides the title to the segment width less 8 px and any symbol space, so a long title
        // ends in an ellipsis instead of running into the next segment.
        const QString title = painter.fontMetrics().elidedText(titles_.value(i), Qt::ElideRight,
                                                               segment.toRect().width() - 8 - symbolWidth);
        if (symbol.isEmpty()) {
            painter.drawText(segment, Qt::AlignCenter, title);
            continue;
        }
        // The symbol and the title together, centred in the segment.
        const double contentWidth = symbolWidth + painter.fontMetrics().horizontalAdvance(title);
        // Centres the symbol and the elided title as one block. For example, a segment centred at
        // x = 50 with a 40 px title has 60 px of content starting at x = 20: the symbol is drawn
        // at 20 and the text at 40.
        const double left = segment.center().x() - contentWidth / 2;
        Symbols::paint(painter, symbol,
                       QRectF(left, segment.center().y() - symbolSide / 2.0, symbolSide, symbolSide), ink);
        painter.drawText(QRectF(left + symbolWidth, segment.top(), contentWidth - symbolWidth + 1, segment.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    // The ring marks only the selected segment, so with no selection no ring is drawn.
    if (FocusRing::shown(this) && selected >= 0)
        FocusRing::paint(painter, QRectF(segmentRect(selected)), plateRadius, Theme::color(Theme::surface));
}

int SegmentedPicker::indexAt(const QPoint& pos) const
{
    for (int i = 0; i < tags_.size(); ++i)
        if (segmentRect(i).contains(pos))
            return i;
    // Returns -1 for a point outside every segment, such as the inset margin; pick ignores that
    // value.
    return -1;
}

void SegmentedPicker::pick(int index)
{
    if (index < 0 || index >= tags_.size())
        return;
    setCurrentTag(tags_.at(index));
    // Emits even when the tag was already current, after setCurrentTag has stored it.
    emit activated(tags_.at(index));
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pick(indexAt(event->position().toPoint()));
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event)
{
    // With no selection the index is -1, so either arrow picks the first segment. With no tags,
    // both arrows compute an out-of-range index, which pick ignores. At either end, the arrow
    // re-picks the end segment, and that still emits activated.
    const int index = static_cast<int>(tags_.indexOf(current_));
    if (event->key() == Qt::Key_Left)
        pick(std::max(0, index - 1));
    else if (event->key() == Qt::Key_Right)
        pick(std::min(static_cast<int>(tags_.size()) - 1, index + 1));
    else
        QWidget::keyPressEvent(event);
}

// Repaints when the widget is enabled or disabled, because paintEvent reads isEnabled to set its
// opacity.
void SegmentedPicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}
