/*
 * Finds up to three dominant colours of a photo. histogram quantizes a 96 x 96 resampled grid into
 * coarse colour buckets, sorted by population. extract turns bucket averages into Inks in that
 * order and keeps one only if its weighted distance from every colour already kept exceeds a
 * threshold.
 */
#include "imaging/analysis/PhotoPalette.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int gridSide = 96;
constexpr int minimumAlpha = 201;   // alpha 200 or less is skipped
constexpr int levelWidth = 24;      // 256 / 24 gives 11 levels per channel
constexpr int levels = 11;
constexpr int maxColours = 3;
constexpr double minimumDistance = 0.018;

struct Bucket {
    int key = 0;
    int count = 0;
    int sumR = 0;
    int sumG = 0;
    int sumB = 0;
};

std::vector<Bucket> histogram(const QImage& grid)
{
    std::array<Bucket, levels * levels * levels> buckets{};
    for (int y = 0; y < grid.height(); ++y) {
        const uchar* p = grid.constScanLine(y); // bytes r, g, b, a
        for (int x = 0; x < grid.width(); ++x, p += 4) {
            // Stored channels are premultiplied, so partly transparent pixels are darkened;
            // skipping them keeps edge colours out of the counts.
            if (p[3] < minimumAlpha)
                continue;
            // For example, pixel (100, 50, 240) gives levels 4, 2 and 10, so key 4*121 + 2*11 + 10
            // = 516; the largest key is 1330, the last of the 1331 buckets.
            const int key = (p[0] / levelWidth) * levels * levels + (p[1] / levelWidth) * levels + p[2] / levelWidth;
            Bucket& bucket = buckets[key];
            bucket.key = key;
            ++bucket.count;
            bucket.sumR += p[0];
            bucket.sumG += p[1];
            bucket.sumB += p[2];
        }
    }
    std::vector<Bucket> used;
    for (const Bucket& bucket : buckets)
        if (bucket.count > 0)
            used.push_back(bucket);
    std::sort(used.begin(), used.end(), [](const Bucket& a, const Bucket& b) {
        // Ties go to the lower key, so equal counts always come out in the same order.
        return a.count != b.count ? a.count > b.count : a.key < b.key;
    });
    return used;
}

double weightedDistance(const Ink& a, const Ink& b)
{
    const double dr = a.r - b.r;
    const double dg = a.g - b.g;
    const double db = a.b - b.b;
    // Channels are in 0..1 and the weights sum to 1, so two greys must differ by more than about
    // 0.134 (roughly 34 of 255) per channel to pass the 0.018 threshold.
    return 0.3 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
}

} // namespace

namespace PhotoPalette {

QList<Ink> extract(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage grid = image.scaled(gridSide, gridSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QList<Ink> accepted;
    for (const Bucket& bucket : histogram(grid)) {
        // Count is above zero for every bucket that histogram returns, so the division is defined.
        const Ink candidate{double(bucket.sumR) / bucket.count / 255, double(bucket.sumG) / bucket.count / 255,
                            double(bucket.sumB) / bucket.count / 255};
        const bool distinct = std::all_of(accepted.begin(), accepted.end(), [&](const Ink& colour) {
            return weightedDistance(candidate, colour) > minimumDistance;
        });
        if (distinct)
            accepted.append(candidate);
        // Stops at three colours; fewer come back when the buckets run out first.
        if (accepted.size() == maxColours)
            break;
    }
    return accepted;
}

} // namespace PhotoPalette
