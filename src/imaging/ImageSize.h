#pragma once

#include <QImage>
#include <QSize>

#include <cmath>
#include <cstdint>
#include <optional>

// Size rules shared by every decoder of the pipeline.
namespace ImageSize {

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

// `size` shrunk so that its longer side is at most `maxPixel`, aspect kept;
// never enlarged.
inline QSize fitWithin(QSize size, int maxPixel)
{
    const int longSide = std::max(size.width(), size.height());
    if (longSide <= maxPixel || longSide <= 0)
        return size;
    const double k = double(std::max(maxPixel, 1)) / longSide;
    return QSize(std::max(1, int(std::lround(size.width() * k))), std::max(1, int(std::lround(size.height() * k))));
}

// The pipeline's pixel formats: opaque images as RGB32, others premultiplied.
inline QImage normalized(QImage image)
{
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

} // namespace ImageSize
