/*
 * Tests for PhotoPalette::extract and the pipeline's primary-colour cache, built from flat or
 * banded images whose pixel counts are known. The palette tests fix the expected behaviour:
 * colours are ordered by pixel count with ties broken by key, at most three are returned, pixels
 * with alpha 200 or less are ignored, and a colour counts only when its weighted distance from one
 * already taken exceeds the limit. The cache test writes files into a scoped library, repaints
 * some of them, and checks which names still answer from the cache.
 */
#include "imaging/analysis/PhotoPalette.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/TestSupport.h"

#include <QPainter>

namespace {

// Format_ARGB32 keeps the fill's alpha, so translucent fills reach extract with the alpha they
// were given; the default side of 96 gives 9216 pixels.
QImage flat(QColor colour, int side = 96)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

void expectInk(const Ink& ink, double r, double g, double b)
{
    EXPECT_NEAR(ink.r, r, 1e-9);
    EXPECT_NEAR(ink.g, g, 1e-9);
    EXPECT_NEAR(ink.b, b, 1e-9);
}

// Black, plus 500 pixels (100 times five) whose bucket averages
// (59.4, 10.8, 19.8): at weighted distance `0.018` from black as computed.
// `nudged` moves one red value by one step per five, just past the boundary.
QImage blackWithBoundaryColour(bool nudged)
{
    QImage image = flat(Qt::black);
    const QRgb five[5] = {qRgb(60, 11, 20), qRgb(60, 11, 20), qRgb(59, 11, 20), qRgb(59, 11, 20),
                          qRgb(nudged ? 60 : 59, 10, 19)};
    // With 96 pixels a row, the 500 pixels cover rows 0 to 4 and the first 20 pixels of row 5, so
    // black still holds the rest of the image and stays first.
    for (int i = 0; i < 500; ++i)
        image.setPixel(i % 96, i / 96, five[i % 5]);
    return image;
}

} // namespace

TEST(PhotoPalette, DominantColours)
{
    {
        SCOPED_TRACE("one flat colour gives exactly that colour");
        const QList<Ink> colours = PhotoPalette::extract(flat(QColor(200, 100, 50), 300));
        ASSERT_EQ(colours.size(), 1);
        expectInk(colours[0], 200 / 255.0, 100 / 255.0, 50 / 255.0);
    }
    {
        // Both halves hold 4608 pixels, so the order comes from the tie-break alone.
        SCOPED_TRACE("equal halves: black (key 0) before white");
        QImage halves = flat(Qt::white);
        QPainter(&halves).fillRect(QRect(0, 0, 48, 96), Qt::black);
        const QList<Ink> colours = PhotoPalette::extract(halves);
        ASSERT_EQ(colours.size(), 2);
        expectInk(colours[0], 0, 0, 0);
        expectInk(colours[1], 1, 1, 1);
    }
    {
        // The cutoff falls between 200 and 201, and a null image gives an empty list instead of
        // failing.
        SCOPED_TRACE("alpha 200 or less is skipped");
        EXPECT_TRUE(PhotoPalette::extract(flat(QColor(255, 0, 0, 200))).isEmpty());
        EXPECT_EQ(PhotoPalette::extract(flat(QColor(255, 0, 0, 201))).size(), 1);
        EXPECT_TRUE(PhotoPalette::extract(QImage()).isEmpty());
    }
    {
        // Source composition writes the colours as given instead of blending them over red. Red
        // keeps 96 minus 56 painted rows, which is 40.
        SCOPED_TRACE("premultiplied bytes are counted, most frequent first, at most three");
        QImage bands = flat(QColor(255, 0, 0, 255));
        QPainter painter(&bands);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, 96, 20), QColor(0, 0, 255));
        painter.fillRect(QRect(0, 20, 96, 16), QColor(0, 255, 0));
        painter.fillRect(QRect(0, 36, 96, 12), QColor(255, 255, 0));
        painter.fillRect(QRect(0, 48, 96, 8), QColor(0, 0, 0));
        painter.end();
        const QList<Ink> colours = PhotoPalette::extract(bands);
        ASSERT_EQ(colours.size(), 3);
        expectInk(colours[0], 1, 0, 0); // 40 rows
        expectInk(colours[1], 0, 0, 1); // 20 rows
        expectInk(colours[2], 0, 1, 0); // 16 rows; yellow and black never reached
    }
}

// Unnudged, the five colours average red 297/5 = 59.4 and sit exactly at the limit, so only black
// is returned. Nudged, red becomes 60+60+59+59+60 = 298, which averages 59.6, and the colour
// becomes a second entry.
TEST(PhotoPalette, WeightedDistanceMustExceedTheLimit)
{
    const QList<Ink> atLimit = PhotoPalette::extract(blackWithBoundaryColour(false));
    ASSERT_EQ(atLimit.size(), 1);
    expectInk(atLimit[0], 0, 0, 0);

    const QList<Ink> beyond = PhotoPalette::extract(blackWithBoundaryColour(true));
    ASSERT_EQ(beyond.size(), 2);
    expectInk(beyond[1], 59.6 / 255, 10.8 / 255, 19.8 / 255);
}

// All 101 files, p0 to p100, are decoded once. The test expects a full cache of a hundred names to
// be cleared, so only p100, decoded after the clear, is still cached.
TEST(PrimaryColors, CacheStartsAgainAfterHundredFiles)
{
    ScopedLibrary library;
    ImagePipeline pipeline;
    const QByteArray red = ImagingFixtures::encode(flat(Qt::red, 8), "png");
    const QByteArray blue = ImagingFixtures::encode(flat(Qt::blue, 8), "png");
    auto name = [](int i) { return QStringLiteral("p%1.png").arg(i); };
    for (int i = 0; i <= 100; ++i)
        library.write(name(i), red);
    for (int i = 0; i <= 100; ++i)
        ASSERT_EQ(pipeline.primaryColorsNow(name(i)).size(), 1);

    // Repaint the files: a cached name still answers red, a forgotten one is decoded again.
    for (int i : {0, 99, 100})
        library.write(name(i), blue);
    expectInk(pipeline.primaryColorsNow(name(100)).value(0), 1, 0, 0);
    expectInk(pipeline.primaryColorsNow(name(0)).value(0), 0, 0, 1);
    expectInk(pipeline.primaryColorsNow(name(99)).value(0), 0, 0, 1);

    // A failed decode caches nothing.
    library.write(QStringLiteral("late.png"), QByteArray("not an image"));
    // After this failed decode the name must not answer from the cache, so the rewrite to red on
    // the next line is decoded afresh.
    EXPECT_THROW(pipeline.primaryColorsNow(QStringLiteral("late.png")), PipelineError);
    library.write(QStringLiteral("late.png"), red);
    expectInk(pipeline.primaryColorsNow(QStringLiteral("late.png")).value(0), 1, 0, 0);
}
