/*
 * Lists the film stock names from the catalogue and adds offsets to frame numbers without
 * overflowing.
 */
#include "document/FilmOptions.h"

#include "core/FilmStockCatalog.h"

#include <algorithm>
#include <limits>

QStringList FilmOptions::stocks()
{
    QStringList names;
    for (const FilmStock& stock : FilmStockCatalog::available())
        names.append(stock.name);
    return names;
}

int advancedFrameNumber(int number, long long offset)
{
    const long long sum = static_cast<long long>(number) + offset;
    // The sum is done in long long and then pinned to the int range, so INT_MAX with an offset of
    // 5 stays INT_MAX.
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}
