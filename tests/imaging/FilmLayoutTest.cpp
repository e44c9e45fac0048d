/*
 * Checks where FilmLayout puts the film strip, its gate and the photo on a canvas. The cases cover
 * a landscape and a portrait photo, off-centre and locked placement, a scale too small or not a
 * number, a missing format and a medium-format gate. Each test builds its settings with
 * filmSettings and compares the layout's rectangles, unit and orientation with expected numbers.
 */
#include "RenderTestSupport.h"

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"
#include "imaging/render/FilmLayout.h"
#include "support/TestSupport.h"

namespace {

// Without a format, settings.film is never assigned, so the absent-format case runs with no
// FilmOptions at all rather than with options that lack a format.
FrameSettings filmSettings(std::optional<FilmFormat> format, double scale = 1)
{
    FrameSettings settings;
    settings.style = FrameStyle::film;
    settings.scale = scale;
    if (format) {
        FilmOptions film;
        film.format = format;
        settings.film = film;
    }
    return settings;
}


} // namespace

using RenderTest::expectRect;

TEST(FilmLayout, LandscapeThirtyFiveMillimetreFillsItsCanvas)
{
    // The 38.4 x 35 mm strip at 100 px/mm is 3840 x 3500, exactly the canvas, so unit is 100. The
    // 36 x 24 mm gate at (1.2, 5.5) mm then becomes the photo rectangle (120, 550, 3600, 2400).
    const FilmLayout layout(QSizeF(6000, 4000), filmSettings(FilmFormat::mm35), QSizeF(3840, 3500));
    EXPECT_FALSE(layout.rotated);
    EXPECT_DOUBLE_EQ(100, layout.unit);
    expectRect(QRectF(0, 0, 3840, 3500), layout.stripRect);
    expectRect(QRectF(120, 550, 3600, 2400), layout.photoRect);
    expectRect(QRectF(1.2, 5.5, 36, 24), layout.gate);
}

TEST(FilmLayout, PortraitPhotoTurnsTheStripAQuarterTurn)
{
    // The photo is taller than wide, so the strip turns. The transposed 3500 x 3840 canvas still
    // fits it at 100 px/mm.
    const FilmLayout layout(QSizeF(4000, 6000), filmSettings(FilmFormat::mm35), QSizeF(3500, 3840));
    EXPECT_TRUE(layout.rotated);
    EXPECT_DOUBLE_EQ(100, layout.unit);
    expectRect(QRectF(0, 0, 3500, 3840), layout.stripRect);
    // The gate lies 24 x 36 mm at (5.5, 1.2) in strip millimetres as it lies on the canvas.
    expectRect(QRectF(550, 120, 2400, 3600), layout.photoRect);
}

TEST(FilmLayout, PlacementKeepsTheStripOnTheCanvas)
{
    // A 38.4 x 35 strip at scale 0.5 on a 768 x 700 canvas: unit 10, strip 384 x 350.
    FrameSettings settings = filmSettings(FilmFormat::mm35, 0.5);
    // x = 1 would move the centred left edge 192 by 768, so the layout clamps the strip to end at
    // the canvas's right edge. y = -0.1 moves the centred top 175 up by 0.1 of the 700 px height,
    // giving 105.
    settings.x = 1;
    settings.y = -0.1;
    const FilmLayout pushed(QSizeF(6000, 4000), settings, QSizeF(768, 700));
    EXPECT_DOUBLE_EQ(10, pushed.unit);
    EXPECT_DOUBLE_EQ(768, pushed.stripRect.right()); // right edge on the canvas edge, no margin
    EXPECT_DOUBLE_EQ(350 - 70 - 175, pushed.stripRect.top());

    // With both axes locked, x and y are ignored and the strip is centred: (768 - 384) / 2 = 192
    // and (700 - 350) / 2 = 175.
    settings.lockX = true;
    settings.lockY = true;
    const FilmLayout locked(QSizeF(6000, 4000), settings, QSizeF(768, 700));
    expectRect(QRectF(192, 175, 384, 350), locked.stripRect);
}

TEST(FilmLayout, ScaleBelowTheMinimumAndMissingFormat)
{
    const QSizeF canvas(3840, 3500);
    // A full fit here would give unit 100. Both 0.05 and NaN yield 10, the unit that a scale of
    // 0.1 gives.
    const FilmLayout tiny(QSizeF(6000, 4000), filmSettings(FilmFormat::mm35, 0.05), canvas);
    EXPECT_DOUBLE_EQ(10, tiny.unit);
    const FilmLayout nan(QSizeF(6000, 4000), filmSettings(FilmFormat::mm35, std::nan("")), canvas);
    EXPECT_DOUBLE_EQ(10, nan.unit);

    // Having no FilmOptions at all and having options without a format both fall back to 35 mm,
    // with the same photo rectangle as the landscape case.
    const FilmLayout absent(QSizeF(6000, 4000), filmSettings(std::nullopt), canvas);
    EXPECT_EQ(FilmFormat::mm35, absent.format);
    expectRect(QRectF(120, 550, 3600, 2400), absent.photoRect);

    FrameSettings noFormat = filmSettings(std::nullopt);
    noFormat.film = FilmOptions{};
    EXPECT_EQ(FilmFormat::mm35, FilmLayout(QSizeF(6000, 4000), noFormat, canvas).format);
}

TEST(FilmLayout, MediumFormatGateIsCentredAcrossTheFilm)
{
    // 6x7, landscape: 71.4 x 61.5 mm strip, gate 69 x 56 at (1.2, 2.75).
    const FilmLayout layout(QSizeF(7000, 5600), filmSettings(FilmFormat::medium67), QSizeF(714, 615));
    // The 714 x 615 canvas fits the 71.4 x 61.5 mm strip at 10 px/mm, so the gate's (1.2, 2.75) mm
    // corner lands at (12, 27.5).
    EXPECT_DOUBLE_EQ(10, layout.unit);
    expectRect(QRectF(12, 27.5, 690, 560), layout.photoRect);
}
