// tavelo-bench commands for what colour profiles cost: photos decoded one
// after another, then the heap still in use once their images are gone
// (what the kept transforms hold) and the peak; photos carrying a hostile
// profile in every container; the cost of the digest the kept transforms
// are known by.
#include "BenchArgs.h"
#include "BenchCommand.h"

#include "fixtures/HeifFixtures.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/JpegWriter.h"
#include "fixtures/LibtiffWriter.h"
#include "fixtures/PngWriter.h"
#include "fixtures/ProfileFixtures.h"
#include "fixtures/WebpWriter.h"
#include "imaging/decode/ImageDecoder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using BenchArgs::option;

// Heap bytes held through the allocator, in MB: small-block bytes in use plus bytes in separately
// mapped blocks, from glibc's mallinfo2.
double heapMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1 << 20);
}

int decodeProfiles(const QStringList& args)
{
    // Options are skipped with their values; the remaining arguments are photos.
    const QStringList photos = BenchArgs::positional(args, {});
    if (photos.isEmpty()) {
        std::fprintf(stderr, "decode-profiles: at least one PHOTO required\n");
        return 2;
    }
    // Taken before any decode, so the difference afterwards shows what stays allocated once every
    // image has gone out of scope.
    const double heapBefore = heapMB();
    QElapsedTimer timer;
    timer.start();
    for (const QString& photo : photos) {
        QElapsedTimer one;
        one.start();
        // Each decoded image is released at the end of its iteration, so only what the decoder
        // keeps outlives it.
        const QImage image = ImageDecoder::read(photo, 1400);
        std::printf("%s: %dx%d in %.1f ms\n", qPrintable(photo), image.width(), image.height(),
                    one.nsecsElapsed() / 1e6);
    }
    std::printf("%lld photos in %.0f ms; heap in use after: %.1f MB more than before; peak RSS %.0f MB\n",
                qlonglong(photos.size()), timer.nsecsElapsed() / 1e6, heapMB() - heapBefore,
                BenchArgs::statusMB("VmHWM:"));
    return 0;
}

// ---- Hostile profiles: photos in every container carrying a profile
// whose tag table names one multiProcess tag many times over (see
// ProfileFixtures::sharedGridProfile).

QByteArray encoded(const QImage& image, const char* format)
{
    // Quality 100 for every container.
    return ImageFiles::encoded(image, format, 100);
}

// TIFF in one uncompressed strip.
QByteArray tiffWith(const QImage& image, const QByteArray& icc)
{
    LibtiffWriter::TiffLayout layout;
    layout.compression = LibtiffWriter::TiffLayout::Compression::none;
    layout.stripRows = image.height();
    return LibtiffWriter::rgbTiff(image, icc, layout);
}

QByteArray heifWith(const QImage& image, const QByteArray& icc)
{
    HeifFixtures::Encoder encoder(heif_compression_HEVC, HeifFixtures::libheifQuality);
    // Empty bytes when the encoder refuses the image, which save then reports as a failure.
    return encoder.add({image, 1, 8, false, icc}) ? encoder.bytes() : QByteArray();
}

bool save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Empty bytes count as a failure, as does a short write.
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// `pattern` repeated `times` times.
QList<int> repeated(const QList<int>& pattern, int times)
{
    QList<int> list;
    for (int i = 0; i < times; ++i)
        list += pattern;
    return list;
}

// The profile shapes that made the colour library walk a stage for every
// colour, or read a table once for every reference to it, each added to
// Adobe RGB (1998); empty for a name not among them.
QByteArray shapedProfile(const QString& shape)
{
    using namespace ProfileFixtures;
    const QByteArray matrix = adobeRgb();
    // Each float shape is Adobe RGB with a D2B0 tag built by multiProcess over the given elements
    // and order.
    const auto floatTag = [&](const QList<QByteArray>& elements, const QList<int>& order) {
        return withTag(matrix, {"D2B0"}, multiProcess(3, 3, elements, order));
    };
    const QList<QByteArray> widePair{gridElement(3, 15, 2), gridElement(15, 3, 2)};
    const QList<QByteArray> sharedIntents{"A2B0", "A2B1", "A2B2"};
    // Names are compared in turn; a profile is built only when its name matches, and the first
    // match returns at once.
    const std::pair<const char*, std::function<QByteArray()>> shapes[] = {
        {"wide-pair", [&] { return floatTag(widePair, {0, 1}); }},
        {"wide-pairs", [&] { return floatTag(widePair, repeated({0, 1}, 8)); }},
        {"shared-segments", [&] { return floatTag({curveSetElement(3, 256)}, repeated({0}, 256)); }},
        {"segments", [&] { return floatTag({curveSetElement(3, 65535)}, {0}); }},
        {"shared-float-grid", [&] { return floatTag({gridElement(3, 3, 96)}, repeated({0}, 64)); }},
        {"shared-float-grid-256", [&] { return floatTag({gridElement(3, 3, 96)}, repeated({0}, 256)); }},
        {"wide-lut", [&] { return withTag(matrix, {"A2B0"}, lut16(15, 3, 2)); }},
        {"shared-lut", [&] { return withTag(matrix, sharedIntents, lut16(3, 3, 64)); }},
        {"largest-lut", [&] { return withTag(matrix, sharedIntents, lut16(3, 3, 140)); }},
        {"table-in-tag-table", [&] { return tableInsideTagTable(); }},
    };
    for (const auto& [name, make] : shapes) {
        if (shape == QLatin1String(name))
            return make();
    }
    return {};
}

