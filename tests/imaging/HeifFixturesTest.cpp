#include "fixtures/HeifFixtures.h"
#include "fixtures/IsoBoxFixture.h"

#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>

// The HEIF fixtures make and take apart files without the product's box
// reader, so they answer to libheif instead: the boxes their reader finds
// are the ones libheif lists, and the files they assemble are the images
// libheif reads from them.

using namespace HeifFixtures;

namespace {

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;

Context opened(const QByteArray& file)
{
    Context context(heif_context_alloc(), heif_context_free);
    if (heif_context_read_from_memory_without_copy(context.get(), file.constData(), size_t(file.size()), nullptr).code
        != heif_error_Ok)
        return Context(nullptr, heif_context_free);
    return context;
}

// The bytes before a container's children: a full box's version and flags,
// and for "iinf" its entry count (16 bits in version 0, else 32).
std::optional<qsizetype> childrenAfter(const IsoBoxFixture::Box& box)
{
    if (box.type == "iprp" || box.type == "ipco")
        return 0;
    if (box.type == "meta")
        return IsoBoxFixture::fullBoxHeader;
    if (box.type == "iinf" && !box.payload.isEmpty())
        return IsoBoxFixture::fullBoxHeader + (box.payload[0] == 0 ? 2 : 4);
    return std::nullopt;
}

// "depth type size header" for each box the fixtures' reader finds (the
// header its size and type take), going into the containers libheif lists
// the children of; its type and payload as the file holds them where the
// reader says the box lies.
void walk(const QByteArray& file, const QList<IsoBoxFixture::Box>& boxes, int depth, QStringList& out)
{
    for (const IsoBoxFixture::Box& box : boxes) {
        const bool inPlace = file.mid(box.payloadAt, box.end - box.payloadAt) == box.payload;
        out.append(QStringLiteral("%1 %2 %3 %4%5")
                       .arg(depth)
                       .arg(QString::fromLatin1(file.mid(box.at + 4, 4)))
                       .arg(box.end - box.at)
                       .arg(box.payloadAt - box.at)
                       .arg(inPlace ? "" : " (its payload elsewhere)"));
        if (const auto skip = childrenAfter(box))
            walk(file, IsoBoxFixture::children(box, *skip), depth + 1, out);
    }
}

QStringList walked(const QByteArray& file)
{
    QStringList out;
    walk(file, IsoBoxFixture::boxes(file), 0, out);
    return out;
}

// The same from libheif's dump of the boxes it read: "| " a level, each
// box's "Box: type" line followed by "size: n (header size: h)", where a
// full box's header counts its version and flags, listed next.
QStringList dumped(const QByteArray& file)
{
    const Context context = opened(file);
    QTemporaryFile dump;
    if (!context || !dump.open())
        return {};
    heif_context_debug_dump_boxes_to_file(context.get(), dump.handle());
    dump.seek(0);
    const QStringList lines = QString::fromLatin1(dump.readAll()).split(u'\n');
    static const QRegularExpression boxLine(QStringLiteral("^((?:\\| )*)Box: (.{4}) -----$"));
    static const QRegularExpression sizeLine(QStringLiteral("^(?:\\| )*size: (\\d+) +\\(header size: (\\d+)\\)$"));
    static const QRegularExpression versionLine(QStringLiteral("^(?:\\| )*version: "));
    QStringList out;
    for (qsizetype i = 0; i + 2 < lines.size(); ++i) {
        const auto box = boxLine.match(lines[i]);
        const auto size = sizeLine.match(lines[i + 1]);
        if (!box.hasMatch() || !size.hasMatch())
            continue;
        const bool full = versionLine.match(lines[i + 2]).hasMatch();
        const qsizetype header = size.captured(2).toLongLong() - (full ? IsoBoxFixture::fullBoxHeader : 0);
        out.append(QStringLiteral("%1 %2 %3 %4")
                       .arg(box.captured(1).size() / 2)
                       .arg(box.captured(2), size.captured(1))
                       .arg(header));
    }
    return out;
}

QImage flat(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(HeifFixtures, TheirBoxReaderFindsTheBoxesLibheifReads)
{
    QImage translucent(96, 64, QImage::Format_ARGB32);
    translucent.fill(QColor(30, 40, 220, 128));
    Encoder encoder;
    heif_image_handle* primary = encoder.add({translucent, 6});
    if (!primary)
        GTEST_SKIP() << "no HEVC encoder";
    encoder.addThumbnail(primary, flat({48, 32}, Qt::green));
    const auto tile = coded(flat({64, 64}, Qt::red));
    ASSERT_TRUE(tile);
    // A box with a 64-bit size after a file's boxes.
    const QByteArray sizedLarge = single({flat({96, 64}, Qt::blue)}) + IsoBoxFixture::largeBox("free", "gap");
    const struct Case {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"as libheif writes an image with alpha, a thumbnail and orientation", encoder.bytes()},
        {"a still with a box of a 64-bit size after it", sizedLarge},
        {"an assembled grid", repeatedTileGrid(*tile, 2, 3, {192, 128})},
        {"an assembled overlay",
         assemble("mif1", {"mif1", "heic"},
                  {{"iovl", overlayData({160, 100}, qRgba(128, 128, 128, 255), {{0, 0}, {96, 36}}), {ispe({160, 100})},
                    {2, 3}},
                   {"hvc1", tile->data, tile->properties, {}, true},
                   {"hvc1", tile->data, tile->properties, {}, true}},
                  1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList expected = dumped(c.file);
        ASSERT_FALSE(expected.isEmpty()) << "libheif reads no boxes";
        EXPECT_EQ(walked(c.file), expected);
    }
}

// What the fixtures assemble is whole to libheif: it decodes the primary
// image at the size assembled, with the alpha channel assembled.
TEST(HeifFixtures, AssembledFilesAreTheImagesLibheifDecodes)
{
    const auto red = coded(flat({64, 64}, Qt::red));
    const auto blue = coded(flat({64, 64}, Qt::blue));
    if (!red || !blue)
        GTEST_SKIP() << "no HEVC encoder";
    CodedItem alpha = *coded(flat({64, 64}, QColor(128, 128, 128)));
    alpha.properties.append(alphaType());
    const QList<QByteArray> heif{"mif1", "heic"};
    const struct Case {
        const char* name;
        QByteArray file;
        QSize size;
        QColor topLeft, bottomRight;
        bool hasAlpha = false;
    } cases[] = {
        {"a still", assemble("heic", heif, {{"hvc1", red->data, red->properties, {}, false}}, 1), {64, 64}, Qt::red,
         Qt::red},
        {"a grid",
         assemble("heic", heif,
                  {{"grid", gridData(2, 2, {128, 128}), {ispe({128, 128})}, {2, 3, 3, 3}},
                   {"hvc1", red->data, red->properties, {}, true},
                   {"hvc1", blue->data, blue->properties, {}, true}},
                  1),
         {128, 128}, Qt::red, Qt::blue},
        {"a grid of one tile repeated", repeatedTileGrid(*blue, 3, 2, {128, 192}), {128, 192}, Qt::blue, Qt::blue},
        {"an overlay",
         assemble("mif1", heif,
                  {{"iovl", overlayData({160, 100}, qRgba(0, 255, 0, 255), {{0, 0}, {96, 36}}), {ispe({160, 100})},
                    {2, 3}},
                   {"hvc1", red->data, red->properties, {}, true},
                   {"hvc1", blue->data, blue->properties, {}, true}},
                  1),
         {160, 100}, Qt::red, Qt::blue},
        {"a still with an alpha channel",
         assemble("heic", heif,
                  {{"hvc1", red->data, red->properties, {}, false}, {"hvc1", alpha.data, alpha.properties, {}, true, 1}},
                  1),
         {64, 64}, QColor(255, 0, 0, 128), QColor(255, 0, 0, 128), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Context context = opened(c.file);
        ASSERT_TRUE(context);
        heif_image_handle* handle = nullptr;
        ASSERT_EQ(heif_context_get_primary_image_handle(context.get(), &handle).code, heif_error_Ok);
        std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> primary(handle,
                                                                                         heif_image_handle_release);
        EXPECT_EQ(bool(heif_image_handle_has_alpha_channel(handle)), c.hasAlpha);
        heif_image* decoded = nullptr;
        ASSERT_EQ(heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code,
                  heif_error_Ok);
        std::unique_ptr<heif_image, decltype(&heif_image_release)> image(decoded, heif_image_release);
        const QSize size(heif_image_get_width(decoded, heif_channel_interleaved),
                         heif_image_get_height(decoded, heif_channel_interleaved));
        ASSERT_EQ(size, c.size);
        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const auto at = [&](QPoint p) {
            const uint8_t* rgba = pixels + qsizetype(p.y()) * stride + p.x() * 4;
            return QColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        };
        for (const auto& [point, colour] : {std::pair{QPoint(4, 4), c.topLeft},
                                            std::pair{QPoint(size.width() - 4, size.height() - 4), c.bottomRight}}) {
            const QColor got = at(point);
            EXPECT_NEAR(got.red(), colour.red(), 12) << point.x() << "," << point.y();
            EXPECT_NEAR(got.green(), colour.green(), 12) << point.x() << "," << point.y();
            EXPECT_NEAR(got.blue(), colour.blue(), 12) << point.x() << "," << point.y();
            EXPECT_NEAR(got.alpha(), colour.alpha(), 12) << point.x() << "," << point.y();
        }
    }
}
