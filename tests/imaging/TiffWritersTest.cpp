#include "fixtures/LibtiffWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/TiffFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using TiffFixtures::Entries;

namespace {

// Little CMS's own reading of a CIELab TIFF's values: each relative to the
// file's white point (D50 without the tag), adapted to D50 with
// cmsAdaptToIlluminant, then converted unoptimised from its Lab profile to
// sRGB with the intent every photo converts with.
QImage littleCmsOfLab(const QByteArray& tiff)
{
    const ColourFixtures::TempFile file(tiff, QStringLiteral("lab.tif"));
    TIFF* in = TIFFOpen(QFile::encodeName(file.path).constData(), "r");
    if (!in)
        return {};
    quint32 width = 0, height = 0;
    quint16 bits = 0;
    float* xy = nullptr;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(in, TIFFTAG_BITSPERSAMPLE, &bits);
    cmsCIEXYZ white = *cmsD50_XYZ();
    if (TIFFGetField(in, TIFFTAG_WHITEPOINT, &xy)) {
        const cmsCIExyY point{xy[0], xy[1], 1.0};
        cmsxyY2XYZ(&white, &point);
    }
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const cmsHTRANSFORM transform =
        cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    QImage out(int(width), int(height), QImage::Format_RGB32);
    std::vector<uchar> row(size_t(TIFFScanlineSize(in)));
    for (quint32 y = 0; y < height; ++y) {
        TIFFReadScanline(in, row.data(), y);
        for (quint32 x = 0; x < width; ++x) {
            cmsCIELab value;
            if (bits == 8) {
                const uchar* p = row.data() + x * 3;
                value = {p[0] * 100.0 / 255, double(qint8(p[1])), double(qint8(p[2]))};
            } else {
                const auto* p = reinterpret_cast<const quint16*>(row.data()) + x * 3;
                value = {p[0] * 100.0 / 65535, qint16(p[1]) / 256.0, qint16(p[2]) / 256.0};
            }
            cmsCIEXYZ xyz, adapted;
            cmsLab2XYZ(&white, &xyz, &value);
            cmsAdaptToIlluminant(&adapted, &white, cmsD50_XYZ(), &xyz);
            cmsXYZ2Lab(cmsD50_XYZ(), &value, &adapted);
            uchar rgb[3];
            cmsDoTransform(transform, &value, rgb, 1);
            out.setPixel(int(x), int(y), qRgb(rgb[0], rgb[1], rgb[2]));
        }
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    TIFFClose(in);
    return out;
}

// Luminance of the colours of `image` as LogLuv (XYZ) or LogL (Y) stores
// it, written by libtiff from floating-point values, in strips of 8 rows.
QByteArray logLuminance(const QImage& image, quint16 photometric, quint16 compression)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("log.tif")));
    const int samples = photometric == PHOTOMETRIC_LOGLUV ? 3 : 1;
    TIFF* out = TIFFOpen(path.constData(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, quint32(image.width()));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, quint32(image.height()));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, quint16(samples));
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(out, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, quint16(PLANARCONFIG_CONTIG));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, quint32(8));
    const auto linear = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    std::vector<float> row(size_t(image.width()) * samples);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const double r = linear(qRed(p)), g = linear(qGreen(p)), b = linear(qBlue(p));
            const double xyz[] = {0.4124 * r + 0.3576 * g + 0.1805 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b,
                                  0.0193 * r + 0.1192 * g + 0.9505 * b};
            for (int c = 0; c < samples; ++c)
                row[size_t(x * samples + c)] = float(xyz[samples == 1 ? 1 : c]);
        }
        TIFFWriteScanline(out, row.data(), quint32(y), 0);
    }
    TIFFClose(out);
    QFile written(QString::fromLocal8Bit(path));
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

QByteArray edited(QByteArray tiff, const std::function<void(Entries&)>& edit)
{
    Entries entries(tiff);
    edit(entries);
    return tiff;
}

// A file a real writer made, and what it must read as: its reference
// decode (Little CMS's or libtiff's own) within `tolerance` levels.
struct Written {
    const char* name;
    std::function<QByteArray()> file;
    std::function<QImage(const QByteArray&)> reference;
    int tolerance = 0;
};

void PrintTo(const Written& w, std::ostream* os)
{
    *os << w.name;
}

