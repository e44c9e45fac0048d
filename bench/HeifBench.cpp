// tavelo-bench command that writes HEIF test photos in the forms that cost
// the decoder most: a large ICC profile in the colr box, nclx codes libheif
// does not know, or a grid of many tiles.
#include "BenchArgs.h"
#include "BenchCommand.h"
#include "fixtures/HeifFixtures.h"
#include "fixtures/ProfileFixtures.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <libheif/heif.h>

#include <cstdio>

namespace {

using BenchArgs::option;

// The one image of `single` (a file libheif wrote) as the tile of a grid
// of `rows` x `columns`, every cell naming the same tile item: the file
// stays small, and a decoder still decodes the tile once a cell.
QByteArray asGrid(const QByteArray& single, int rows, int columns, QSize tile)
{
    const auto item = HeifFixtures::onlyItem(single);
    const QSize size(tile.width() * columns, tile.height() * rows);
    if (!item || rows < 1 || rows > 256 || columns < 1 || columns > 256 || size.width() > 65535
        || size.height() > 65535)
        return {};
    return HeifFixtures::repeatedTileGrid(*item, rows, columns, size);
}

int makeHeif(const QStringList& args)
{
    const int width = option(args, QStringLiteral("--width"), QStringLiteral("480")).toInt();
    const int height = option(args, QStringLiteral("--height"), QStringLiteral("320")).toInt();
    const qint64 profileBytes = option(args, QStringLiteral("--profile-bytes"), QStringLiteral("0")).toLongLong();
    const QStringList codes = option(args, QStringLiteral("--nclx")).split(u',', Qt::SkipEmptyParts);
    const QStringList grid = option(args, QStringLiteral("--grid")).split(u',', Qt::SkipEmptyParts);
    const QString out = option(args, QStringLiteral("--out"));
    if (out.isEmpty() || width <= 0 || height <= 0 || (!codes.isEmpty() && codes.size() != 3)
        || (!grid.isEmpty() && grid.size() != 2)) {
        std::fprintf(stderr,
                     "make-heif: --out FILE.heic required; --nclx PRIMARIES,TRANSFER,MATRIX; --grid ROWS,COLUMNS\n");
        return 2;
    }
    QImage pixels(width, height, QImage::Format_RGB32);
    QPainter(&pixels).fillRect(pixels.rect(), QLinearGradient(0, 0, width, height));
    HeifFixtures::Encoder encoder(heif_compression_HEVC, HeifFixtures::libheifQuality);
    if (!encoder.ok()) {
        std::fprintf(stderr, "make-heif: no HEVC encoder\n");
        return 1;
    }
    const QByteArray icc =
        profileBytes > 0 ? ProfileFixtures::padded(ProfileFixtures::displayP3(), profileBytes) : QByteArray();
    if (!encoder.add({pixels, 1, 8, false, icc, !codes.isEmpty()})) {
        std::fprintf(stderr, "make-heif: encoding failed\n");
        return 1;
    }
    QByteArray bytes = encoder.bytes();
    // libheif's encoder writes only codes it knows: the box is set afterwards.
    if (!codes.isEmpty())
        bytes = HeifFixtures::withNclxCodes(bytes, {codes[0].toInt(), codes[1].toInt(), codes[2].toInt()});
    if (!grid.isEmpty())
        bytes = asGrid(bytes, grid[0].toInt(), grid[1].toInt(), pixels.size());
    QFile file(out);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make-heif: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s: %dx%d, %.3f MB\n", qPrintable(out), width * (grid.isEmpty() ? 1 : grid[1].toInt()),
                height * (grid.isEmpty() ? 1 : grid[0].toInt()), QFile(out).size() / 1e6);
    return 0;
}

BenchCommandRegistration makeHeifCommand(
    {"make-heif",
     "make-heif [--width W --height H] [--profile-bytes N] [--nclx PRIMARIES,TRANSFER,MATRIX] [--grid ROWS,COLUMNS "
     "(of W x H tiles)] --out FILE.heic",
     makeHeif, true});

} // namespace
