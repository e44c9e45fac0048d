#include "fixtures/JpegWriter.h"
#include "fixtures/LibjpegReference.h"
#include "imaging/ColourFixtures.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/decode/PhotoHeader.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTransform>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using ColourFixtures::maxDifference;

namespace {

// What a camera left, as exiv2 writes it into a photo libjpeg wrote: EXIF in
// APP1 (turned a quarter), an IPTC caption in Photoshop's APP13, a Display
// P3 profile in APP2.
QByteArray cameraFile()
{
    static const QByteArray file = [] {
        const QByteArray jpeg = ImagingFixtures::encode(ColourFixtures::picture(96, 64), "jpeg", 92);
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                               long(jpeg.size()));
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Image.Model"] = "EOS R5";
        exif["Exif.Image.Orientation"] = uint16_t(6);
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 18:30:00";
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        Exiv2::IptcData iptc;
        iptc["Iptc.Application2.Caption"] = "Harbour at dusk";
        const QByteArray p3 = ColourFixtures::displayP3();
        Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(p3.constData()), long(p3.size()));
        image->setExifData(exif);
        image->setIptcData(iptc);
        image->setIccProfile(icc);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(io.size());
        return QByteArray(reinterpret_cast<const char*>(written.pData_), qsizetype(written.size_));
    }();
    return file;
}

// A photo an Adobe writer saved with its APP13 stated 16 bytes short.
QByteArray photoshopFile()
{
    return fileBytes(QStringLiteral(TAVELO_SOURCE_DIR "/../tests/data/jpeg/photoshop-short-app13.jpg"));
}

// `jpeg` with the length of its first segment `marker` stated `bytes`
// short: its last bytes stand between segments.
QByteArray statedShort(const QByteArray& jpeg, uchar marker, int bytes)
{
    QByteArray out = jpeg;
    const qsizetype at = JpegWriter::firstMarker(jpeg, marker);
    const int length = ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3])) - bytes;
    out[at + 2] = char(length >> 8);
    out[at + 3] = char(length & 0xFF);
    return out;
}

QByteArray insertedBefore(const QByteArray& jpeg, uchar marker, const QByteArray& bytes)
{
    return QByteArray(jpeg).insert(JpegWriter::firstMarker(jpeg, marker), bytes);
}

// What exiftool reads from the file at `path`: numbers as numbers, the ICC
// profile as "base64:...".
QJsonObject exiftool(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-b"), QStringLiteral("-Make"),
                   QStringLiteral("-Model"), QStringLiteral("-DateTimeOriginal"), QStringLiteral("-ISO"),
                   QStringLiteral("-FNumber"), QStringLiteral("-Orientation"), QStringLiteral("-ICC_Profile"),
                   QStringLiteral("-ImageWidth"), QStringLiteral("-ImageHeight"), path});
    if (!process.waitForFinished(60000))
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array().first().toObject();
}

QByteArray profileOf(const QJsonObject& tags)
{
    const QString icc = tags.value(QStringLiteral("ICC_Profile")).toString();
    return icc.startsWith(QStringLiteral("base64:")) ? QByteArray::fromBase64(icc.mid(7).toLatin1()) : QByteArray();
}

// `image` turned upright as EXIF `orientation` 1 or 6 (a quarter turn clockwise) says.
QImage upright(const QImage& image, int orientation)
{
    return orientation == 6 ? image.transformed(QTransform().rotate(90)) : image;
}

QString text(const PhotoItem& item, int layer)
{
    return item.settings.layers[layer].text;
}

struct HeaderForm {
    const char* name;
    std::function<QByteArray()> file;
};

// Real writers' files, and the ways real writers bend the bytes between
// their segments.
const HeaderForm headerForms[] = {
    {"asExiv2WroteIt", cameraFile},
    {"appSegmentStatedShort", [] { return statedShort(cameraFile(), 0xED, 16); }},
    {"twoBytesAfterApp0", [] { return insertedBefore(cameraFile(), 0xE1, QByteArray("\x0D\x0A", 2)); }},
    {"bytesBeforeTheScan", [] { return insertedBefore(cameraFile(), 0xDA, QByteArray(5, '\0')); }},
    // Adobe's 12 bytes stated as 11, its transform byte left between segments.
    {"adobeApp14StatedShort",
     [] {
         const QByteArray adobe = JpegWriter::segment(0xEE, QByteArray("Adobe\0d@\0\0\0\0", 11)) + '\1';
         return insertedBefore(cameraFile(), 0xDB, adobe);
     }},
    {"stuffedZeroBetweenSegments", [] { return insertedBefore(cameraFile(), 0xDB, QByteArray("\xFF\x00\x00\x02", 4)); }},
    {"photoshopWithApp13StatedShort", photoshopFile},
};

class JpegHeaderForm : public testing::TestWithParam<HeaderForm> {};

} // namespace

