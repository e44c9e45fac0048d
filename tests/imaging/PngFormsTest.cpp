#include "imaging/ImageDecoder.h"
#include "imaging/PngReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

namespace {

constexpr int side = 37; // odd, so interlaced passes and bit packing have partial ends

struct PngForm {
    const char* name;
    int colourType;
    int depth;
    bool transparency; // tRNS: a colour key, or alpha for palette entries
    bool interlaced;
};

int channelsOf(int colourType)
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

// A sample at (x, y) of channel c, in range for `depth`; varied enough that
// a swapped channel, byte or row shows.
int sample(int x, int y, int c, int depth)
{
    const unsigned v = unsigned(x * 2654435761u) ^ unsigned(y * 40503u + c * 977u);
    return int((v >> 7) & ((1u << depth) - 1));
}

QByteArray written(const PngForm& form)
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
    key.red = png_uint_16(sample(3, 5, 0, form.depth));
    key.green = png_uint_16(sample(3, 5, 1, form.depth));
    key.blue = png_uint_16(sample(3, 5, 2, form.depth));
    key.gray = key.red;
    if (form.transparency)
        png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(), int(alphas.size()),
                     alphas.empty() ? &key : nullptr);
    png_write_info(png, info);
    if (form.depth < 8)
        png_set_packing(png);
    const int channels = channelsOf(form.colourType);
    const int bytes = form.depth == 16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(side, std::vector<png_byte>(size_t(side * channels * bytes)));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < channels; ++c) {
                // The key colour appears for real where a pixel takes (3, 5)'s samples.
                const int v = (x + y) % 7 == 0 ? sample(3, 5, c, form.depth) : sample(x, y, c, form.depth);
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

std::vector<PngForm> forms()
{
    std::vector<PngForm> all;
    const struct {
        const char* name;
        int type;
        std::vector<int> depths;
        bool keyable;
    } types[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},
        {"RGB", PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {"palette", PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
        {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    for (const auto& type : types)
        for (int depth : type.depths)
            for (bool transparency : {false, true})
                for (bool interlaced : {false, true})
                    if (!transparency || type.keyable)
                        all.push_back({type.name, type.type, depth, transparency, interlaced});
    return all;
}

} // namespace

// Every PNG form decodes to what libpng itself makes of it (within a level
// of 16-bit rounding): a form Qt's reader gets wrong must take another way.
TEST(PngForms, EveryFormDecodesAsLibpngReadsIt)
{
    QTemporaryDir dir;
    for (const PngForm& form : forms()) {
        SCOPED_TRACE(std::string(form.name) + " " + std::to_string(form.depth) + " bit"
                     + (form.transparency ? ", tRNS" : "") + (form.interlaced ? ", interlaced" : ""));
        const QByteArray bytes = written(form);
        const QString path = dir.filePath(QStringLiteral("form.png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // Compared as they are drawn, premultiplied: an unpremultiplied colour
        // under an alpha of 2 says nothing a person could see.
        const QImage expected = PngReader::read(bytes).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage actual = ImageDecoder::read(path, 1000).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(actual.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QRgb a = reinterpret_cast<const QRgb*>(actual.constScanLine(y))[x];
                const QRgb e = reinterpret_cast<const QRgb*>(expected.constScanLine(y))[x];
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(e)), std::abs(qRed(a) - qRed(e)),
                                  std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            }
        EXPECT_LE(worst, 1);
    }
}
