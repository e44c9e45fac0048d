/*
 * Approximates a Gaussian blur with three successive box blurs on premultiplied 32-bit pixels.
 * Each box blur runs as a horizontal pass over every row, then a vertical pass over every column.
 * boxSizes picks the three odd box widths from the deviation, and boxPass applies one width to the
 * whole image through a scratch buffer. boxLine keeps a running sum per channel, so each pixel
 * costs the same whatever the width.
 */
#include "imaging/GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Three box passes approximate a Gaussian of the given deviation closely and
// cost the same for any radius.
std::array<int, 3> boxSizes(double sigma)
{
    const int passes = 3;
    // Worked example, sigma 22: ideal is sqrt(1937) ≈ 44.01, so lower becomes 43 (made odd) and
    // upper 45. Then m = -264 / -176 = 1.5, which rounds to 2, giving widths 43, 43, 45 and half
    // widths 21, 21, 22.
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes)
                     / (-4.0 * lower - 4.0);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> sizes{};
    for (int i = 0; i < passes; ++i)
        sizes[i] = i < lowerCount ? lower : upper;
    return sizes;
}

// One box pass over `count` pixels spaced `stride` apart, edge-clamped.
// Channels are interleaved 4 per pixel (premultiplied BGRA words).
void boxLine(const uint32_t* src, uint32_t* dst, int count, int stride, int halfWidth)
{
    const int width = 2 * halfWidth + 1;
    auto at = [&](int i) { return src[std::clamp(i, 0, count - 1) * stride]; };
    uint32_t sum[4] = {0, 0, 0, 0};
    // Primes the sum with the 2h+1 samples from -h-1 to h-1. The first step, adding h and dropping
    // -h-1, then leaves exactly the window -h..h around pixel 0. Indices outside the line repeat
    // the edge pixel.
    for (int i = -halfWidth - 1; i < halfWidth; ++i) {
        const uint32_t p = at(i);
        for (int c = 0; c < 4; ++c)
            sum[c] += (p >> (8 * c)) & 0xFF;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t in = at(i + halfWidth);
        const uint32_t out = at(i - halfWidth - 1);
        uint32_t result = 0;
        for (int c = 0; c < 4; ++c) {
            sum[c] += ((in >> (8 * c)) & 0xFF);
            sum[c] -= ((out >> (8 * c)) & 0xFF);
            // Adding half the width before dividing rounds to nearest. Each channel sum is at most
            // 255 times the width, so the rounded mean stays within 8 bits of its channel.
            result |= ((sum[c] + width / 2) / width) << (8 * c);
        }
        dst[i * stride] = result;
    }
}

void boxPass(std::vector<uint32_t>& pixels, std::vector<uint32_t>& scratch, int w, int h, int halfWidth)
{
    if (halfWidth <= 0)
        return;
    for (int y = 0; y < h; ++y)
        boxLine(pixels.data() + size_t(y) * w, scratch.data() + size_t(y) * w, w, 1, halfWidth);
    std::vector<uint32_t> column(h);
    std::vector<uint32_t> blurredColumn(h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            column[y] = scratch[size_t(y) * w + x];
        boxLine(column.data(), blurredColumn.data(), h, 1, halfWidth);
        for (int y = 0; y < h; ++y)
            pixels[size_t(y) * w + x] = blurredColumn[y];
    }
}

} // namespace

namespace GaussianBlur {

QImage blurred(const QImage& image, double radius)
{
    if (image.isNull())
        return {};
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Written as a negated comparison so that a NaN radius also returns the converted image
    // unblurred.
    if (!(radius > 0.1))
        return source;
    const int w = source.width();
    const int h = source.height();
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        std::copy(line, line + w, pixels.begin() + size_t(y) * w);
    }
    std::vector<uint32_t> scratch(pixels.size());
    for (int size : boxSizes(radius))
        boxPass(pixels, scratch, w, h, (size - 1) / 2);

    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        std::copy(pixels.begin() + size_t(y) * w, pixels.begin() + size_t(y + 1) * w,
                  reinterpret_cast<uint32_t*>(result.scanLine(y)));
    return result;
}

} // namespace GaussianBlur
