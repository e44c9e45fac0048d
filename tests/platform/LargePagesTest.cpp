#include "platform/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

// An image on large-page memory is laid out as Qt lays out its own (rows on
// 32 bits, in every format), is written in place, not copied, and outlives
// the image it was copied from; small ones too.
TEST(LargePages, ImagesAreLaidOutAsQtsOwnAndWrittenInPlace)
{
    const struct {
        QSize size;
        QImage::Format format;
    } cases[] = {
        {{4096, 2731}, QImage::Format_RGB32},
        {{3001, 2000}, QImage::Format_ARGB32_Premultiplied},
        {{3001, 1001}, QImage::Format_RGBA64},
        {{3001, 2000}, QImage::Format_Grayscale8}, // rows padded to 32 bits
        {{7, 3}, QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " format " << c.format);
        QImage image = LargePages::image(c.size, c.format);
        QImage qts(c.size, c.format);
        qts.fill(Qt::red);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.bytesPerLine(), qts.bytesPerLine());
        const uchar* memory = image.constBits();
        image.fill(Qt::red);
        EXPECT_EQ(image.bits(), memory) << "copied on the first write";
        const QImage copy = image;
        image = QImage();
        const QPoint last(c.size.width() - 1, c.size.height() - 1);
        EXPECT_EQ(copy.pixel(last), qts.pixel(last));
    }
    EXPECT_TRUE(LargePages::image({0, 10}, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(LargePages::image({10, 10}, QImage::Format_Invalid).isNull());
}

// Large blocks start on a large page, so that each 2 MiB of them can be
// one; small ones on a cache line, as the vector loops read them.
TEST(LargePages, BlocksAreAlignedForWhatTheyHold)
{
    for (const size_t bytes : {size_t(1), size_t(1000), size_t(5) << 20, size_t(45) << 20}) {
        SCOPED_TRACE(bytes);
        void* memory = LargePages::allocate(bytes);
        ASSERT_NE(memory, nullptr);
        const size_t alignment = bytes >= (size_t(4) << 20) ? size_t(2) << 20 : 64;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignment, 0u);
        static_cast<volatile char*>(memory)[bytes - 1] = 1;
        std::free(memory);
    }
}
