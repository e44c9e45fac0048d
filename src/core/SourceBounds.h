#pragma once

#include <QSize>

#include <cmath>
#include <cstdint>
#include <optional>

// The largest photo the program takes in, and what a stored size must be to
// name one. Shared by the decoders and by the session, which keeps sizes as
// plain numbers.
namespace SourceBounds {

// Files that declare more pixels than this are refused before anything is
// decoded: the largest camera sensors stay well below it, and it bounds one
// full decode to 1 GiB whatever a header claims.
inline constexpr int64_t maxSourcePixels = int64_t(16384) * 16384;
inline constexpr int maxSourceSide = 65535;

inline bool isAcceptable(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= maxSourceSide
           && size.height() <= maxSourceSide && int64_t(size.width()) * size.height() <= maxSourcePixels;
}

// A pixel size kept as two numbers (a photo's size in a session file): only
// whole, positive, finite numbers within the bound above make one.
inline std::optional<QSize> fromStored(double width, double height)
{
    const auto whole = [](double v) { return v >= 1 && v <= maxSourceSide && std::floor(v) == v; };
    if (!whole(width) || !whole(height))
        return std::nullopt;
    const QSize size{int(width), int(height)};
    return isAcceptable(size) ? std::optional(size) : std::nullopt;
}

} // namespace SourceBounds
