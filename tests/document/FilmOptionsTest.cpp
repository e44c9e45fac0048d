/*
 * Checks film-strip options: their defaults, that an unset optional differs from one set
 * explicitly even to its default value, the exact-case raw names of film formats, the stock
 * catalogue, the frame size picked from format and photo orientation, and a frame-number advance
 * that stops at the int maximum.
 */
#include "document/FilmOptions.h"
#include "document/FrameSettings.h"
#include "core/FilmFormat.h"
#include "support/TestSupport.h"

TEST(FilmOptions, Defaults)
{
    const FilmOptions f;
    EXPECT_EQ(f.stock, QStringLiteral("Kodak Portra 400"));
    // The format stays unset by default, yet effectiveFormat falls back to 35 mm, as checked at
    // the end of this test.
    EXPECT_FALSE(f.format);
    EXPECT_TRUE(f.perforations);
    EXPECT_FALSE(f.light);
    EXPECT_TRUE(f.showsNumber);
    EXPECT_EQ(f.number, 1);
    EXPECT_FALSE(f.topLabel);
    EXPECT_FALSE(f.bottomLabel);
    EXPECT_EQ(f.effectiveFormat(), FilmFormat::mm35);
    // Settings with no film options hand out a default FilmOptions from filmOrDefault, equal to
    // the one built here.
    EXPECT_TRUE(FrameSettings{}.filmOrDefault() == f);
}

TEST(FilmOptions, AbsentDiffersFromExplicitValues)
{
    FilmOptions explicit35;
    explicit35.format = FilmFormat::mm35;
    // Equality compares presence as well as value, so setting the format to its fallback or a
    // label to an empty string still counts as a change.
    EXPECT_FALSE(FilmOptions{} == explicit35);

    FilmOptions emptyLabel;
    emptyLabel.topLabel = QString();
    EXPECT_FALSE(FilmOptions{} == emptyLabel);
}

TEST(FilmOptions, FormatRawValues)
{
    EXPECT_EQ(fromRawValue<FilmFormat>("medium69"), FilmFormat::medium69);
    // Only exact case names parse, so "120" and "MM35" are both rejected.
    EXPECT_FALSE(fromRawValue<FilmFormat>("120"));
    EXPECT_FALSE(fromRawValue<FilmFormat>("MM35"));
    EXPECT_EQ(rawValue(FilmFormat::medium645), QStringLiteral("medium645"));
}

TEST(FilmOptions, StocksListTheAvailableCatalogue)
{
    QStringList stocks = FilmOptions::stocks();
    // The catalogue size is pinned, so adding or removing a stock means updating this count;
    // removeDuplicates returning 0 proves that each name appears only once.
    EXPECT_EQ(stocks.size(), 79);
    EXPECT_EQ(stocks.first(), QStringLiteral("Kodak Portra 160"));
    EXPECT_EQ(stocks.removeDuplicates(), 0);
    EXPECT_FALSE(stocks.contains(QStringLiteral("Kodak Ektapan 400")));
}

TEST(FilmFrame, OrientedSizeByFormatAndOrientation)
{
    struct Case {
        FilmFormat format;
        QSizeF source;
        QSizeF expected;
    };
    // A square source counts as landscape, and portrait swaps width and height: mm35 gives 38.4 by
    // 35 for 6000x4000 and 35 by 38.4 for 4000x6000. medium66 returns the same size in either
    // orientation.
    const Case cases[] = {
        {FilmFormat::mm35, {6000, 4000}, {38.4, 35}},
        {FilmFormat::mm35, {3000, 3000}, {38.4, 35}}, // square counts as landscape
        {FilmFormat::mm35, {4000, 6000}, {35, 38.4}},
        {FilmFormat::medium645, {6000, 4000}, {61.5, 43.9}},
        {FilmFormat::medium645, {4000, 6000}, {43.9, 61.5}},
        {FilmFormat::medium645, {3000, 3000}, {61.5, 43.9}},
        {FilmFormat::medium66, {6000, 4000}, {58.4, 61.5}},
        {FilmFormat::medium66, {4000, 6000}, {58.4, 61.5}},
        {FilmFormat::medium67, {4000, 6000}, {61.5, 71.4}},
        {FilmFormat::medium69, {6000, 4000}, {86.4, 61.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.format).toStdString());
        const QSizeF size = FilmFrame::orientedSize(c.format, c.source);
        EXPECT_DOUBLE_EQ(size.width(), c.expected.width());
        EXPECT_DOUBLE_EQ(size.height(), c.expected.height());
    }
}

TEST(FilmOptions, AdvancedFrameNumberSaturates)
{
    EXPECT_EQ(advancedFrameNumber(5, 2), 7);
    // Advancing from the int maximum by 3 stays at the maximum instead of wrapping to a negative
    // number.
    EXPECT_EQ(advancedFrameNumber(std::numeric_limits<int>::max(), 3), std::numeric_limits<int>::max());
}