int makeHostileProfiles(const QStringList& args)
{
    const QString out = option(args, QStringLiteral("--out"));
    // Defaults: 200 tags, 1000 elements, 65535 inputs.
    const int tags = option(args, QStringLiteral("--tags"), QStringLiteral("200")).toInt();
    const int elements = option(args, QStringLiteral("--elements"), QStringLiteral("1000")).toInt();
    const int inputs = option(args, QStringLiteral("--inputs"), QStringLiteral("65535")).toInt();
    const QString shape = option(args, QStringLiteral("--shape"));
    // Any non-positive count, or more than 65535 inputs, gives the same usage message and exit
    // code 2.
    if (out.isEmpty() || !QDir().mkpath(out) || tags <= 0 || elements <= 0 || inputs <= 0 || inputs > 65535) {
        std::fprintf(stderr, "make-hostile-profiles: --out DIR required\n");
        return 2;
    }
    const QByteArray icc =
        shape.isEmpty() ? ProfileFixtures::sharedGridProfile(tags, elements, inputs) : shapedProfile(shape);
    // An unknown shape gives empty bytes and so exit code 2.
    if (icc.isEmpty()) {
        std::fprintf(stderr, "make-hostile-profiles: no shape %s\n", qPrintable(shape));
        return 2;
    }
    // A single grey pixel: the containers differ only in how each carries icc.
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    const QDir dir(out);
    // Each container is written by its own fixture writer around the same encoded pixel and icc;
    // the .icc file is the bare profile.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"hostile.icc", icc},
                 {"hostile.jpg", JpegWriter::withProfile(encoded(image, "jpeg"), icc)},
                 {"hostile.png", PngWriter::withChunk(encoded(image, "png"), "iCCP", PngWriter::iccpData(icc))},
                 {"hostile.webp", WebpWriter::extended(encoded(image, "webp"), image.size(), icc)},
                 {"hostile.tif", tiffWith(image, icc)},
                 {"hostile.heic", heifWith(image, icc)}};
    // Stops at the first file that cannot be written or came out empty, e.g. a HEIF the encoder
    // refused.
    for (const auto& file : files) {
        if (!save(dir.filePath(QLatin1String(file.name)), file.bytes)) {
            std::fprintf(stderr, "make-hostile-profiles: cannot write %s\n", file.name);
            return 1;
        }
    }
    // Lists every hostile.* file in the folder by name with its size, including any left there by
    // an earlier run.
    for (const QString& name : dir.entryList({QStringLiteral("hostile.*")}, QDir::Files, QDir::Name))
        std::printf("%s: %lld bytes\n", qPrintable(dir.filePath(name)), qlonglong(QFileInfo(dir, name).size()));
    return 0;
}

// ---- The digest of a profile, in each of Qt's hashes that is fast enough
// to be a candidate, over a typical profile's size and a huge one's.
int profileDigest(const QStringList& args)
{
    const int repeat = option(args, QStringLiteral("--repeat"), QStringLiteral("2000")).toInt();
    const struct {
        const char* name;
        QCryptographicHash::Algorithm algorithm;
    } hashes[] = {{"MD5", QCryptographicHash::Md5},
                  {"SHA-1", QCryptographicHash::Sha1},
                  {"SHA-256", QCryptographicHash::Sha256},
                  {"BLAKE2s-128", QCryptographicHash::Blake2s_128},
                  {"BLAKE2s-256", QCryptographicHash::Blake2s_256},
                  {"BLAKE2b-256", QCryptographicHash::Blake2b_256}};
    // Sizes of 512 bytes, 4 KB and 16 MB (16 << 20).
    for (const qsizetype size : {qsizetype(512), qsizetype(4096), qsizetype(16) << 20}) {
        QByteArray icc(size, Qt::Uninitialized);
        // A repeatable byte pattern: byte i is the low byte of (131 i) xor (i >> 9), so byte 1 is
        // 131 and byte 512 is 0 xor 1 = 1.
        for (qsizetype i = 0; i < size; ++i)
            icc[i] = char((i * 131) ^ (i >> 9));
        // Fewer runs over the huge profile: the same bytes hashed in all.
        const int runs = std::max(3, int(repeat * 4096 / std::max<qsizetype>(size, 4096)));
        for (const auto& hash : hashes) {
            QList<double> times;
            // Each run times one whole hash call; the median over runs is reported.
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer timer;
                timer.start();
                const QByteArray digest = QCryptographicHash::hash(icc, hash.algorithm);
                times << double(timer.nsecsElapsed());
                if (digest.isEmpty())
                    return 1;
            }
            const double median = BenchArgs::median(times);
            // Times are in nanoseconds, so size / median * 1e3 is bytes per microsecond, i.e.
            // MB/s: 4096 bytes in 4096 ns print 1000 MB/s.
            std::printf("%9lld bytes  %-12s %10.1f us  %7.0f MB/s\n", qlonglong(size), hash.name, median / 1e3,
                        double(size) / median * 1e3);
        }
    }
    return 0;
}

// The trailing true marks each of these three commands as headless, so they run under a core
// application.
const BenchCommandRegistration registration{
    {"decode-profiles", "decode-profiles PHOTO...   decode photos; heap kept after and peak memory", decodeProfiles,
     true}};
const BenchCommandRegistration hostileRegistration{
    {"make-hostile-profiles",
     "make-hostile-profiles --out DIR [--tags N] [--elements N] [--inputs N | --shape wide-pair|wide-pairs|"
     "shared-segments|segments|shared-float-grid|shared-float-grid-256|wide-lut|shared-lut|largest-lut|"
     "table-in-tag-table]   one hostile profile in every container",
     makeHostileProfiles, true}};
const BenchCommandRegistration digestRegistration{
    {"profile-digest", "profile-digest [--repeat N]   time each candidate hash over 0.5 KB, 4 KB and 16 MB",
     profileDigest, true}};

} // namespace
