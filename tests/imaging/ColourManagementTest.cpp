#include "RenderTestSupport.h"
#include "fixtures/HeifFixtures.h"
#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/PngFixtures.h"
#include "imaging/colour/ColourProfiles.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/PhotoHeader.h"
#include "imaging/decode/jpeg/JpegReader.h"
#include "imaging/encode/ExportEncoder.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/render/ImageResampler.h"
#include "support/TestSupport.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>

#include <functional>

using namespace ColourFixtures;

namespace {

constexpr int side = 96;

QByteArray heicWith(const QImage& image, const std::function<void(heif_image*)>& tag,
                    heif_color_profile_nclx* nclx = nullptr, const QByteArray& exif = {})
{
    HeifFixtures::Encoder encoder;
    if (!encoder.ok())
        return {};
    // The fixture encoder takes Qt images; the colour statement is added to its result's handle.
    heif_image* raw = nullptr;
    heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw);
    heif_image_add_plane(raw, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            uint8_t* at = plane + y * stride + x * 3;
            at[0] = uint8_t(qRed(p)), at[1] = uint8_t(qGreen(p)), at[2] = uint8_t(qBlue(p));
        }
    tag(raw);
    std::shared_ptr<heif_context> context(heif_context_alloc(), heif_context_free);
    heif_encoder* hevc = nullptr;
    heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &hevc);
    heif_encoder_set_lossy_quality(hevc, 95);
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->output_nclx_profile = nclx; // the codes the file states, and codes its pixels with
    options->macOS_compatibility_workaround_no_nclx_profile = nclx == nullptr;
    heif_image_handle* handle = nullptr;
    heif_context_encode_image(context.get(), raw, hevc, options.get(), &handle);
    if (!exif.isEmpty())
        heif_context_add_exif_metadata(context.get(), handle, exif.constData(), int(exif.size()));
    heif_image_handle_release(handle);
    heif_encoder_release(hevc);
    heif_image_release(raw);
    QByteArray out;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* bytes) {
                           static_cast<QByteArray*>(bytes)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context.get(), &writer, &out);
    return out;
}

QByteArray heicWithIcc(const QImage& image, const QByteArray& icc)
{
    return heicWith(image, [&](heif_image* raw) {
        if (!icc.isEmpty())
            heif_image_set_raw_color_profile(raw, "prof", icc.constData(), size_t(icc.size()));
    });
}

QByteArray heicWithNclx(const QImage& image, heif_color_primaries primaries, const QByteArray& exif = {})
{
    std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> nclx(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    heif_nclx_color_profile_set_color_primaries(nclx.get(), uint16_t(primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), heif_transfer_characteristic_IEC_61966_2_1);
    heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), heif_matrix_coefficients_ITU_R_BT_601_6);
    nclx->full_range_flag = 1;
    return heicWith(
        image, [&](heif_image* raw) { heif_image_set_nclx_color_profile(raw, nclx.get()); }, nclx.get(), exif);
}

// The JPEG with its `number`th ICC chunk written twice, byte for byte, as
// some writers do.
QByteArray withChunkRepeated(const QByteArray& jpeg, int number)
{
    qsizetype at = -1;
    for (int i = 0; i < number; ++i)
        at = jpeg.indexOf("ICC_PROFILE", at + 1);
    const qsizetype start = at - 4; // the marker and the length come first
    const qsizetype length = 2 + ((uchar(jpeg[at - 2]) << 8) | uchar(jpeg[at - 1]));
    return QByteArray(jpeg).insert(start + length, jpeg.mid(start, length));
}

// The JPEG with fill bytes (0xFF, which may pad any marker) before its ICC
// chunks and its frame header.
QByteArray withFillBytes(const QByteArray& jpeg)
{
    QByteArray out = jpeg.left(2);
    qsizetype at = 2; // after SOI: segments up to the scan
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0xDA) {
        const uchar marker = uchar(jpeg[at + 1]);
        const qsizetype length = 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
        if (marker == 0xE2 || (marker >= 0xC0 && marker <= 0xC2))
            out += QByteArray(3, '\xFF');
        out += jpeg.mid(at, length);
        at += length;
    }
    return out + jpeg.mid(at);
}

// `image` in at most 256 colours, stored as a palette.
QImage paletted(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Indexed8);
}

// A form of file: `make` with a profile; an empty profile makes the same
// file untagged, whose decode is what the reference converts.
struct TaggedForm {
    const char* name;
    std::function<QByteArray(const QImage&, const QByteArray&)> make;
};

