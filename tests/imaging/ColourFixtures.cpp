#include "imaging/ColourFixtures.h"

#include "fixtures/JpegWriter.h"
#include "fixtures/PngWriter.h"
#include "fixtures/TiffWriter.h"
#include "fixtures/WebpWriter.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/ImageDecoder.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <functional>

namespace ColourFixtures {

namespace {

// The stored form of a value of storedLab: L unsigned, a and b signed
// (CIELab) or offset by 128 (ICCLab, 8 bits only).
quint16 labSample(double value, bool lightness, int bits, bool iccLab)
{
    if (lightness)
        return quint16(std::lround(value * (bits == 8 ? 255 : 65535) / 100));
    if (bits == 8)
        return iccLab ? quint16(std::lround(value) + 128) : quint16(quint8(qint8(std::lround(value))));
    return quint16(qint16(std::lround(value * 256)));
}


// The EXIF directory, then its interoperability directory, at `at`.
QByteArray exifDirectories(const TiffWriter& tiff, quint32 at, const ExifColour& colour)
{
    QList<QByteArray> fields;
    if (colour.colorSpace)
        fields << tiff.entry(0xA001, 3, 1, tiff.u16(colour.colorSpace));
    const bool interop = !colour.index.isEmpty();
    const quint32 interopAt = at + quint32(TiffWriter::size(fields.size() + (interop ? 1 : 0)));
    if (interop)
        fields << tiff.entry(0xA005, colour.pointerType, 1, tiff.u32(interopAt));
    QByteArray out = tiff.directory(fields);
    if (interop)
        out += tiff.directory({tiff.entry(0x0001, 2, 4, colour.index + '\0')});
    return out;
}

} // namespace

QImage picture(int width, int height)
{
    static const QRgb patches[] = {qRgb(230, 20, 20),  qRgb(20, 210, 40),  qRgb(30, 40, 220),  qRgb(240, 200, 20),
                                   qRgb(20, 200, 210), qRgb(210, 30, 190), qRgb(205, 150, 120), qRgb(120, 80, 40)};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (y < height / 2) {
                row[x] = patches[(x * 8 / width) % 8];
            } else {
                const int v = x * 255 / std::max(1, width - 1);
                row[x] = y < height * 3 / 4 ? qRgb(v, v, v) : qRgb(v, 255 - v, (v * 3) % 256);
            }
        }
    }
    return image;
}

QImage cmykSamples(int side)
{
    QImage samples(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uchar* at = samples.scanLine(y) + x * 4;
            at[0] = uchar(x * 255 / side), at[1] = uchar(y * 255 / side), at[2] = uchar((x + y) * 127 / side);
            at[3] = uchar(x < side / 2 ? 0 : 60);
        }
    return samples;
}

QImage cmykSamples16(int side)
{
    QImage samples(side, side, QImage::Format_RGBA64);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            auto* at = reinterpret_cast<quint16*>(samples.scanLine(y)) + x * 4;
            // Smooth ramps whose steps fall between the levels of 8-bit samples.
            at[0] = quint16(x * 65535 / side), at[1] = quint16(y * 65535 / side);
            at[2] = quint16((x + y) * 32767 / side), at[3] = quint16(x < side / 2 ? 0 : 15420 + y * 37);
        }
    return samples;
}

QImage widened(const QImage& samples)
{
    QImage wide(samples.size(), QImage::Format_RGBA64);
    for (int y = 0; y < samples.height(); ++y)
        for (int x = 0; x < samples.width() * 4; ++x)
            reinterpret_cast<quint16*>(wide.scanLine(y))[x] = quint16(samples.constScanLine(y)[x] * 257);
    return wide;
}

QImage coverage(int side)
{
    QImage alpha(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            alpha.scanLine(y)[x] = uchar(x < side / 4 && y < side / 4 ? 0 : y < side / 2 ? 96 : 255);
    return alpha;
}

QImage withCoverage(const QImage& image, const QImage& coverage)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.setPixel(x, y, qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p), coverage.constScanLine(y)[x])));
        }
    return out;
}

namespace {

// Calls `channel(difference)` for the R, G and B difference of every pixel;
// false when the sizes differ.
bool eachDifference(const QImage& a, const QImage& b, const std::function<void(int)>& channel)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            channel(std::abs(qRed(p) - qRed(q)));
            channel(std::abs(qGreen(p) - qGreen(q)));
            channel(std::abs(qBlue(p) - qBlue(q)));
        }
    return true;
}

} // namespace

