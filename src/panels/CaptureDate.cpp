#include "panels/CaptureDate.h"

#include <QLocale>
#include <QRegularExpression>

namespace CaptureDate {

namespace {

// A two-digit year in the century that puts it closest to `currentYear`:
// at most 49 years back, at most 50 ahead.
int fullYear(int twoDigits, int currentYear)
{
    int year = currentYear - currentYear % 100 + twoDigits;
    if (year > currentYear + 50)
        year -= 100;
    else if (year <= currentYear - 50)
        year += 100;
    return year;
}

std::optional<QDate> valid(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

const QStringList& patterns()
{
    static const QStringList list{QStringLiteral("yyyy.MM.dd"), QStringLiteral("yyyy-MM-dd"),
                                  QStringLiteral("MM/dd/yy")};
    return list;
}

std::optional<QDate> read(const QString& text, int currentYear)
{
    const QString trimmed = text.trimmed();
    // Year first, with a dot or a hyphen (one separator throughout).
    static const QRegularExpression yearFirst(QStringLiteral("^([0-9]{4})([.-])([0-9]{1,2})\\2([0-9]{1,2})$"));
    // Month first with slashes; a four-digit year is taken as written.
    static const QRegularExpression monthFirst(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{2}|[0-9]{4})$"));
    if (const QRegularExpressionMatch m = yearFirst.match(trimmed); m.hasMatch())
        return valid(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (const QRegularExpressionMatch m = monthFirst.match(trimmed); m.hasMatch()) {
        const QString year = m.captured(3);
        const int y = year.size() == 2 ? fullYear(year.toInt(), currentYear) : year.toInt();
        return valid(y, m.captured(1).toInt(), m.captured(2).toInt());
    }
    return std::nullopt;
}

QString write(const QDate& date, const QString& pattern)
{
    return QLocale::c().toString(date, pattern);
}

} // namespace CaptureDate
