/*
 * Reads and edits the first directory of a little-endian TIFF in place. `Entries` decides classic
 * or BigTIFF from the header, then finds an entry by tag and locates its values, either inside the
 * entry or at the offset it holds. Every edit first goes through `found`, which records a test
 * failure when the tag is absent. The free functions decode a file with libtiff through a
 * temporary file, decode one while counting its work, and load a committed test file.
 */
#include "imaging/TiffFixtures.h"

#include "imaging/ColourFixtures.h"
#include "imaging/decode/ImageDecoder.h"

#include <QFile>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>

namespace TiffFixtures {

// The version number at byte 2 is 43 for BigTIFF and 42 for classic TIFF, and it sets every field
// width below.
Entries::Entries(QByteArray& tiff) : tiff_(tiff), big_(number(2, 2) == 43) {}

// Little-endian: byte `b` is shifted left by 8 × `b`, so the bytes 2A 00 read as 42.
quint64 Entries::number(qsizetype at, int bytes) const
{
    quint64 v = 0;
    for (int b = 0; b < bytes; ++b)
        v |= quint64(uchar(tiff_[at + b])) << (8 * b);
    return v;
}

void Entries::setNumber(qsizetype at, int bytes, quint64 value)
{
    for (int b = 0; b < bytes; ++b)
        tiff_[at + b] = char(value >> (8 * b));
}

qsizetype Entries::directory() const
{
    // The header holds the first directory's offset in 4 bytes at offset 4 (classic) or in 8 bytes
    // at offset 8 (BigTIFF).
    return qsizetype(big_ ? number(8, 8) : number(4, 4));
}

quint64 Entries::entries() const
{
    return big_ ? number(directory(), 8) : number(directory(), 2);
}

qsizetype Entries::entryAt(quint64 i) const
{
    // Entries follow the directory's count field, which is 2 bytes (classic) or 8 bytes (BigTIFF),
    // and each entry is `entryBytes` long.
    return directory() + (big_ ? 8 : 2) + qsizetype(i) * entryBytes();
}

std::optional<Entries::Entry> Entries::find(quint16 tag) const
{
    for (quint64 i = 0; i < entries(); ++i) {
        const qsizetype at = entryAt(i);
        if (number(at, 2) != tag)
            continue;
        const quint64 type = number(at + 2, 2);
        // Any type other than 3 or 4 is sized as 8 bytes.
        const int valueBytes = type == 3 ? 2 : type == 4 ? 4 : 8; // SHORT, LONG, LONG8
        const quint64 count = number(at + 4, big_ ? 8 : 4);
        // Values sit inside the entry when they fit its value field. For example, in a classic
        // file 2 SHORTs take 4 bytes and fit, while 3 LONGs take 12 bytes, so the field holds an
        // offset instead.
        const bool inside = count * quint64(valueBytes) <= quint64(big_ ? 8 : 4);
        const qsizetype values = inside ? at + (big_ ? 12 : 8) : qsizetype(number(at + (big_ ? 12 : 8), big_ ? 8 : 4));
        return Entry{at, count, valueBytes, values};
    }
    return std::nullopt;
}

Entries::Entry Entries::found(quint16 tag) const
{
    const auto e = find(tag);
    if (!e) {
        ADD_FAILURE() << "no entry " << tag;
        // A zeroed entry is returned so that the caller can carry on after the failure is
        // recorded.
        return {0, 0, 0, 0};
    }
    return *e;
}

void Entries::setValue(quint16 tag, quint64 k, quint64 value)
{
    const Entry e = found(tag);
    setNumber(e.values + qsizetype(k) * e.valueBytes, e.valueBytes, value);
}

quint64 Entries::value(quint16 tag, quint64 k) const
{
    const Entry e = found(tag);
    return number(e.values + qsizetype(k) * e.valueBytes, e.valueBytes);
}

quint64 Entries::count(quint16 tag) const
{
    return found(tag).count;
}

void Entries::setCount(quint16 tag, quint64 count)
{
    setNumber(found(tag).at + 4, big_ ? 8 : 4, count);
}

bool Entries::has(quint16 tag) const
{
    return find(tag).has_value();
}

void Entries::rename(quint16 tag, quint16 to)
{
    // The tag is changed first; then every entry is copied out, stable-sorted by the tag in its
    // first two bytes, and written back in that order.
    setNumber(found(tag).at, 2, to);
    std::vector<QByteArray> all;
    for (quint64 i = 0; i < entries(); ++i)
        all.push_back(tiff_.mid(entryAt(i), entryBytes()));
    std::stable_sort(all.begin(), all.end(), [&](const QByteArray& a, const QByteArray& b) {
        return quint16(uchar(a[0]) | uchar(a[1]) << 8) < quint16(uchar(b[0]) | uchar(b[1]) << 8);
    });
    for (quint64 i = 0; i < all.size(); ++i)
        tiff_.replace(entryAt(i), entryBytes(), all[i]);
}

void Entries::remove(quint16 tag)
{
    const qsizetype at = found(tag).at;
    const quint64 n = entries();
    // `end` covers the entries and the next directory's offset that follows them.
    const qsizetype end = entryAt(n) + (big_ ? 8 : 4); // the entries and the next directory's offset
    const QByteArray rest = tiff_.mid(at + entryBytes(), end - at - entryBytes());
    // Moves the later entries and the next-directory offset one entry earlier, leaving the old
    // final bytes in place.
    tiff_.replace(at, rest.size(), rest);
    setNumber(directory(), big_ ? 8 : 2, n - 1);
}

QImage libtiffDecoded(const QByteArray& tiff)
{
    const ColourFixtures::TempFile file(tiff, QStringLiteral("reference.tif"));
    // libtiff opens files by path, which is why the bytes go through a temporary file.
    TIFF* in = TIFFOpen(QFile::encodeName(file.path).constData(), "r");
    if (!in)
        return {};
    quint32 width = 0, height = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    QImage out(int(width), int(height), QImage::Format_ARGB32);
    std::vector<quint32> raster(size_t(width) * height);
    // The raster is read only if the `QImage` was allocated.
    const bool read = !out.isNull()
                      && TIFFReadRGBAImageOriented(in, width, height, raster.data(), ORIENTATION_TOPLEFT, 1);
    // The file is closed before `read` is checked, so the handle is released on both paths.
    TIFFClose(in);
    if (!read)
        return {};
    for (quint32 y = 0; y < height; ++y)
        for (quint32 x = 0; x < width; ++x) {
            const quint32 p = raster[size_t(y) * width + x];
            // Each raster pixel is unpacked with libtiff's channel macros and packed again as a
            // `QRgb`.
            out.setPixel(int(x), int(y), qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p))));
        }
    return out;
}

Counted decodedCounting(const QByteArray& bytes)
{
    {
        DecodeWork none(1); // so that a decode that never begins leaves nothing spent
        const DecodeWork::Scope scope(&none);
    }
    QImage image = ColourFixtures::decoded(bytes);
    return {image, DecodeWork::lastOnThisThread()};
}

QByteArray written(const QString& name)
{
    // If the file cannot be opened, the failure is recorded and `readAll` gives empty bytes.
    QFile file(QStringLiteral(TAVELO_SOURCE_DIR "/../tests/data/tiff/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no test file " << name.toStdString();
    return file.readAll();
}

} // namespace TiffFixtures