const TaggedForm taggedForms[] = {
    {"JPEG, one APP2 chunk",
     [](const QImage& i, const QByteArray& p) { return p.isEmpty() ? jpeg(i) : withJpegProfile(jpeg(i), p); }},
    {"JPEG, three APP2 chunks",
     [](const QImage& i, const QByteArray& p) { return p.isEmpty() ? jpeg(i) : withJpegProfile(jpeg(i), p, 3); }},
    {"JPEG, three APP2 chunks last to first",
     [](const QImage& i, const QByteArray& p) { return p.isEmpty() ? jpeg(i) : withJpegProfile(jpeg(i), p, 3, true); }},
    {"JPEG, an APP2 chunk repeated whole",
     [](const QImage& i, const QByteArray& p) {
         return p.isEmpty() ? jpeg(i) : withChunkRepeated(withJpegProfile(jpeg(i), p, 3), 2);
     }},
    {"JPEG, fill bytes before APP2 and SOF",
     [](const QImage& i, const QByteArray& p) { return p.isEmpty() ? jpeg(i) : withFillBytes(withJpegProfile(jpeg(i), p)); }},
    {"PNG iCCP",
     [](const QImage& i, const QByteArray& p) { return p.isEmpty() ? png(i) : withPngChunk(png(i), "iCCP", iccpData(p)); }},
    {"PNG palette iCCP",
     [](const QImage& i, const QByteArray& p) {
         return p.isEmpty() ? png(paletted(i)) : withPngChunk(png(paletted(i)), "iCCP", iccpData(p));
     }},
    {"WebP ICCP", [](const QImage& i, const QByteArray& p) { return webpWithProfile(i, p); }},
    {"TIFF ICC tag", [](const QImage& i, const QByteArray& p) { return tiffWithProfile(i, p); }},
    {"TIFF palette ICC tag", [](const QImage& i, const QByteArray& p) { return tiffWithProfile(paletted(i), p); }},
    {"TIFF ICC tag, 16-bit planes", [](const QImage& i, const QByteArray& p) { return rgbTiff(i, p, {.bits = 16, .planar = true}); }},
    {"BigTIFF ICC tag, 16 bits", [](const QImage& i, const QByteArray& p) { return rgbTiff(i, p, {.bits = 16, .bigTiff = true}); }},
    {"HEIF prof", [](const QImage& i, const QByteArray& p) { return heicWithIcc(i, p); }},
};

} // namespace

// Each format's own way of carrying a profile reaches the one conversion:
// the decoded photo is the reference conversion of the same pixels, within
// a level, and far from the unconverted numbers.
TEST(ColourManagement, TaggedPhotosComeOutAsTheirSrgbConversion)
{
    const QImage source = picture(side, side);
    const struct {
        const char* name;
        QByteArray icc;
    } profiles[] = {{"Display P3", displayP3()}, {"Adobe RGB", adobeRgb()}};
    for (const auto& profile : profiles) {
        for (const TaggedForm& form : taggedForms) {
            SCOPED_TRACE(std::string(profile.name) + " in " + form.name);
            const QByteArray file = form.make(source, profile.icc);
            ASSERT_FALSE(file.isEmpty()) << "fixture not made";
            const QImage untagged = decoded(form.make(source, {}));
            const QImage image = decoded(file);
            ASSERT_EQ(image.size(), source.size());
            EXPECT_LE(maxDifference(image, reference(untagged, profile.icc)), 1);
            EXPECT_GT(meanDifference(image, untagged), 3.0);
        }
    }
}

// HEIF stating its colours as nclx codes (Display P3 primaries, sRGB curve),
// as phones write them; sRGB codes cost nothing.
TEST(ColourManagement, HeifNclxPrimariesAreConverted)
{
    const QImage source = picture(side, side);
    const QImage untagged = decoded(heicWithIcc(source, {}));
    const QImage p3 = decoded(heicWithNclx(source, heif_color_primaries_SMPTE_EG_432_1));
    ASSERT_EQ(p3.size(), source.size());
    EXPECT_LE(maxDifference(p3, reference(untagged, displayP3())), 1);
    EXPECT_EQ(decoded(heicWithNclx(source, heif_color_primaries_ITU_R_BT_709_5)), untagged);
}

