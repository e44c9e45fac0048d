/*
 * Lays text out once with a 256-pixel reference copy of the font and keeps the ratio between the
 * font's point size and that reference; size, both draw forms and inkBounds all read the same
 * laid-out lines and multiply by that ratio. Only a constructor given non-empty text and a
 * positive, finite scale produces lines; otherwise lineCount stays zero and drawing does nothing.
 */
#include "imaging/render/TextBlock.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Outlines are laid out at this pixel size and then scaled: large enough
// that the font engine's whole-pixel rounding of line metrics is negligible.
constexpr int referencePixelSize = 256;
// Keeps "unbounded" widths inside the layout engine's fixed-point range.
constexpr double widestLine = 4e6;

QString withLineSeparators(QString text)
{
    // Every paragraph-break form becomes a line separator so it breaks a line inside the single
    // layout; CR LF goes first so that it counts as one break, not two.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    for (QChar breakChar : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::ParagraphSeparator)})
        text.replace(breakChar, QChar::LineSeparator);
    return text;
}

} // namespace

TextBlock::TextBlock(const QString& text, const QFont& font, double maxWidth, double maxHeight)
{
    if (text.isEmpty())
        return;
    // Example: a 12-point font gives 12 / 256 = 0.046875 font units per reference pixel.
    scale_ = font.pointSizeF() / referencePixelSize;
    // Written as a negated comparison so NaN is rejected as well; a pixel-sized font reports a
    // point size of −1 and stops here.
    if (!(scale_ > 0) || !std::isfinite(scale_))
        return;

    QFont reference = font;
    reference.setPixelSize(referencePixelSize);
    if (font.letterSpacingType() == QFont::AbsoluteSpacing && font.letterSpacing() != 0)
        reference.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() / scale_);

    layout_ = std::make_unique<QTextLayout>(withLineSeparators(text), reference);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true); // unhinted advances: widths scale exactly
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);

    // The width is converted to reference pixels and held to [0, widestLine]; an unbounded width
    // becomes 4e6. A NaN width passes through the clamp and is handled where the line width is
    // set.
    const double lineWidth = std::clamp(maxWidth / scale_, 0.0, widestLine);
    const double heightLimit = maxHeight / scale_;
    double y = 0;
    double widest = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(std::isnan(lineWidth) ? widestLine : lineWidth);
        // The first line is always kept; a later line whose bottom would pass the limit ends the
        // layout, and lineCount_ leaves it out.
        if (lineCount_ > 0 && y + line.height() > heightLimit)
            break;
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        ++lineCount_;
    }
    layout_->endLayout();
    // Converted back from reference pixels to the font's units.
    size_ = QSizeF(widest * scale_, y * scale_);
}

TextBlock::~TextBlock() = default;
TextBlock::TextBlock(TextBlock&&) noexcept = default;
TextBlock& TextBlock::operator=(TextBlock&&) noexcept = default;

void TextBlock::draw(QPainter& painter, const QRectF& box, const QColor& color) const
{
    if (lineCount_ == 0)
        return;
    painter.save();
    painter.setPen(color);
    painter.translate(box.topLeft());
    // Translating and then scaling maps reference-pixel coordinates into the box.
    painter.scale(scale_, scale_);
    const double boxWidth = box.width() / scale_;
    for (int i = 0; i < lineCount_; ++i) {
        const QTextLine line = layout_->lineAt(i);
        // Centres the line's natural width in the box and cancels the line's own left offset.
        // Example: a box 100 units wide at scale 0.5 is 200 reference pixels; a 150-pixel line
        // gets dx = 25.
        const double dx = (boxWidth - line.naturalTextWidth()) / 2 - line.naturalTextRect().left();
        line.draw(&painter, QPointF(dx, 0));
    }
    painter.restore();
}

void TextBlock::draw(QPainter& painter, QPointF topLeft, const QColor& color) const
{
    // The box is exactly size_, so the widest line gets no offset and the narrower lines are
    // centred on it.
    draw(painter, QRectF(topLeft, size_), color);
}

QRectF TextBlock::inkBounds(const QRectF& box) const
{
    QRectF ink;
    const double boxWidth = box.width() / scale_;
    for (int i = 0; i < lineCount_; ++i) {
        const QTextLine line = layout_->lineAt(i);
        // The same offset as draw, so the bounds match what draw paints.
        const double dx = (boxWidth - line.naturalTextWidth()) / 2 - line.naturalTextRect().left();
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g)
                ink |= font.boundingRect(glyphs[g]).translated(positions[g] + QPointF(dx, 0));
        }
    }
    // No glyph was found, so the result is null.
    if (ink.isNull())
        return QRectF();
    return QRectF(box.x() + ink.x() * scale_, box.y() + ink.y() * scale_, ink.width() * scale_,
                  ink.height() * scale_);
}
