#include "core/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

QString first(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        end = finder.toNextBoundary();
        if (end < 0)
            return text;
    }
    return text.left(end);
}

QString clipped(const QString& text, int count)
{
    if (text.size() <= count)
        return text; // no more characters than code units
    // A character takes a few code units at most, bar rare long sequences.
    QString kept = first(text.left(qsizetype(count) * 4), count);
    if (kept.size() < text.size())
        kept += QChar(0x2026);
    return kept;
}

} // namespace Graphemes