double meanDifference(const QImage& a, const QImage& b)
{
    double total = 0;
    if (!eachDifference(a, b, [&](int d) { total += d; }))
        return 255;
    return total / (3.0 * a.width() * a.height());
}

int maxDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    return eachDifference(a, b, [&](int d) { most = std::max(most, d); }) ? most : 255;
}

double rootMeanSquare(const QImage& a, const QImage& b)
{
    double squares = 0;
    if (!eachDifference(a, b, [&](int d) { squares += double(d) * d; }))
        return 255;
    return std::sqrt(squares / (3.0 * a.width() * a.height()));
}

QByteArray jpeg(const QImage& image, int quality)
{
    return ImagingFixtures::encode(image, "jpeg", quality);
}

QByteArray withJpegProfile(QByteArray jpeg, const QByteArray& icc, int chunks, bool reversed)
{
    return JpegWriter::withProfile(std::move(jpeg), icc, chunks, reversed);
}

QByteArray withJpegExif(QByteArray jpeg, const QByteArray& exif)
{
    return JpegWriter::withExif(std::move(jpeg), exif);
}

QByteArray exif(const ExifColour& colour)
{
    const TiffWriter tiff(colour.bigEndian);
    const quint32 exifAt = quint32(8 + TiffWriter::size(1));
    return tiff.header() + tiff.directory({tiff.entry(0x8769, colour.pointerType, 1, tiff.u32(exifAt))})
           + exifDirectories(tiff, exifAt, colour);
}

QByteArray exifOrientation(quint16 value, bool bigEndian)
{
    const TiffWriter tiff(bigEndian);
    return tiff.header() + tiff.directory({tiff.entry(0x0112, 3, 1, tiff.u16(value))});
}

QByteArray tiffWithExif(const QImage& image, const ExifColour& colour)
{
    // Qt's file, with a copy of its first directory appended that also
    // points to an EXIF directory; the header then points to the copy.
    QByteArray file = ImagingFixtures::encode(image, "tiff", 0);
    const bool big = file.startsWith("MM");
    const TiffWriter tiff(big);
    const auto u16 = [&](qsizetype at) { return big ? qFromBigEndian<quint16>(file.constData() + at) : qFromLittleEndian<quint16>(file.constData() + at); };
    const auto u32 = [&](qsizetype at) { return big ? qFromBigEndian<quint32>(file.constData() + at) : qFromLittleEndian<quint32>(file.constData() + at); };
    const qsizetype first = u32(4);
    QList<QByteArray> entries;
    for (int i = 0; i < u16(first); ++i)
        entries << file.mid(first + 2 + 12 * i, 12);
    if (file.size() & 1)
        file += '\0';
    const quint32 copyAt = quint32(file.size());
    const quint32 exifAt = copyAt + quint32(TiffWriter::size(entries.size() + 1));
    const QByteArray pointer = tiff.entry(0x8769, colour.pointerType, 1, tiff.u32(exifAt));
    qsizetype before = 0; // entries stay sorted by tag
    while (before < entries.size() && u16(first + 2 + 12 * before) < 0x8769)
        ++before;
    entries.insert(before, pointer);
    file += tiff.directory(entries) + exifDirectories(tiff, exifAt, colour);
    file.replace(4, 4, tiff.u32(copyAt));
    return file;
}

QByteArray png(const QImage& image)
{
    return ImagingFixtures::encode(image, "png", 0);
}

QByteArray withPngChunk(QByteArray png, const char* type, const QByteArray& data)
{
    return PngWriter::withChunk(std::move(png), type, data);
}

QByteArray withPngChunkAtEnd(QByteArray png, const char* type, const QByteArray& data)
{
    return PngWriter::withChunkAtEnd(std::move(png), type, data);
}

QByteArray webpWithProfile(const QImage& image, const QByteArray& icc, const QByteArray& exif)
{
    return WebpWriter::extended(ImagingFixtures::encode(image, "webp", 100), image.size(), icc, exif);
}

QByteArray tiffWithProfile(const QImage& image, const QByteArray& icc)
{
    QImage tagged = image;
    tagged.setColorSpace(QColorSpace::fromIccProfile(icc));
    return ImagingFixtures::encode(tagged, "tiff", 0);
}