// PNG's older statements: cHRM and gAMA describe a space of their own; sRGB,
// or gAMA 1/2.2 with sRGB's primaries, is sRGB.
TEST(ColourManagement, PngChromaticitiesAndGamma)
{
    const QImage source = picture(side, side);
    const auto chrm = [](const ColourProfiles::Primaries& p) {
        QByteArray data;
        for (double v : {p.whiteX, p.whiteY, p.redX, p.redY, p.greenX, p.greenY, p.blueX, p.blueY})
            data += be32(quint32(std::lround(v * 100000)));
        return data;
    };
    const ColourProfiles::Primaries adobe{0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
    const QByteArray tagged = withPngChunk(withPngChunk(png(source), "gAMA", be32(45455)), "cHRM", chrm(adobe));
    EXPECT_LT(meanDifference(decoded(tagged), reference(source, adobeRgb())), 1.0);

    const QByteArray srgbChunks =
        withPngChunk(withPngChunk(png(source), "gAMA", be32(45455)), "cHRM", chrm(ColourProfiles::srgbPrimaries));
    EXPECT_EQ(decoded(srgbChunks), decoded(png(source)));
    EXPECT_EQ(decoded(withPngChunk(png(source), "sRGB", QByteArray(1, '\0'))), decoded(png(source)));

    // gAMA alone states a curve over sRGB's primaries: 1.0 is linear light.
    const QByteArray linear = QColorSpace(QColorSpace::Primaries::SRgb, 1.0f).iccProfile();
    EXPECT_LE(maxDifference(decoded(withPngChunk(png(source), "gAMA", be32(100000))), reference(source, linear)), 1);

    // A grey PNG's curve is a grey profile's: its cHRM has nothing to say.
    const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    const QImage untagged = decoded(png(grey));
    for (const double gamma : {1.0, 1.8}) {
        SCOPED_TRACE(gamma);
        const QByteArray tagged = withPngChunk(withPngChunk(png(grey), "gAMA", be32(quint32(std::lround(100000 / gamma)))),
                                               "cHRM", chrm(adobe));
        EXPECT_LE(maxDifference(decoded(tagged), greyReference(untagged, ColourFixtures::grey(gamma))), 1);
    }
    EXPECT_EQ(decoded(withPngChunk(png(grey), "gAMA", be32(45455))), untagged);
}

// An ICC profile outranks the sRGB chunk whichever comes first.
TEST(ColourManagement, PngIccpOutranksSrgbChunk)
{
    const QImage source = picture(side, side);
    const QImage expected = reference(source, displayP3());
    const QByteArray iccp = iccpData(displayP3()), srgb(1, '\0');
    // Each chunk goes right behind the header: the one added last comes first.
    EXPECT_LE(maxDifference(decoded(withPngChunk(withPngChunk(png(source), "iCCP", iccp), "sRGB", srgb)), expected), 1);
    EXPECT_LE(maxDifference(decoded(withPngChunk(withPngChunk(png(source), "sRGB", srgb), "iCCP", iccp)), expected), 1);
}

// Cameras set to Adobe RGB embed no profile and say so in EXIF: ColorSpace
// "uncalibrated" with the DCF index R03, or ColorSpace 2. Such photos
// convert as Adobe RGB (1998) in every format that carries EXIF; an ICC
// profile or a PNG's own colour chunk outranks EXIF, and R98 or ColorSpace
// 1 is sRGB.
TEST(ColourManagement, CameraAdobeRgbStatedInExif)
{
    const QImage source = picture(side, side);
    const QByteArray r03 = exif({0xFFFF, "R03"});
    const QByteArray srgbIcc = QColorSpace(QColorSpace::SRgb).iccProfile();
    const QByteArray plainJpeg = jpeg(source), plainPng = png(source);
    const QByteArray plainTiff = ImagingFixtures::encode(source, "tiff", 0);
    const struct {
        const char* name;
        QByteArray file;
        QByteArray untagged; // the same pixels stating nothing
        bool adobe;
    } cases[] = {
        {"JPEG, uncalibrated and R03", withJpegExif(plainJpeg, r03), plainJpeg, true},
        {"JPEG, ColorSpace 2, big-endian", withJpegExif(plainJpeg, exif({2, {}, true})), plainJpeg, true},
        {"JPEG, EXIF pointer typed IFD", withJpegExif(plainJpeg, exif({2, {}, false, 13})), plainJpeg, true},
        {"JPEG, uncalibrated and R98", withJpegExif(plainJpeg, exif({0xFFFF, "R98"})), plainJpeg, false},
        {"JPEG, ColorSpace 1", withJpegExif(plainJpeg, exif({1, {}})), plainJpeg, false},
        {"JPEG, uncalibrated alone", withJpegExif(plainJpeg, exif({0xFFFF, {}})), plainJpeg, false},
        {"JPEG, an sRGB profile outranks R03", withJpegExif(withJpegProfile(plainJpeg, srgbIcc), r03), plainJpeg, false},
        {"PNG eXIf", withPngChunk(plainPng, "eXIf", r03), plainPng, true},
        {"PNG, the sRGB chunk outranks eXIf", withPngChunk(withPngChunk(plainPng, "eXIf", r03), "sRGB", QByteArray(1, '\0')),
         plainPng, false},
        {"WebP EXIF", webpWithProfile(source, {}, r03), webpWithProfile(source, {}), true},
        {"TIFF EXIF directory", tiffWithExif(source, {0xFFFF, "R03"}), plainTiff, true},
        {"HEIF Exif item", heicWith(source, [](heif_image*) {}, nullptr, r03), heicWithIcc(source, {}), true},
        {"HEIF Exif item, nclx box leaving primaries and transfer unspecified",
         HeifFixtures::withNclxCodes(heicWithNclx(source, heif_color_primaries_ITU_R_BT_709_5, exif({2, {}})),
                                     {2, 2, 6}),
         HeifFixtures::withNclxCodes(heicWithNclx(source, heif_color_primaries_ITU_R_BT_709_5), {2, 2, 6}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage untagged = decoded(c.untagged);
        const QImage image = decoded(c.file);
        ASSERT_EQ(image.size(), source.size());
        if (c.adobe)
            EXPECT_LE(maxDifference(image, reference(untagged, adobeRgb())), 1);
        else
            EXPECT_EQ(image, untagged);
    }
}

// An untagged photo, and one tagged sRGB as most camera JPEGs are, go
// through untouched: the same pixels as the decoders give without any
// colour step.
TEST(ColourManagement, UntaggedAndSrgbPhotosAreUntouched)
{
    const QImage source = picture(side, side);
    const QByteArray plainJpeg = jpeg(source);
    QImage direct(source.size(), QImage::Format_RGB32);
    ASSERT_EQ(JpegReader::read(plainJpeg, direct.size(), QRectF(0, 0, 1, 1), direct), JpegReader::Outcome::decoded);
    EXPECT_EQ(decoded(plainJpeg), direct);
    EXPECT_EQ(decoded(withJpegProfile(plainJpeg, QColorSpace(QColorSpace::SRgb).iccProfile())), direct);
    EXPECT_EQ(decoded(png(source)), source);
}

// A damaged or unfitting profile is ignored: the photo shows as untagged,
// never refused, nothing crashes.
TEST(ColourManagement, BrokenProfilesShowAsUntagged)
{
    const QImage source = picture(side, side);
    const QByteArray plainJpeg = jpeg(source);
    const QImage untagged = decoded(plainJpeg);
    const QByteArray p3 = displayP3();
    QByteArray hugeDeclared = p3;
    qToBigEndian(quint32(0x7FFFFFFF), hugeDeclared.data()); // the header claims 2 GB
    // Chunk headers: "ICC_PROFILE\0", then the chunk's number and the count.
    const auto withChunkNumber = [&](int chunk, char number) {
        QByteArray file = withJpegProfile(plainJpeg, p3, 3);
        qsizetype at = -1;
        for (int i = 0; i < chunk; ++i)
            at = file.indexOf("ICC_PROFILE", at + 1);
        file[at + 12] = number;
        return file;
    };

    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"garbage", withJpegProfile(plainJpeg, QByteArray(600, 'x'))},
        {"truncated", withJpegProfile(plainJpeg, p3.left(p3.size() / 2))},
        {"size beyond the data", withJpegProfile(plainJpeg, hugeDeclared)},
        {"CMYK profile on RGB data", withJpegProfile(plainJpeg, cmyk())},
        {"grey profile on RGB data", withJpegProfile(plainJpeg, grey())},
        {"a chunk missing, another twice", withChunkNumber(2, 3)},
        {"chunk number 0", withChunkNumber(1, 0)},
        {"chunk number beyond the count", withChunkNumber(3, 4)},
        {"empty profile", withJpegProfile(plainJpeg, QByteArray())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded(c.file), untagged);
    }

    // PNG: a profile that does not inflate, and one inflating past any real size.
    const QByteArray plainPng = png(source);
    const QByteArray bomb = QByteArray("p\0\0", 3) + qCompress(QByteArray(64 << 20, '\0'), 9).mid(4);
    EXPECT_EQ(decoded(withPngChunk(plainPng, "iCCP", QByteArray("p\0\0garbage", 10))), source);
    EXPECT_EQ(decoded(withPngChunk(plainPng, "iCCP", bomb)), source);
    EXPECT_EQ(decoded(withPngChunk(plainPng, "cHRM", QByteArray(32, '\0'))), source);

    // WebP: an ICCP chunk that the VP8X flags (bit 5) do not declare.
    QByteArray undeclared = webpWithProfile(source, p3);
    undeclared[12 + 8] = char(uchar(undeclared[12 + 8]) & ~0x20); // after "RIFF", the size, "WEBP", VP8X's name and size
    EXPECT_EQ(decoded(undeclared), decoded(webpWithProfile(source, {})));
}

// CMYK with its own profile converts through it, stored inverted with
// Adobe's marker or the plain way round; without one it keeps the
// conversion Qt's reader has always made.
TEST(ColourManagement, CmykJpegConvertsThroughItsProfile)
{
    const QImage samples = cmykSamples(side);
    const QByteArray profile = cmyk();
    for (const bool adobeMarker : {true, false}) {
        SCOPED_TRACE(adobeMarker ? "inverted, Adobe marker" : "not inverted, no marker");
        const QByteArray file = cmykJpeg(samples, profile, adobeMarker);
        const QImage withProfile = decoded(file);
        const QImage qtsOwn = QImage::fromData(file).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(withProfile.size(), samples.size());
        EXPECT_LT(meanDifference(withProfile, cmykReference(samples, profile)), 2.0);
        EXPECT_GT(meanDifference(withProfile, qtsOwn), 8.0);

        const QByteArray plain = cmykJpeg(samples, {}, adobeMarker);
        EXPECT_EQ(decoded(plain), QImage::fromData(plain).convertToFormat(QImage::Format_RGB32));
    }
}

// A CMYK TIFF goes through its profile as a CMYK JPEG does, however an
// editor lays it out: 8 or 16 bits a sample (16 reaching Little CMS as 16),
// strips or tiles, contiguous or in planes, its transparency kept and other
// extra samples passed over; whole, a part of it, or reduced, which
// converts first and resamples the converted colours. Without a profile it
// keeps the conversion Qt's reader has always made of 8-bit samples, and
// 16-bit samples widened from those come out the same.
TEST(ColourManagement, CmykTiffConvertsThroughItsProfile)
{
    using Compression = TiffLayout::Compression;
    constexpr quint16 unspecified = 0, associated = 1, unassociated = 2;
    const struct {
        const char* name;
        TiffLayout layout;
    } cases[] = {
        {"8-bit, contiguous", {}},
        {"8-bit, planes", {.planar = true}},
        {"8-bit, tiles, deflate", {.tiled = true, .compression = Compression::deflate}},
        {"8-bit, contiguous, LZW with predictor", {.predictor = true}},
        {"16-bit, contiguous", {.bits = 16}},
        {"16-bit, contiguous, deflate with predictor",
         {.bits = 16, .compression = Compression::deflate, .predictor = true}},
        {"16-bit, planes, deflate", {.bits = 16, .planar = true, .compression = Compression::deflate}},
        {"16-bit, tiles", {.bits = 16, .tiled = true}},
        {"16-bit, tiles in planes, uncompressed",
         {.bits = 16, .planar = true, .tiled = true, .compression = Compression::none}},
        {"8-bit, contiguous, unassociated alpha", {.extraSamples = {unassociated}}},
        {"8-bit, planes, unassociated alpha", {.planar = true, .extraSamples = {unassociated}}},
        {"8-bit, contiguous, associated alpha", {.extraSamples = {associated}}},
        {"16-bit, planes, deflate, unassociated alpha",
         {.bits = 16, .planar = true, .compression = Compression::deflate, .extraSamples = {unassociated}}},
        {"8-bit, contiguous, an extra sample that is no alpha", {.extraSamples = {unspecified}}},
        {"16-bit, tiles, a spot colour then alpha",
         {.bits = 16, .tiled = true, .extraSamples = {unspecified, unassociated}}},
        {"8-bit, contiguous, BigTIFF", {.bigTiff = true}},
        {"16-bit, tiles in planes, BigTIFF", {.bits = 16, .planar = true, .tiled = true, .bigTiff = true}},
    };
    const QByteArray profile = cmyk();
    const QImage alpha = coverage(side);
    const QImage qtsOwn =
        QImage::fromData(cmykTiff(cmykSamples(side), {}, false)).convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(meanDifference(cmykReference(cmykSamples(side), profile), qtsOwn), 8.0); // the profile matters
    const auto check = [&](const TiffLayout& layout) {
        const QList<quint16>& extra = layout.extraSamples;
        const bool hasAlpha = extra.contains(associated) || extra.contains(unassociated);
        const auto withAlpha = [&](const QImage& opaque) { return hasAlpha ? withCoverage(opaque, alpha) : opaque; };
        // Inks multiplied by a coverage come back within a level.
        const int lost = extra.contains(associated) ? 1 : 0;
        const QImage samples = layout.bits == 16 ? cmykSamples16(side) : cmykSamples(side);
        const QImage expected = withAlpha(cmykReference(samples, profile));
        const TempFile tiff(cmykTiff(samples, profile, layout, alpha));

        const QImage whole = ImageDecoder::read(tiff.path, side);
        ASSERT_EQ(whole.size(), samples.size());
        EXPECT_EQ(whole.format(), expected.format());
        EXPECT_EQ(qAlpha(whole.pixel(0, 0)), hasAlpha ? 0 : 255); // the transparent corner
        EXPECT_EQ(whole.convertToFormat(QImage::Format_Alpha8), expected.convertToFormat(QImage::Format_Alpha8));
        EXPECT_LE(maxDifference(whole, expected), 1 + lost);
        EXPECT_LT(rootMeanSquare(whole, expected), 0.5);

        // The lower right quarter, from the middle of a strip or tile on; the whole reduced.
        const QRect quarter(side / 2, side / 2, side / 2, side / 2);
        const QImage part = ImageDecoder::readRegion(tiff.path, QRectF(0.5, 0.5, 0.5, 0.5), quarter.size());
        EXPECT_LE(maxDifference(part, expected.copy(quarter)), 1 + lost);
        const QImage reduced = ImageDecoder::read(tiff.path, side / 3);
        ASSERT_EQ(reduced.size(), QSize(side / 3, side / 3));
        EXPECT_LE(maxDifference(reduced, ImageResampler::resampled(expected, reduced.size())), 1 + lost);

        const QImage plainSamples = layout.bits == 16 ? widened(cmykSamples(side)) : cmykSamples(side);
        const TempFile plain(cmykTiff(plainSamples, {}, layout, alpha));
        const QImage untagged = ImageDecoder::read(plain.path, side);
        EXPECT_EQ(untagged.format(), expected.format());
        EXPECT_LE(maxDifference(untagged, withAlpha(qtsOwn)), lost);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check(c.layout);
    }
}

// CMYK photos whose halves differ in their black ink alone show the two
// colours the profile gives them, in every form that carries CMYK: the
// fourth ink counts as much as the other three.
TEST(ColourManagement, CmykHalvesDifferingInBlackOnly)
{
    QImage samples(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uchar* at = samples.scanLine(y) + x * 4;
            at[0] = uchar(40 + y), at[1] = uchar(90), at[2] = uchar(150 - y), at[3] = uchar(x < side / 2 ? 10 : 140);
        }
    const QByteArray profile = cmyk();
    const QImage expected = cmykReference(samples, profile);
    ASSERT_GT(qRed(expected.pixel(0, 0)) - qRed(expected.pixel(side - 1, 0)), 40); // black darkens the right
    const struct {
        const char* name;
        QByteArray file;
        QImage expected;
    } cases[] = {
        {"JPEG, inverted", cmykJpeg(samples, profile), expected},
        {"TIFF, 8 bits", cmykTiff(samples, profile, false), expected},
        {"TIFF, 16 bits", cmykTiff(widened(samples), profile, {.bits = 16}), cmykReference(widened(samples), profile)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = decoded(c.file);
        ASSERT_EQ(image.size(), samples.size());
        // A JPEG's inks come back within a few levels of those stored.
        EXPECT_LT(meanDifference(image, c.expected), QByteArrayView(c.name).startsWith("JPEG") ? 3.0 : 0.01);
        EXPECT_GT(qRed(image.pixel(2, side / 2)) - qRed(image.pixel(side - 3, side / 2)), 40);
    }
}

// A Lab TIFF (an editor's Lab mode, some scanners) converts through Little
// CMS's Lab profile (D50) with the intent every photo converts with, its a
// and b read as the signed numbers they are (or offset, in ICCLab).
TEST(ColourManagement, LabTiffConvertsThroughLittleCms)
{
    using Compression = TiffLayout::Compression;
    const struct {
        const char* name;
        TiffLayout layout;
        bool iccLab;
    } cases[] = {
        {"8-bit CIELab", {}, false},
        {"16-bit CIELab", {.bits = 16}, false},
        {"16-bit CIELab, tiles in planes, deflate",
         {.bits = 16, .planar = true, .tiled = true, .compression = Compression::deflate},
         false},
        {"8-bit ICCLab", {}, true},
    };
    const QImage image = picture(side, side);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = labReference(image, c.layout.bits);
        const QImage lab = decoded(labTiff(image, c.layout, c.iccLab));
        ASSERT_EQ(lab.size(), image.size());
        EXPECT_LE(maxDifference(lab, expected), 1);
        EXPECT_LT(rootMeanSquare(lab, expected), 0.5);
    }
}

// A damaged TIFF of those our own reader takes (CMYK, Lab, RGB, grey) is
// unreadable or decodes at its size, however its samples are laid out; it
// never crashes or reads past the file.
TEST(ColourManagement, DamagedCmykTiffIsUnreadable)
{
    using Compression = TiffLayout::Compression;
    const struct {
        const char* name;
        QByteArray file;
    } files[] = {
        {"8-bit CMYK, contiguous strips, with its profile", cmykTiff(cmykSamples(side), cmyk(), false)},
        {"16-bit CMYK, tiles in planes, alpha",
         cmykTiff(cmykSamples16(side), cmyk(),
                  {.bits = 16, .planar = true, .tiled = true, .compression = Compression::deflate,
                   .extraSamples = {2}},
                  coverage(side))},
        {"16-bit Lab, contiguous strips", labTiff(picture(side, side), {.bits = 16})},
        {"16-bit RGB, tiles in planes, associated alpha",
         rgbTiff(picture(side, side), {.bits = 16, .planar = true, .tiled = true, .extraSamples = {1}})},
        {"4-bit grey and alpha, uncompressed strips",
         greyTiff(picture(side, side), {}, {.bits = 4, .compression = Compression::none, .extraSamples = {2}})},
        {"12-bit RGB, tiles", rgbTiff(picture(side, side), {.bits = 12, .tiled = true})},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QByteArray& file = f.file;
        ASSERT_TRUE(file.startsWith("II*"));
        // libtiff writes the strips first and the directory (12 bytes an entry) last.
        const qsizetype directory = qFromLittleEndian<quint32>(file.constData() + 4);
        const qsizetype entries = qFromLittleEndian<quint16>(file.constData() + directory);
        QList<qsizetype> damagedBytes;
        for (qsizetype at = 8; at < directory; at += 61)
            damagedBytes.append(at);
        for (qsizetype at = directory; at < directory + 2 + 12 * entries; ++at)
            damagedBytes.append(at);
        for (const qsizetype at : damagedBytes) {
            QByteArray damaged = file;
            damaged[at] = char(~damaged[at]);
            const QImage image = decoded(damaged);
            EXPECT_TRUE(image.isNull() || image.size() == QSize(side, side)) << "byte " << at;
        }
        EXPECT_TRUE(decoded(file.left(directory / 2) + file.mid(directory / 2 + 200)).isNull())
            << "strip data cut short";
    }
}

// Grey samples go through a grey profile, whatever curve it holds: the
// decoded photo is Little CMS's conversion of the grey bytes, far from the
// unconverted ones.
TEST(ColourManagement, GreyPhotosConvertThroughTheirGreyProfile)
{
    const QImage grey = picture(side, side).convertToFormat(QImage::Format_Grayscale8);
    const struct {
        const char* name;
        QByteArray icc;
    } profiles[] = {
        {"gamma 1.8", ColourFixtures::grey(1.8)},
        {"linear", ColourFixtures::grey(1.0)},
        {"gamma 2.2", ColourFixtures::grey(2.2)},
        {"dot gain table", dotGainGrey()},
        {"black raised", raisedBlackGrey()},
    };
    const TaggedForm forms[] = {
        {"JPEG", [](const QImage& i, const QByteArray& p) { return p.isEmpty() ? jpeg(i) : withJpegProfile(jpeg(i), p); }},
        {"PNG", [](const QImage& i, const QByteArray& p) { return p.isEmpty() ? png(i) : withPngChunk(png(i), "iCCP", iccpData(p)); }},
        {"TIFF", [](const QImage& i, const QByteArray& p) { return greyTiff(i, p); }},
        {"TIFF, 16-bit tiles", [](const QImage& i, const QByteArray& p) { return greyTiff(i, p, {.bits = 16, .tiled = true}); }},
        {"HEIF", [](const QImage& i, const QByteArray& p) { return HeifFixtures::single({i, 1, 8, false, p}); }},
    };
    for (const auto& profile : profiles) {
        for (const TaggedForm& form : forms) {
            SCOPED_TRACE(std::string(profile.name) + " in " + form.name);
            const QImage untagged = decoded(form.make(grey, {}));
            const QImage image = decoded(form.make(grey, profile.icc));
            ASSERT_EQ(image.size(), grey.size());
            EXPECT_LE(maxDifference(image, greyReference(untagged, profile.icc)), 1);
            EXPECT_GT(maxDifference(image, untagged), 4);
        }
    }
}

// A profile describes the samples a file stores: one of another colour
// space is ignored, whatever a reader turned the samples into, and the
// photo shows as the same file without it.
TEST(ColourManagement, ProfilesOfAnotherColourSpaceAreIgnored)
{
    const QImage cmykData = cmykSamples(side);
    const QImage grey = picture(side, side).convertToFormat(QImage::Format_Grayscale8);
    const QImage colour = picture(side, side);
    const struct {
        const char* name;
        QByteArray tagged;
        QByteArray untagged;
    } cases[] = {
        {"RGB profile in a CMYK JPEG", cmykJpeg(cmykData, displayP3()), cmykJpeg(cmykData, {})},
        {"grey profile in a CMYK JPEG", cmykJpeg(cmykData, ColourFixtures::grey()), cmykJpeg(cmykData, {})},
        {"RGB profile in a CMYK TIFF", cmykTiff(cmykData, displayP3(), false), cmykTiff(cmykData, {}, false)},
        {"RGB profile in a grey JPEG", withJpegProfile(jpeg(grey), displayP3()), jpeg(grey)},
        {"CMYK profile in a grey JPEG", withJpegProfile(jpeg(grey), cmyk()), jpeg(grey)},
        {"RGB profile in a grey PNG", withPngChunk(png(grey), "iCCP", iccpData(adobeRgb())), png(grey)},
        {"RGB profile in a grey TIFF", greyTiff(grey, displayP3()), greyTiff(grey, {})},
        {"RGB profile in a grey HEIF", HeifFixtures::single({grey, 1, 8, false, adobeRgb()}),
         HeifFixtures::single({grey})},
        {"grey profile in an RGB PNG", withPngChunk(png(colour), "iCCP", iccpData(ColourFixtures::grey())), png(colour)},
        {"grey profile in an RGB TIFF", tiffWithProfile(colour, ColourFixtures::grey()), tiffWithProfile(colour, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage untagged = decoded(c.untagged);
        ASSERT_FALSE(untagged.isNull());
        EXPECT_EQ(decoded(c.tagged), untagged);
    }
}

// A profile only a dozen levels away from sRGB (its primaries, a plain
// power curve) is still converted: only sRGB itself is passed over.
TEST(ColourManagement, ProfilesNearSrgbAreConverted)
{
    const QImage source = picture(side, side);
    for (const double gamma : {1.8, 2.0}) {
        SCOPED_TRACE(gamma);
        const QByteArray icc = srgbPrimariesWithGamma(gamma);
        const QImage untagged = decoded(png(source));
        const QImage image = decoded(withPngChunk(png(source), "iCCP", iccpData(icc)));
        EXPECT_LE(maxDifference(image, reference(untagged, icc)), 1);
        EXPECT_GT(maxDifference(image, untagged), 5);
    }
}

// A translucent tagged photo converts its colour, not its colour times its
// coverage, and keeps its coverage: RGB with alpha and grey with alpha.
TEST(ColourManagement, TranslucentPhotosConvertTheirColour)
{
    // Colour bands of falling coverage over the test picture.
    QImage colour = picture(side, side).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const QRgb p = colour.pixel(x, y);
            colour.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), 255 - (x * 3 / side) * 80));
        }
    // Grey with alpha, as libpng writes it: grey in channel 0, alpha in 1.
    using PngFixtures::written;
    QImage greyAlpha(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int v = written(x, y, 0, 8);
            greyAlpha.setPixel(x, y, qRgba(v, v, v, written(x, y, 1, 8)));
        }
    const QByteArray rgbIcc = srgbPrimariesWithGamma(1.8);
    const QByteArray greyIcc = ColourFixtures::grey(1.8);
    const QByteArray greyAlphaPng = PngFixtures::file({"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false}, side);
    const struct {
        const char* name;
        QByteArray file;
        QImage source;
        QImage expected;
    } cases[] = {
        {"RGB and alpha", withPngChunk(png(colour), "iCCP", iccpData(rgbIcc)), colour, reference(colour, rgbIcc)},
        {"grey and alpha", withPngChunk(greyAlphaPng, "iCCP", iccpData(greyIcc)), greyAlpha,
         greyReference(greyAlpha, greyIcc)},
        // gAMA states the curve of a grey profile (1 / 1.8), alpha or not.
        {"grey and alpha, gAMA", withPngChunk(greyAlphaPng, "gAMA", be32(55556)), greyAlpha,
         greyReference(greyAlpha, greyIcc)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.file);
        const QImage image = ImageDecoder::read(file.path, 100000).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), c.source.size());
        int wrong = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QRgb p = image.pixel(x, y), want = c.expected.pixel(x, y);
                const int alpha = qAlpha(c.source.pixel(x, y));
                // Premultiplied storage keeps colour to about 128 / alpha
                // levels, which a steep curve in the shadows widens.
                const int tolerance = alpha >= 64 ? 4 + 256 / alpha : 255;
                const bool right = qAlpha(p) == alpha && std::abs(qRed(p) - qRed(want)) <= tolerance
                                   && std::abs(qGreen(p) - qGreen(want)) <= tolerance
                                   && std::abs(qBlue(p) - qBlue(want)) <= tolerance;
                wrong += right ? 0 : 1;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// 16-bit grey and RGB with a colour key: the key colour transparent, every
// other pixel its own colour scaled to 8 bits.
TEST(ColourManagement, SixteenBitPngWithColourKey)
{
    using namespace PngFixtures;
    for (int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY}) {
        const bool grey = type == PNG_COLOR_TYPE_GRAY;
        SCOPED_TRACE(grey ? "grey" : "RGB");
        const TempFile png(file({"keyed", type, 16, true, false}, side));
        const QImage image = ImageDecoder::read(png.path, 1000).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side));
        int wrong = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const auto value = [&](int c) { return written(x, y, grey ? 0 : c, 16); };
                const bool isKey = value(0) == keyed(0, 16) && (grey || (value(1) == keyed(1, 16) && value(2) == keyed(2, 16)));
                const QRgb p = image.pixel(x, y);
                const auto eight = [&](int c) { return (value(c) * 255 + 32767) / 65535; };
                const bool right = isKey ? qAlpha(p) == 0
                                         : qAlpha(p) == 255 && std::abs(qRed(p) - eight(0)) <= 1
                                               && std::abs(qGreen(p) - eight(1)) <= 1
                                               && std::abs(qBlue(p) - eight(2)) <= 1;
                wrong += right ? 0 : 1;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Exports say they are sRGB: JPEG with an ICC profile that is sRGB, PNG with
