#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/PngReader.h"
#include "imaging/PngFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

namespace {

constexpr int side = 37; // odd, so interlaced passes and bit packing have partial ends

using PngFixtures::PngForm;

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
        const QByteArray bytes = PngFixtures::file(form, side);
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

// A file libpng gives up on part way, in the header or in the pixels, reads
// as nothing, with everything made before the failure let go (the sanitizer
// build checks the latter).
TEST(PngForms, DamagedFileThatOnlyLibpngReadsIsRefused)
{
    const QByteArray whole = PngFixtures::file({"keyed RGB", PNG_COLOR_TYPE_RGB, 16, true, false}, side);
    ASSERT_TRUE(PngReader::isNeeded(whole));
    ASSERT_FALSE(PngReader::read(whole).isNull());
    for (const qsizetype kept : {qsizetype(20), whole.size() / 2, whole.size() - 20}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(PngReader::read(whole.left(kept)).isNull());
    }
}