// Each form reads as libjpeg decodes its pixels (converted through the
// profile and turned by the orientation exiftool finds) and gives the
// captions exiftool reads, as the file the writer made does.
TEST_P(JpegHeaderForm, ReadsAsLibjpegAndExiftoolReadIt)
{
    const QByteArray file = GetParam().file();
    ASSERT_FALSE(file.isEmpty());
    ScopedLibrary library;
    const QString path = library.write(QStringLiteral("photo.jpg"), file);
    const QJsonObject tags = exiftool(path);
    ASSERT_TRUE(tags.contains(QStringLiteral("ImageWidth"))) << "exiftool reads the file";

    const QImage stored = LibjpegReference::decoded(file);
    ASSERT_FALSE(stored.isNull()) << "libjpeg reads the file";
    const QByteArray icc = profileOf(tags);
    const int orientation = tags.value(QStringLiteral("Orientation")).toInt(1);
    const QImage expected = upright(icc.isEmpty() ? stored : ColourFixtures::reference(stored, icc), orientation);
    const QImage image = ColourFixtures::decoded(file);
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_LE(maxDifference(image, expected), 1);

    const PhotoItem item = ImagePipeline().inspectNow(ImportedFile{path});
    EXPECT_EQ(QSizeF(item.width, item.height), QSizeF(expected.size()));
    EXPECT_EQ(text(item, LayerIndex::brand), tags.value(QStringLiteral("Make")).toString());
    EXPECT_EQ(text(item, LayerIndex::model), tags.value(QStringLiteral("Model")).toString());
    // The date as the frame shows it; a photo without one keeps the default.
    const QString stamp = tags.value(QStringLiteral("DateTimeOriginal")).toString();
    const QString date = stamp.isEmpty() ? FrameSettings{}.layers[LayerIndex::date].text : stamp.left(10).replace(':', '.');
    EXPECT_EQ(text(item, LayerIndex::date), date);
    const QString iso = QStringLiteral("ISO %1").arg(tags.value(QStringLiteral("ISO")).toInt());
    EXPECT_EQ(text(item, LayerIndex::exif).contains(iso), tags.contains(QStringLiteral("ISO")))
        << text(item, LayerIndex::exif).toStdString();
}

INSTANTIATE_TEST_SUITE_P(RealWriters, JpegHeaderForm, testing::ValuesIn(headerForms), caseName);

namespace {

// `jpeg` bent at each of its header segments as no writer intends: bytes
// of every kind libjpeg meets between segments (stray bytes, fill, stuffed
// zeros, markers without a length, a second SOI, reserved markers) put
// before it, and its length field stated as 0, 1, 2, one byte short or
// long, 16 bytes short.
QList<QByteArray> bentHeaders(const QByteArray& jpeg)
{
    const QByteArray strays[] = {
        QByteArray(2, '\0'),   QByteArray("\x12\x34\xFF", 3), QByteArray(3, '\xFF'), QByteArray("\xFF\x00", 2),
        QByteArray("\xFF\x01", 2), QByteArray("\xFF\xD3", 2),     QByteArray("\xFF\xD8", 2), QByteArray("\xFF\x02\x00\x04\0\0", 6),
        QByteArray("\xFF\xF1\x00\x02", 4),
    };
    QList<QByteArray> bent;
    for (const JpegWriter::Marker& marker : JpegWriter::markers(jpeg)) {
        for (const QByteArray& stray : strays)
            bent.append(QByteArray(jpeg).insert(marker.at, stray));
        if (marker.code == 0xDA)
            break;
        const int length = (uchar(jpeg[marker.at + 2]) << 8) | uchar(jpeg[marker.at + 3]);
        for (const int stated : {0, 1, 2, length - 1, length + 1, length - 16}) {
            QByteArray file = jpeg;
            file[marker.at + 2] = char(stated >> 8);
            file[marker.at + 3] = char(stated & 0xFF);
            bent.append(file);
        }
    }
    return bent;
}

} // namespace

// The header walk and libjpeg find one frame: wherever libjpeg reads a
// header, the photo's size is the frame's it read, and a photo given a
// size that libjpeg refuses is unreadable, never a picture of another size.
TEST(JpegHeaderWalk, FindsTheFrameLibjpegReads)
{
    int read = 0;
    const QList<QByteArray> files = bentHeaders(cameraFile());
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const ColourFixtures::TempFile temp(files[i]);
        const auto file = RegularFile::open(temp.path);
        ASSERT_TRUE(file);
        const std::optional<QSize> ours = PhotoHeader::read(*file).storedSize();
        const std::optional<QSize> libjpegs = LibjpegReference::frame(files[i]);
        if (libjpegs) {
            ++read;
            EXPECT_EQ(ours, libjpegs);
        } else if (ours) {
            EXPECT_TRUE(ColourFixtures::decoded(files[i]).isNull());
        }
    }
    EXPECT_GT(read, files.size() / 2) << "most bends are read as libjpeg reads them";
}
