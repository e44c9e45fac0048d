#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The capture-date text of a frame in one of three written forms. Every form
// is read back, so the user can switch between them freely.
namespace CaptureDate {

// "yyyy.MM.dd", "yyyy-MM-dd", "MM/dd/yy", in the order they are tried.
const QStringList& patterns();

// The calendar date `text` names in one of the patterns, or none. A two-digit
// year lands within 50 years of `currentYear` (26 → 2026, 99 → 1999 in 2026).
std::optional<QDate> read(const QString& text, int currentYear);
// `date` written in `pattern` (one of `patterns()`), with ASCII digits.
QString write(const QDate& date, const QString& pattern);

} // namespace CaptureDate