// an sRGB chunk; the pixels are what they were.
TEST(ColourManagement, ExportsAreTaggedSrgb)
{
    const QImage image = picture(side * 4, side * 3);
    ExportEncoder encoder;
    const QByteArray jpegBytes = encoder.jpegAt(image, 0.9).toByteArray();
    const TempFile jpegFile(jpegBytes);
    const auto file = RegularFile::open(jpegFile.path);
    const QByteArray icc = PhotoHeader::read(*file).profile();
    ASSERT_FALSE(icc.isEmpty());
    EXPECT_LT(icc.size(), 4096);
    // The profile is sRGB: converting through it gives every exported code
    // back exactly, and an export brought back in (a saved collage) is not
    // converted at all.
    QImage direct(image.size(), QImage::Format_RGB32);
    ASSERT_EQ(JpegReader::read(jpegBytes, direct.size(), QRectF(0, 0, 1, 1), direct), JpegReader::Outcome::decoded);
    EXPECT_EQ(maxDifference(reference(direct, icc), direct), 0);
    EXPECT_EQ(ImageDecoder::read(jpegFile.path, 10000), direct);

    const QByteArray pngBytes = encoder.png(image);
    EXPECT_EQ(pngBytes.mid(8 + 12 + 13 + 4, 4), "sRGB");
    EXPECT_EQ(maxDifference(QImage::fromData(pngBytes), image), 0);
}

