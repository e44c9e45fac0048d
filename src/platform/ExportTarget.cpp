/*
 * Builds export file names from a photo name. The name is split into graphemes, unsafe ones are
 * replaced, and it is trimmed first by grapheme count and then by UTF-8 bytes. Then "-framed", an
 * optional number and the format's suffix are appended.
 */
#include "platform/ExportTarget.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

QStringList graphemes(const QString& text)
{
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The end of the text is a boundary too, so the last grapheme is kept.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        parts << text.mid(start, end - start);
        start = end;
    }
    return parts;
}

bool unsafe(const QString& grapheme)
{
    if (grapheme == u"/" || grapheme == u":" || grapheme == u"\\")
        return true;
    for (const QChar c : grapheme) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    // Half of a broken surrogate pair would become an unreadable name on disk.
    return grapheme.size() == 1 && grapheme.front().isSurrogate();
}

} // namespace

namespace ExportTarget {

QString baseName(const QString& photoName)
{
    QStringList parts = graphemes(photoName);
    for (QString& part : parts) {
        if (unsafe(part))
            part = QStringLiteral("_");
    }
    if (parts.size() > maxCharacters)
        parts.resize(maxCharacters);
    if (parts.isEmpty())
        parts << QStringLiteral("Photo");
    if (parts.first().startsWith(u'.'))
        parts.prepend(QStringLiteral("_"));

    QString name;
    qsizetype bytes = 0;
    // Bytes are counted per whole grapheme, so a cut never splits one: with 199 bytes taken, a
    // 2-byte grapheme next stops the name at 199.
    for (const QString& part : parts) {
        bytes += part.toUtf8().size();
        if (bytes > maxStemBytes)
            break;
        name += part;
    }
    return name;
}

QString candidate(const QString& photoName, ExportFormat format, int n)
{
    QString name = baseName(photoName) + QStringLiteral("-framed");
    // n = 1 adds no number: "Beach-framed", then "Beach-framed-2".
    if (n >= 2)
        name += u'-' + QString::number(n);
    return name + ExportFormats::suffix(format);
}

} // namespace ExportTarget
