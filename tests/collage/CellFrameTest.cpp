/*
 * Checks the cell frame styles: the photo rectangle each style leaves inside a cell, the round
 * trip between each frame and its raw string value, the localized titles, and the paper colour
 * under instant and film frames. Each case calls the free CellFrames and raw-value functions
 * directly, and the title checks switch language with nested ScopedLanguage scopes.
 */
#include "collage/CellFrame.h"
#include "imaging/RenderTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(CellFrame, PhotoRectangles)
{
    struct Case {
        CellFrame frame;
        QRectF cell, photo;
    };
    // The expected insets follow the cell's shorter side: 6% for white and inner, 5% for film, and
    // for instant 6% on three sides with 20% below. So a 200 x 100 instant cell keeps a photo of
    // 188 x (100 - 6 - 20) = 74.
    const Case cases[] = {
        {CellFrame::none, QRectF(3, 4, 200, 100), QRectF(3, 4, 200, 100)},
        {CellFrame::white, QRectF(0, 0, 200, 100), QRectF(6, 6, 188, 88)},
        {CellFrame::inner, QRectF(0, 0, 200, 100), QRectF(6, 6, 188, 88)},
        {CellFrame::film, QRectF(0, 0, 200, 100), QRectF(5, 5, 190, 90)},
        {CellFrame::instant, QRectF(0, 0, 200, 100), QRectF(6, 6, 188, 74)},
        // Portrait: the width is the short side.
        {CellFrame::instant, QRectF(10, 10, 100, 300), QRectF(16, 16, 88, 274)},
        {CellFrame::instant, QRectF(0, 0, 100, 10), QRectF(0.6, 0.6, 98.8, 7.4)},
        // Never less than one unit high.
        {CellFrame::instant, QRectF(0, 0, 100, 1), QRectF(0.06, 0.06, 99.88, 1)},
    };
    // The tolerance is needed because insets such as 0.06 are not exact in binary floating point.
    for (const Case& c : cases)
        RenderTest::expectRect(c.photo, CellFrames::photoRect(c.frame, c.cell), 1e-9);
}

TEST(CellFrame, RawValuesAndTitles)
{
    // Every case must survive a trip through its raw value and back.
    for (CellFrame frame : allCases<CellFrame>())
        EXPECT_EQ(frame, fromRawValue<CellFrame>(rawValue(frame)));
    EXPECT_EQ(CellFrame::inner, fromRawValue<CellFrame>("inner"));
    // Raw values are matched case-sensitively, and an empty string is rejected.
    EXPECT_FALSE(fromRawValue<CellFrame>("Inner"));
    EXPECT_FALSE(fromRawValue<CellFrame>(""));
    {
        // Inside this block the French titles apply; the scope ends before English is set, so the
        // two languages never overlap.
        ScopedLanguage french("fr");
        EXPECT_EQ("Film", CellFrames::title(CellFrame::film));
        EXPECT_EQ("Liseré", CellFrames::title(CellFrame::inner));
    }
    ScopedLanguage english("en");
    EXPECT_EQ("Line", CellFrames::title(CellFrame::inner));
}

TEST(CellFrame, Paper)
{
    EXPECT_EQ(QColor(Qt::white), CellFrames::paper(CellFrame::instant));
    EXPECT_EQ(QColor::fromRgbF(0.12f, 0.12f, 0.11f), CellFrames::paper(CellFrame::film));
}