QByteArray cmykJpeg(const QImage& samples, const QByteArray& icc, bool adobeMarker)
{
    return JpegWriter::cmyk(samples, icc, adobeMarker);
}

DirectoryFirst directoryFirst(const QByteArray& tiff, qsizetype gap)
{
    const auto u16 = [](const QByteArray& bytes, qsizetype at) {
        return qFromLittleEndian<quint16>(bytes.constData() + at);
    };
    const auto u32 = [](const QByteArray& bytes, qsizetype at) {
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    };
    const qsizetype directory = u32(tiff, 4);
    const auto entry = [&](int i) { return directory + 2 + 12 * qsizetype(i); };
    const int entries = u16(tiff, directory);
    // Where the values of an entry lie in `bytes`: in the entry itself when
    // they take four bytes or fewer.
    const auto valuesOf = [&](const QByteArray& bytes, qsizetype at) -> qsizetype {
        static constexpr qsizetype itemSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
        const quint16 type = u16(bytes, at + 2);
        const bool inside = type >= std::size(itemSizes) || itemSizes[type] * u32(bytes, at + 4) <= 4;
        return inside ? at + 8 : qsizetype(u32(bytes, at + 8));
    };
    const auto isBlockOffsets = [&](int i) {
        const quint16 tag = u16(tiff, entry(i));
        return tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS;
    };
    // The image data ends with its last block: libtiff pads what follows.
    QList<quint32> offsets, counts;
    for (int i = 0; i < entries; ++i) {
        const quint16 tag = u16(tiff, entry(i));
        const bool shorts = u16(tiff, entry(i) + 2) == 3; // SHORT, else LONG
        QList<quint32>& list = isBlockOffsets(i) ? offsets : counts;
        if (isBlockOffsets(i) || tag == TIFFTAG_STRIPBYTECOUNTS || tag == TIFFTAG_TILEBYTECOUNTS)
            for (quint32 k = 0; k < u32(tiff, entry(i) + 4); ++k) {
                const qsizetype at = valuesOf(tiff, entry(i));
                list.append(shorts ? u16(tiff, at + 2 * k) : u32(tiff, at + 4 * k));
            }
    }
    qsizetype dataEnd = 8;
    for (qsizetype k = 0; k < offsets.size() && k < counts.size(); ++k)
        dataEnd = std::max<qsizetype>(dataEnd, offsets[k] + counts[k]);

    const qsizetype values = tiff.size() - directory; // the directory and what it points to
    const auto moved = [&](quint32 offset) {
        return offset >= directory ? quint32(offset - directory + 8) : quint32(offset + values + gap);
    };
    QByteArray out =
        tiff.left(4) + ByteOrder::le32(8) + tiff.mid(directory) + QByteArray(gap, '\0') + tiff.mid(8, dataEnd - 8);
    const auto rewrite = [&](qsizetype at) { out.replace(at, 4, ByteOrder::le32(moved(u32(out, at)))); };
    for (int i = 0; i < entries; ++i) {
        const qsizetype at = entry(i) - directory + 8;
        if (valuesOf(out, at) != at + 8)
            rewrite(at + 8);
        for (quint32 k = 0; isBlockOffsets(i) && k < u32(out, at + 4); ++k)
            rewrite(valuesOf(out, at) + 4 * k);
    }
    return {out, out.size() - (dataEnd - 8)};
}

QByteArray labTiff(const QImage& image, const TiffLayout& layout, bool iccLab)
{
    const std::vector<cmsCIELab> lab = ColourReference::storedLab(image, layout.bits);
    return LibtiffWriter::file(image.size(), 3, iccLab ? PHOTOMETRIC_ICCLAB : PHOTOMETRIC_CIELAB, {}, layout,
                       [&](int x, int y, int c) {
                           const cmsCIELab& v = lab[size_t(y) * size_t(image.width()) + size_t(x)];
                           return labSample(c == 0 ? v.L : c == 1 ? v.a : v.b, c == 0, layout.bits, iccLab);
                       });
}

TempFile::TempFile(const QByteArray& bytes, const QString& name) : path(dir.filePath(name))
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QImage decoded(const QByteArray& bytes)
{
    const TempFile file(bytes);
    return ImageDecoder::read(file.path, 100000).convertToFormat(QImage::Format_RGB32);
}

} // namespace ColourFixtures
