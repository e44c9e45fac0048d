#pragma once

#include <QtGlobal>

#include <optional>

// What a test may bound instead of time: the read calls this process has
// made so far, all threads together, as the kernel counts them
// (/proc/self/io). Nothing where the kernel keeps no such count.
namespace ProcessReads {

std::optional<qint64> calls();

} // namespace ProcessReads
