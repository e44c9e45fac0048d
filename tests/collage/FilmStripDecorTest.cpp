/*
 * Tests the decoration printed along a film-strip collage. They check where perforations fall for
 * a given strip length, and which frame numbers, stock markings and arrows each frame's edge print
 * gets. They also check how the top label falls back to the stock's printable label and is
 * flattened to one line, and how long texts are cut on whole graphemes and shrunk under fixed
 * width limits. The two helpers build a FilmEdge from a few fields and read back only the printed
 * strings.
 */
#include "collage/FilmStripDecor.h"
#include "core/FilmStockCatalog.h"
#include "imaging/render/TextBlock.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Keeps only the strings of an edge print, in print order, so a whole sequence can be compared in
// one assertion.
QStringList texts(const FilmStripDecor::EdgePrint& print)
{
    QStringList result;
    for (const FilmStripDecor::EdgeText& t : print.texts)
        result << t.text;
    return result;
}

// Sets only the top text, first frame number and number visibility; the defaults give numbered
// frames starting at 12 with no top text.
FilmEdge edge(const QString& top = {}, int start = 12, bool numbers = true)
{
    FilmEdge e;
    e.topText = top;
    e.startNumber = start;
    e.showsNumbers = numbers;
    return e;
}

} // namespace

TEST(FilmStripDecor, PerforationsAlongTheStrip)
{
    // For a strip of 114 there are 24 holes from 1.4 to 110.65, so the spacing is (110.65 − 1.4) /
    // 23 = 4.75.
    const QList<double> holes = FilmStripDecor::perforations(114);
    ASSERT_EQ(24, holes.size());
    EXPECT_DOUBLE_EQ(1.4, holes.first());
    EXPECT_NEAR(110.65, holes.last(), 1e-9);
    // The two lengths bracket the shortest strip that holds one hole: 3.381 gives none, 3.382
    // gives one.
    EXPECT_TRUE(FilmStripDecor::perforations(3.381).isEmpty());
    EXPECT_EQ(1, FilmStripDecor::perforations(3.382).size());
}

TEST(FilmStripDecor, FramesAreNumberedLeftToRight)
{
    const QString marking = FilmStockCatalog::printableLabel(std::nullopt, QStringLiteral("Kodak Portra 400"));
    // The three values are passed out of order, yet the numbers come out 12, 13, 14. Each numbered
    // frame prints four texts in order (number, marking, number, number with "A") and carries two
    // arrows.
    const FilmStripDecor::EdgePrint print = FilmStripDecor::edgePrint({77, 1, 39}, edge());
    EXPECT_EQ((QStringList{"12", marking, "12", "12A", "13", marking, "13", "13A", "14", marking, "14", "14A"}),
              texts(print));
    EXPECT_EQ(6, print.arrows.size());
    EXPECT_EQ(QPointF(1.3, 0.18), print.texts[0].topLeft);
    EXPECT_EQ(QPointF(6.6, 0.2), print.texts[1].topLeft);
    EXPECT_EQ(QPointF(3.2, 33.6), print.texts[2].topLeft);
    EXPECT_EQ(QPointF(21.2, 33.6), print.texts[3].topLeft);
    EXPECT_EQ(QPolygonF({QPointF(5.12, 0.82 - 0.312), QPointF(5.6, 0.82), QPointF(5.12, 0.82 + 0.312)}),
              print.arrows[0]);

    // With numbers hidden, each of the two frames prints only its marking and gets a single arrow.
    const FilmStripDecor::EdgePrint quiet = FilmStripDecor::edgePrint({1, 39}, edge({}, 0, false));
    EXPECT_EQ((QStringList{marking, marking}), texts(quiet));
    EXPECT_EQ(2, quiet.arrows.size());
    // The filter keeps texts that start with a digit, which drops the marking; a start number of 0
    // is still printed as "0".
    EXPECT_EQ((QStringList{"0", "0", "0A", "1", "1", "1A"}),
              texts(FilmStripDecor::edgePrint({1, 39}, edge({}, 0))).filter(QRegularExpression("^[0-9]")));
}

TEST(FilmStripDecor, LabelFallsBackToTheStock)
{
    const QString marking = FilmStockCatalog::printableLabel(std::nullopt, QStringLiteral("Kodak Portra 400"));
    struct Case {
        QString top, stock, printed;
    };
    // Covers an empty or blank top text (falls back to the stock label), a top text that is
    // trimmed, and an unknown stock printed as given.
    const Case cases[] = {
        {"", "Kodak Portra 400", marking},
        {"   ", "Kodak Portra 400", marking},
        {" MY ROLL ", "Kodak Portra 400", "MY ROLL"},
        {"", "Nonexistent 50", "Nonexistent 50"},
        // A text on the edge's one line: a break is one space, a control character is not printed.
        {"MY\r\nROLL\u0001\u007f", "Kodak Portra 400", "MY ROLL"},
        {"", "Homemade\n100\u0085ISO", "Homemade 100 ISO"},
    };
    for (const Case& c : cases) {
        FilmEdge e = edge(c.top, 1, false);
        e.stock = c.stock;
        // One frame with numbers hidden, so the label is the only text.
        EXPECT_EQ((QStringList{c.printed}), texts(FilmStripDecor::edgePrint({1}, e))) << c.top.toStdString();
    }
}

TEST(FilmStripDecor, LongTextsAreCutOnGraphemesAndShrunkToFit)
{
    // 45 family emoji: each is one user-perceived character of several code units.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    // Of the 45 emoji only 40 are kept, and the cut never splits one joined sequence.
    const FilmStripDecor::EdgePrint print = FilmStripDecor::edgePrint({1}, edge(family.repeated(45), 1, false));
    ASSERT_EQ(1, print.texts.size());
    EXPECT_EQ(family.repeated(40), print.texts[0].text);

    // Forty wide glyphs and a six-digit number force every text past its size limit, so all four
    // texts must shrink.
    const FilmStripDecor::EdgePrint wide = FilmStripDecor::edgePrint({1}, edge(QString(40, QChar(0x80F6)), 123456, true));
    ASSERT_EQ(4, wide.texts.size());
    EXPECT_LT(wide.texts[0].size, 1.25);
    EXPECT_LT(wide.texts[1].size, 1.1);
    for (const FilmStripDecor::EdgeText& t : wide.texts) {
        // Width limits per text: 3.2 for the number, 5 for the number with "A", 29 for the label.
        const double limit = t.text == "123456" ? 3.2 : t.text == "123456A" ? 5 : 29;
        const double width = TextBlock(t.text, FilmStripDecor::font(t.size)).size().width();
        EXPECT_LE(width, limit + 1e-6) << t.text.toStdString();
        EXPECT_LE(t.size, 1.25) << t.text.toStdString();
        if (t.size < 1.1) { // shrunk texts fill their limit
            EXPECT_GT(width, limit * 0.98) << t.text.toStdString();
        }
    }
}
