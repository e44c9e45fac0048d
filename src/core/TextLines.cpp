#include "core/TextLines.h"

#include <algorithm>

namespace TextLines {
namespace {

bool isBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return true;
    default:
        return false;
    }
}

bool needsChange(QChar c)
{
    return c.category() == QChar::Other_Control || isBreak(c);
}

// `text` with each break written as `lineBreak`, each tab as a space and
// every other control character left out.
QString cleaned(const QString& text, QChar lineBreak)
{
    // Nearly every text is clean already: it is returned as it is, unbuilt.
    if (std::none_of(text.cbegin(), text.cend(), needsChange))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // CR LF is one break: its LF writes it
        if (isBreak(c))
            result += lineBreak;
        else if (c == u'\t')
            result += u' ';
        else if (c.category() != QChar::Other_Control)
            result += c;
    }
    return result;
}

} // namespace

QString oneLine(const QString& text)
{
    return cleaned(text, u' ');
}

QString keepingLines(const QString& text)
{
    return cleaned(text, u'\n');
}

} // namespace TextLines
