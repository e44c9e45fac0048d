/*
 * Blurs an image with three box-filter passes that together come close to a Gaussian. Each pass
 * runs a horizontal sweep over every row into a scratch buffer, then a vertical sweep back into
 * the pixels. Each sweep keeps running sums per channel, so its cost does not grow with the box
 * width. blurred gets the three widths from boxSizes and works on a packed copy of the
 * premultiplied pixels.
 */
#include "imaging/render/GaussianBlur.h"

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
    // Example: sigma 2 gives ideal sqrt(17) ≈ 4.12, lower 3 (4 made odd), upper 5 and m = -24 /
    // -16 = 1.5, rounded to 2, so the sizes are 3, 3, 5. Sigma 0.5 gives 1, 1, 1, and boxPass
    // skips all three.
    const int passes = 3;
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

// Dividing by the box width is a multiply and a shift: (sum * scale) >> 24.
struct BoxDivisor {
    // Width 5: scale = 2^24 / 5 = 3355443, and a full sum of 1275 gives (1275 * 3355443 + 2^23) >>
    // 24 = 255, so every result fits a byte. half rounds to the nearest value, and the product is
    // 64-bit because scale is.
    explicit BoxDivisor(int width) : scale((uint64_t(1) << 24) / uint64_t(width)), half(uint64_t(1) << 23) {}
    uint32_t operator()(uint32_t sum) const { return uint32_t((sum * scale + half) >> 24); }
    uint64_t scale;
    uint64_t half;
};

void add(uint32_t* sum, uint32_t pixel)
{
    sum[0] += pixel & 0xFF;
    sum[1] += (pixel >> 8) & 0xFF;
    sum[2] += (pixel >> 16) & 0xFF;
    sum[3] += pixel >> 24;
}

// Only pixels that were added earlier are taken away, so the unsigned sums never wrap.
void subtract(uint32_t* sum, uint32_t pixel)
{
    sum[0] -= pixel & 0xFF;
    sum[1] -= (pixel >> 8) & 0xFF;
    sum[2] -= (pixel >> 16) & 0xFF;
    sum[3] -= pixel >> 24;
}

uint32_t pack(const uint32_t* sum, const BoxDivisor& divide)
{
    return divide(sum[0]) | (divide(sum[1]) << 8) | (divide(sum[2]) << 16) | (divide(sum[3]) << 24);
}

// One horizontal box pass over a row, edge-clamped. Pixels are premultiplied
// 32-bit words; each of the four bytes is a channel.
void boxRow(const uint32_t* src, uint32_t* dst, int count, int halfWidth, const BoxDivisor& divide)
{
    // Indices outside the row read its end pixels, which is the edge clamping. count must be at
    // least 1.
    auto at = [&](int i) { return src[std::clamp(i, 0, count - 1)]; };
    uint32_t sum[4] = {0, 0, 0, 0};
    // Primes the window with indices -halfWidth-1 to halfWidth-1. Each step then adds i+halfWidth
    // and drops i-halfWidth-1, which leaves the 2*halfWidth+1 pixels around i, the width the
    // divisor uses.
    for (int i = -halfWidth - 1; i < halfWidth; ++i)
        add(sum, at(i));
    for (int i = 0; i < count; ++i) {
        add(sum, at(i + halfWidth));
        subtract(sum, at(i - halfWidth - 1));
        dst[i] = pack(sum, divide);
    }
}

// One vertical box pass, row by row with a running sum per column, so memory
// is walked in order.
void boxColumns(const uint32_t* src, uint32_t* dst, int w, int h, int halfWidth, const BoxDivisor& divide)
{
    auto row = [&](int y) { return src + size_t(std::clamp(y, 0, h - 1)) * w; };
    std::vector<uint32_t> sums(size_t(w) * 4, 0);
    for (int y = -halfWidth - 1; y < halfWidth; ++y) {
        const uint32_t* line = row(y);
        for (int x = 0; x < w; ++x)
            add(&sums[size_t(x) * 4], line[x]);
    }
    for (int y = 0; y < h; ++y) {
        const uint32_t* entering = row(y + halfWidth);
        const uint32_t* leaving = row(y - halfWidth - 1);
        uint32_t* out = dst + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t* sum = &sums[size_t(x) * 4];
            add(sum, entering[x]);
            subtract(sum, leaving[x]);
            out[x] = pack(sum, divide);
        }
    }
}

void boxPass(std::vector<uint32_t>& pixels, std::vector<uint32_t>& scratch, int w, int h, int halfWidth)
{
    // A box of width 1 would leave every pixel as it is.
    if (halfWidth <= 0)
        return;
    const BoxDivisor divide(2 * halfWidth + 1);
    for (int y = 0; y < h; ++y)
        boxRow(pixels.data() + size_t(y) * w, scratch.data() + size_t(y) * w, w, halfWidth, divide);
    // Rows go into scratch and columns come back into pixels, so each pass ends with its result in
    // pixels.
    boxColumns(scratch.data(), pixels.data(), w, h, halfWidth, divide);
}

} // namespace

namespace GaussianBlur {

QImage blurred(const QImage& image, double radius)
{
    if (image.isNull())
        return {};
    // Premultiplied channels never exceed alpha, and the sums keep that order because the same
    // monotonic divide is used for each channel.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Also true for NaN: the converted copy comes back unblurred.
    if (!(radius > 0.1))
        return source;
    const int w = source.width();
    const int h = source.height();
    // Pixel (x, y) sits at y * w + x, whatever the image's line stride is.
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
