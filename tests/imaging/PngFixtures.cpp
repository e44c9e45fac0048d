#include "imaging/PngFixtures.h"

#include <QtEndian>

#include <png.h>

#include <vector>

namespace PngFixtures {

int channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

int sample(int x, int y, int c, int depth)
{
    const unsigned v = unsigned(x * 2654435761u) ^ unsigned(y * 40503u + c * 977u);
    return int((v >> 7) & ((1u << depth) - 1));
}

QByteArray file(const PngForm& form, int side)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t size) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(size));
        },
        nullptr);
    png_set_IHDR(png, info, side, side, form.depth, form.colourType,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (form.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << form.depth); ++i) {
            palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 101)});
            alphas.push_back(png_byte(i * 53));
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    png_color_16 key{};
    key.red = png_uint_16(keyed(0, form.depth));
    key.green = png_uint_16(keyed(1, form.depth));
    key.blue = png_uint_16(keyed(2, form.depth));
    key.gray = key.red;
    if (form.transparency)
        png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(), int(alphas.size()),
                     alphas.empty() ? &key : nullptr);
    png_write_info(png, info);
    if (form.depth < 8)
        png_set_packing(png);
    const int channels = PngFixtures::channels(form.colourType);
    const int bytes = form.depth == 16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(side, std::vector<png_byte>(size_t(side * channels * bytes)));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < channels; ++c) {
                const int v = written(x, y, c, form.depth);
                png_byte* at = rows[size_t(y)].data() + (x * channels + c) * bytes;
                if (bytes == 2)
                    qToBigEndian(quint16(v), at);
                else
                    *at = png_byte(v);
            }
        pointers.push_back(rows[size_t(y)].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}


int keyed(int channel, int depth)
{
    return sample(3, 5, channel, depth);
}

int written(int x, int y, int channel, int depth)
{
    // The key colour appears for real where a pixel takes (3, 5)'s samples.
    return (x + y) % 7 == 0 ? keyed(channel, depth) : sample(x, y, channel, depth);
}

} // namespace PngFixtures
