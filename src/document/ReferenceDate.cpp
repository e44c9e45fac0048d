/*
 * Converts Unix time to seconds since the 2001 reference date by subtracting that date's Unix
 * time.
 */
#include "document/ReferenceDate.h"

#include <QDateTime>

namespace {
constexpr double unixSecondsAt2001 = 978307200.0;
}

double ReferenceDate::fromUnixSeconds(double unixSeconds)
{
    return unixSeconds - unixSecondsAt2001;
}

double ReferenceDate::now()
{
    return fromUnixSeconds(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}