const std::vector<Written>& writtenFiles()
{
    const auto libtiff = [](const QByteArray& tiff) {
        return TiffFixtures::libtiffDecoded(tiff).convertToFormat(QImage::Format_RGB32);
    };
    const auto fax = [] { return TiffFixtures::written(QStringLiteral("fax2tiff-g4.tif")); };
    const auto tiled = [] {
        return LibtiffWriter::rgbTiff(ColourFixtures::picture(150, 100), {.tiled = true});
    };
    static const std::vector<Written> all{
        // ImageMagick 6 (`convert photo.png -colorspace Lab lab.tif`) writes
        // Lab relative to D65 and says so in its WhitePoint tag.
        {"imageMagickLab16BitD65", [] { return TiffFixtures::written(QStringLiteral("imagemagick-lab16-d65.tif")); },
         littleCmsOfLab, 1},
        {"imageMagickLab8BitD65", [] { return TiffFixtures::written(QStringLiteral("imagemagick-lab8-d65.tif")); },
         littleCmsOfLab, 1},
        // fax2tiff's G4 (one strip, fill order reversed), and the same as old
        // fax writers store it, without StripByteCounts: libtiff takes the
        // strip to run to the file's end.
        {"fax2tiffG4", fax, libtiff},
        {"fax2tiffG4WithoutByteCounts",
         [=] { return edited(fax(), [](Entries& e) { e.remove(TIFFTAG_STRIPBYTECOUNTS); }); }, libtiff},
        // Tiles under the strips' tags, as an old SGI writer stored them.
        {"tilesUnderStripTags",
         [=] {
             return edited(tiled(), [](Entries& e) {
                 e.rename(TIFFTAG_TILEOFFSETS, TIFFTAG_STRIPOFFSETS);
                 e.rename(TIFFTAG_TILEBYTECOUNTS, TIFFTAG_STRIPBYTECOUNTS);
             });
         },
         libtiff},
        // LogLuv and LogL, which libtiff turns into 8-bit RGB and grey.
        {"logLuv32",
         [] { return logLuminance(ColourFixtures::picture(64, 48), PHOTOMETRIC_LOGLUV, COMPRESSION_SGILOG); },
         libtiff},
        {"logLuv24",
         [] { return logLuminance(ColourFixtures::picture(64, 48), PHOTOMETRIC_LOGLUV, COMPRESSION_SGILOG24); },
         libtiff},
        {"logL", [] { return logLuminance(ColourFixtures::picture(64, 48), PHOTOMETRIC_LOGL, COMPRESSION_SGILOG); },
         libtiff},
    };
    return all;
}

class WrittenTiff : public testing::TestWithParam<Written> {};

} // namespace

// Files as real writers make them read as their reference library reads
// them: Lab as Little CMS converts it from its white point, the other
// forms as libtiff decodes them.
TEST_P(WrittenTiff, ReadsAsItsReferenceDecodes)
{
    const Written& w = GetParam();
    const QByteArray tiff = w.file();
    ASSERT_FALSE(tiff.isEmpty());
    const QImage expected = w.reference(tiff);
    ASSERT_FALSE(expected.isNull()) << "the reference reads it";
    const QImage image = ColourFixtures::decoded(tiff);
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_LE(ColourFixtures::maxDifference(image, expected), w.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Files, WrittenTiff, testing::ValuesIn(writtenFiles()),
                         [](const testing::TestParamInfo<Written>& info) { return std::string(info.param.name); });

// Where a file's bytes for a form read here are not in it, it is refused
// as before: a fax without byte counts whose strip starts past its end or
// in its header, and tiles under the strips' tags that are too few. So is
// Lab whose white point is no colour (nothing to adapt it from).
TEST(TiffWriters, FormsReadOnlyWhereTheirBytesLieInTheFile)
{
    const QByteArray lab = TiffFixtures::written(QStringLiteral("imagemagick-lab8-d65.tif"));
    // The file is little-endian: a rational's numerator comes first.
    const auto whitePoint = [&](quint32 xNumerator, quint32 yNumerator, quint32 denominator) {
        return edited(lab, [&](Entries& e) {
            e.setValue(TIFFTAG_WHITEPOINT, 0, quint64(denominator) << 32 | xNumerator);
            e.setValue(TIFFTAG_WHITEPOINT, 1, quint64(denominator) << 32 | yNumerator);
        });
    };
    const QByteArray fax = TiffFixtures::written(QStringLiteral("fax2tiff-g4.tif"));
    const auto withoutCounts = [&](quint64 offset) {
        return edited(fax, [&](Entries& e) {
            e.remove(TIFFTAG_STRIPBYTECOUNTS);
            e.setValue(TIFFTAG_STRIPOFFSETS, 0, offset);
        });
    };
    const QByteArray tiles = LibtiffWriter::rgbTiff(ColourFixtures::picture(150, 100), {.tiled = true});
    const struct {
        const char* name;
        QByteArray tiff;
    } cases[] = {
        {"fax strip past the end", withoutCounts(quint64(fax.size()) + 16)},
        {"fax strip in the header", withoutCounts(0)},
        {"tiles under strip tags, too few", edited(tiles, [](Entries& e) {
             e.rename(TIFFTAG_TILEOFFSETS, TIFFTAG_STRIPOFFSETS);
             e.rename(TIFFTAG_TILEBYTECOUNTS, TIFFTAG_STRIPBYTECOUNTS);
             e.setCount(TIFFTAG_STRIPOFFSETS, 3);
         })},
        {"Lab white point whose y is 0", whitePoint(3127, 0, 10000)},
        {"Lab white point outside the chromaticities", whitePoint(7000, 4000, 10000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ColourFixtures::decoded(c.tiff).isNull());
    }
}
