#include "fixtures/PngWriter.h"
#include "imaging/ColourFixtures.h"
#include "imaging/PngFixtures.h"
#include "imaging/decode/ImageDecoder.h"
#include "imaging/decode/png/PngChunks.h"
#include "imaging/metadata/CameraCaptions.h"

#include <QFile>
#include <QTransform>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// A camera's EXIF as real writers put it into a PNG, each file made by the
// writer itself (tests/data/png/make-camera-fixtures.sh) from one photo
// whose EXIF says Orientation 6: the captions are exiftool's values, the
// pixels libpng's own decode, and the picture stays as stored, for only an
// eXIf before the image data turns it.

namespace {

QByteArray dataFile(const char* name)
{
    QFile file(QStringLiteral(TAVELO_TEST_DATA_DIR "/png/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct StoredChunk {
    QByteArray type;
    QByteArray data;
};

// The chunks after the signature, in order.
std::vector<StoredChunk> chunksOf(const QByteArray& png)
{
    std::vector<StoredChunk> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// The file again from `chunks`, each with its CRC made anew.
QByteArray joined(const std::vector<StoredChunk>& chunks)
{
    QByteArray png = PngWriter::signature();
    for (const StoredChunk& chunk : chunks)
        png += PngWriter::chunk(chunk.type.constData(), chunk.data);
    return png;
}

enum class TextForm { tEXt, iTXt, compressediTXt };

// `png` (exiv2's) with its zTXt raw profile kept as `form` instead: the same
// keyword and text, as exiv2 and exiftool read it from any text chunk.
QByteArray rechunked(const QByteArray& png, TextForm form)
{
    std::vector<StoredChunk> chunks = chunksOf(png);
    for (StoredChunk& chunk : chunks) {
        if (chunk.type != "zTXt")
            continue;
        const qsizetype end = chunk.data.indexOf('\0');
        const QByteArray keyword = chunk.data.left(end);
        const QByteArray stream = chunk.data.mid(end + 2); // after the zero and the method
        const QByteArray text = qUncompress(QByteArray("\0\0\0\1", 4) + stream); // Qt's length hint, then zlib's stream
        switch (form) {
        case TextForm::tEXt:
            chunk = {"tEXt", keyword + '\0' + text};
            break;
        case TextForm::iTXt: // no compression, no language, no translated keyword
            chunk = {"iTXt", keyword + QByteArray("\0\0\0\0\0", 5) + text};
            break;
        case TextForm::compressediTXt:
            chunk = {"iTXt", keyword + QByteArray("\0\1\0\0\0", 5) + stream};
            break;
        }
    }
    return joined(chunks);
}

QByteArray dataOf(const QByteArray& png, const char* type)
{
    for (const StoredChunk& chunk : chunksOf(png))
        if (chunk.type == type)
            return chunk.data;
    return {};
}

// `png` with its first chunk of `type` moved right after IHDR.
QByteArray movedAfterHeader(const QByteArray& png, const char* type)
{
    std::vector<StoredChunk> chunks = chunksOf(png);
    for (auto it = chunks.begin(); it != chunks.end(); ++it)
        if (it->type == type) {
            const StoredChunk moved = *it;
            chunks.erase(it);
            chunks.insert(chunks.begin() + 1, moved);
            break;
        }
    return joined(chunks);
}

// `png` with the CRC of its first chunk of `type` broken.
QByteArray withCrcBroken(QByteArray png, const char* type)
{
    const qsizetype at = png.indexOf(type);
    const qsizetype crc = at + 4 + qsizetype(qFromBigEndian<quint32>(png.constData() + at - 4));
    png[crc] = char(png[crc] ^ 0x5A);
    return png;
}

} // namespace

TEST(PngCameraData, CaptionsComeFromTheExifRealWritersPutInAPng)
{
    const QByteArray imageMagick = dataFile("exif-after-data-imagemagick.png");
    const QByteArray exiv2 = dataFile("raw-profile-exif-exiv2.png");
    const QByteArray exiftool = dataFile("raw-profile-app1-exiftool.png");
    ASSERT_FALSE(imageMagick.isEmpty());
    ASSERT_FALSE(exiv2.isEmpty());
    ASSERT_FALSE(exiftool.isEmpty());
    // exiftool: Make "Tavelo Optics", Model "TX-1 Mark II", FocalLength 50.0 mm,
    // FNumber 1.8, ExposureTime 1/250, ISO 200, DateTimeOriginal
    // 2024:05:01 18:30:00, Orientation "Rotate 90 CW".
    const CameraCaptions camera{QStringLiteral("Tavelo Optics"), QStringLiteral("TX-1 Mark II"),
                                QStringLiteral("50 mm \u00B7 f/1.8 \u00B7 1/250 s \u00B7 ISO 200"),
                                QStringLiteral("2024.05.01")};
    const QSize stored(48, 32);
    const struct {
        const char* name;
        QByteArray file;
        QSize upright;
    } cases[] = {
        {"eXIf after the image data (ImageMagick 6)", imageMagick, stored},
        {"raw profile \"exif\" in zTXt (exiv2)", exiv2, stored},
        {"raw profile \"exif\" in tEXt", rechunked(exiv2, TextForm::tEXt), stored},
        {"raw profile \"exif\" in iTXt", rechunked(exiv2, TextForm::iTXt), stored},
        {"raw profile \"exif\" in compressed iTXt", rechunked(exiv2, TextForm::compressediTXt), stored},
        {"raw profile \"APP1\" in zTXt (exiftool's profile writer)", exiftool, stored},
        // Before the image data, the eXIf also turns the picture, as browsers do.
        {"eXIf before the image data", movedAfterHeader(imageMagick, "eXIf"), stored.transposed()},
        // A damaged eXIf is passed over for the raw profile.
        {"eXIf whose CRC fails, and a raw profile",
         withCrcBroken(PngWriter::withChunkAtEnd(exiv2, "eXIf", dataOf(imageMagick, "eXIf")), "eXIf"), stored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourFixtures::TempFile temp(c.file, QStringLiteral("camera.png"));
        const auto file = RegularFile::open(temp.path);
        ASSERT_TRUE(file);
        const CameraCaptions captions = CameraCaptions::fromFile(*file);
        EXPECT_EQ(captions.make, camera.make);
        EXPECT_EQ(captions.model, camera.model);
        EXPECT_EQ(captions.settings, camera.settings);
        EXPECT_EQ(captions.date, camera.date);

        EXPECT_EQ(ImageDecoder::uprightSize(*file), std::optional(c.upright));
        const QImage reference = PngFixtures::libpngDecoded(c.file);
        ASSERT_FALSE(reference.isNull());
        const QImage decoded = ImageDecoder::read(*file, 4096).convertToFormat(QImage::Format_RGB32);
        // Orientation 6: turned a quarter clockwise when it applies.
        EXPECT_EQ(decoded, c.upright == stored ? reference : reference.transformed(QTransform().rotate(90)));
    }
}
