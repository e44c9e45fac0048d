#pragma once

// Dates are stored as seconds (with fraction) since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {
double now();
double fromUnixSeconds(double unixSeconds);
} // namespace ReferenceDate
