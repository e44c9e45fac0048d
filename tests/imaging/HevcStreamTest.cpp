#include "fixtures/HeifFixtures.h"
#include "imaging/decode/heif/HevcStream.h"

#include <gtest/gtest.h>

namespace {

// A NAL unit behind its 4-byte length: a slice header then `body`.
QByteArray unit(const QByteArray& body)
{
    const QByteArray bytes = QByteArray("\x26\x01\xAF", 3) + body;
    QByteArray length(4, '\0');
    for (int i = 0; i < 4; ++i)
        length[i] = char((bytes.size() >> (8 * (3 - i))) & 0xFF);
    return length + bytes;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

} // namespace

// Coded data is whole when its units tile it and none holds what an
// encoder never writes: the marks of a tail zero-filled or left erased.
TEST(HevcStream, CodedDataIsWholeOnlyAsAnEncoderWritesIt)
{
    struct Case {
        const char* name;
        QByteArray data;
        bool whole;
    };
    const QByteArray slice = bytes({0x12, 0x34, 0x00, 0x00, 0x03, 0x01, 0x56, 0x80});
    const Case cases[] = {
        {"one unit", unit(slice), true},
        {"two units", unit(slice) + unit(slice), true},
        {"a unit ending in FF", unit(slice + QByteArray(7, '\xFF')), true},
        {"zeros kept apart by 03", unit(bytes({0x11, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x02, 0x80})), true},
        {"00 00 00 inside", unit(bytes({0x11, 0x00, 0x00, 0x00, 0x22})), false},
        {"00 00 01 inside", unit(bytes({0x11, 0x00, 0x00, 0x01, 0x22})), false},
        {"00 00 02 inside", unit(bytes({0x11, 0x00, 0x00, 0x02, 0x22})), false},
        {"a unit ending in a zero", unit(bytes({0x11, 0x22, 0x00})), false},
        {"a unit whose tail was zero-filled", unit(slice + QByteArray(40, '\0')), false},
        {"a unit whose tail was left erased", unit(slice + QByteArray(8, '\xFF')), false},
        {"zeros after the last unit", unit(slice) + QByteArray(8, '\0'), false},
        {"a length past the end", unit(slice).chopped(1), false},
        {"a part of a length after the last unit", unit(slice) + bytes({0x00, 0x00}), false},
        {"a unit shorter than its header", bytes({0x00, 0x00, 0x00, 0x01, 0x26}), false},
        {"nothing", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HevcStream::isWhole(c.data, 4), c.whole);
    }
    // Units behind 2-byte lengths.
    EXPECT_TRUE(HevcStream::isWhole(unit(slice).sliced(2), 2));
}

// The size and chroma format a coding states, as libheif's encoder writes
// them: a width that is no whole number of coding blocks is cut to the
// picture by the conformance window; libheif pads pictures under 64 pixels
// or of odd sides itself, and declares the size it was given in "ispe".
TEST(HevcStream, TheSequenceStatesTheCodedPicture)
{
    struct Case {
        QImage::Format format;
        QSize size;
        QSize coded;
        QSize shown;
        int chromaFormat;
        int bitDepth = 8;
        qint64 pictureBytes = 0; // the decoder's planes of one picture
    };
    const Case cases[] = {
        {QImage::Format_RGB32, {96, 64}, {96, 64}, {96, 64}, 1, 8, 96 * 64 * 3 / 2},
        {QImage::Format_RGB32, {300, 200}, {304, 200}, {300, 200}, 1, 8, 304 * 200 * 3 / 2},
        {QImage::Format_RGB32, {95, 63}, {96, 64}, {96, 64}, 1, 8, 96 * 64 * 3 / 2},
        {QImage::Format_Grayscale8, {40, 33}, {64, 64}, {64, 64}, 0, 8, 64 * 64},
        {QImage::Format_RGB32, {96, 64}, {96, 64}, {96, 64}, 1, 10, 96 * 64 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << ", " << c.bitDepth << " bits");
        QImage pixels(c.size, c.format);
        pixels.fill(Qt::gray);
        HeifFixtures::Encoder encoder;
        const auto item = encoder.add({pixels, 1, c.bitDepth}) ? HeifFixtures::onlyItem(encoder.bytes()) : std::nullopt;
        if (!item)
            GTEST_SKIP() << "no HEVC encoder";
        QByteArray hvcC;
        for (const QByteArray& property : item->properties)
            if (property.mid(4, 4) == "hvcC")
                hvcC = property.mid(8);
        const auto configuration = HevcStream::configuration(hvcC);
        ASSERT_TRUE(configuration && configuration->sequence);
        EXPECT_EQ(configuration->sequence->coded, c.coded);
        EXPECT_EQ(configuration->sequence->shown, c.shown);
        EXPECT_EQ(configuration->sequence->chromaFormat, c.chromaFormat);
        EXPECT_EQ(configuration->sequence->bitDepth, c.bitDepth);
        EXPECT_TRUE(HevcStream::isWhole(item->data, configuration->lengthBytes));
        // The one picture of its data, decoded once.
        const HevcStream::Decoding decoding = HevcStream::decoding(*configuration, item->data);
        EXPECT_EQ(decoding.pictures, 1);
        EXPECT_EQ(decoding.codedPixels(), qint64(c.coded.width()) * c.coded.height());
        EXPECT_EQ(decoding.pictureBytes(), c.pictureBytes);
    }
    // A sequence of the test fixtures' own making, as HeifItemsTest uses.
    const auto made = HevcStream::configuration(HeifFixtures::hvcC({96, 64}, 0, 1).mid(8));
    ASSERT_TRUE(made && made->sequence);
    EXPECT_EQ(made->sequence->coded, QSize(96, 64));
    EXPECT_EQ(made->sequence->chromaFormat, 0);
}
