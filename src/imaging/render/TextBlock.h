#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <limits>
#include <memory>

class QPainter;
class QTextLayout;

// A text laid out once and drawn from that same layout, so what is measured
// is what is drawn. The layout is made at a fixed reference size and scaled
// to the font's size, so line breaks and proportions are identical whether a
// frame is drawn 46 or 8000 pixels wide.
class TextBlock {
public:
    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    // `font` is sized in the drawing's units (see FontFaces::font), including
    // an absolute letter spacing. Lines wrap at word boundaries (or anywhere
    // in a word too long for a line) within `maxWidth`; a line that would end
    // below `maxHeight` is dropped, except the first. Line breaks in the text
    // start new lines.
    TextBlock(const QString& text, const QFont& font, double maxWidth = unbounded,
              double maxHeight = unbounded);
    ~TextBlock();
    TextBlock(TextBlock&&) noexcept;
    TextBlock& operator=(TextBlock&&) noexcept;

    // Width of the widest kept line by the kept lines' total height
    // (ascent, descent and leading of each), in the font's units.
    QSizeF size() const { return size_; }
    int lineCount() const { return lineCount_; }

    // Draws the kept lines from the top of `box` down, each centred
    // horizontally within it.
    void draw(QPainter& painter, const QRectF& box, const QColor& color) const;

    // Draws the text as a single block with its top-left corner at `topLeft`.
    void draw(QPainter& painter, QPointF topLeft, const QColor& color) const;

    // The glyphs' outline bounds when drawn into `box` (swashes and accents
    // may leave the line boxes); null when nothing is drawn.
    QRectF inkBounds(const QRectF& box) const;

private:
    std::unique_ptr<QTextLayout> layout_;
    double scale_ = 0; // font units per reference pixel
    int lineCount_ = 0;
    QSizeF size_;
};