// The canvas preview, the thumbnail and the export show one tagged photo in
// the same converted colour.
TEST(ColourManagement, CanvasThumbnailAndExportAgree)
{
    ScopedLibrary library;
    const QColor raw(230, 20, 20);
    library.write(QStringLiteral("p3.png"),
                  withPngChunk(png(RenderTest::solid({600, 400}, raw)), "iCCP", iccpData(displayP3())));
    const QImage expectedImage = reference(RenderTest::solid({1, 1}, raw), displayP3());
    const QColor expected = expectedImage.pixelColor(0, 0);
    ASSERT_GT(std::abs(expected.green() - raw.green()) + std::abs(expected.red() - raw.red()), 20);

    ImagePipeline pipeline;
    const QString path = library.filePath(QStringLiteral("p3.png"));
    const QImage thumbnail = pipeline.thumbnailNow(QStringLiteral("p3.png"), 240);
    const QImage preview = pipeline.thumbnailNow(QStringLiteral("p3.png"), 1400);
    EXPECT_TRUE(RenderTest::near(expected, thumbnail.pixel(thumbnail.rect().center())));
    EXPECT_TRUE(RenderTest::near(expected, preview.pixel(preview.rect().center())));

    PhotoItem item = pipeline.inspectNow(ImportedFile{path});
    for (TextLayer& layer : item.settings.layers)
        layer.visible = false;
    ExportOptions options;
    options.longEdge = 1200;
    options.format = ExportFormat::png;
    const QImage exported(pipeline.exportPhotoNow(item, options));
    ASSERT_FALSE(exported.isNull());
    EXPECT_TRUE(RenderTest::near(expected, exported.pixel(exported.rect().center())));
}
