/*
 * Checks the fixed list of photography quotes and how a quote picks its text by language. It also
 * checks the starting appearance, delay and motion of a reward entrance for each index and for
 * reduced motion.
 */
#include "export/success/PhotographyQuotes.h"
#include "export/success/RewardEntrance.h"
#include "support/TestSupport.h"

#include <QSet>

namespace {

// Distinct sets catch duplicate ids and duplicate English texts, and every quote must carry a
// French text. The value from `random()` must be one of the listed ids.
TEST(PhotographyQuotes, ThirtyCompleteEntriesWithDistinctIds)
{
    const QList<PhotographyQuote>& all = PhotographyQuotes::all();
    ASSERT_EQ(all.size(), 30);
    QSet<QUuid> ids;
    QSet<QString> texts;
    for (const PhotographyQuote& q : all) {
        ids.insert(q.id);
        texts.insert(q.en);
        for (const QString& field : {q.zh, q.en, q.zhAuthor, q.enAuthor})
            EXPECT_FALSE(field.trimmed().isEmpty());
        ASSERT_TRUE(q.fr.has_value());
        EXPECT_FALSE(q.fr->trimmed().isEmpty());
    }
    EXPECT_EQ(ids.size(), 30);
    EXPECT_EQ(texts.size(), 30);
    EXPECT_TRUE(ids.contains(PhotographyQuotes::random().id));
}

// A quote without French text falls back to English for "fr", and the author line is the author
// prefixed with "— ".
TEST(PhotographyQuotes, TextAndAuthorFollowTheLanguage)
{
    PhotographyQuote q{QUuid::createUuid(), "中", "en", "作者", "Author", std::nullopt};
    const struct {
        const char* language;
        const char* text;
        const char* author;
    } cases[] = {{"zh", "中", "— 作者"}, {"en", "en", "— Author"}, {"fr", "en", "— Author"}};
    for (const auto& c : cases) {
        // The scoped language is reset at the end of each loop pass, before the next case sets its
        // own.
        const ScopedLanguage language{QString::fromUtf8(c.language)};
        EXPECT_EQ(q.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(q.authorLine(), QString::fromUtf8(c.author));
    }
    q.fr = QStringLiteral("fr");
    const ScopedLanguage french{QStringLiteral("fr")};
    EXPECT_EQ(q.text(), QStringLiteral("fr"));
}

// The delay grows 70 ms a step: index 3 waits 150 + 3 × 70 = 360 ms. The third appearance value
// flips sign with the index's parity. Reduced motion starts at rest with no delay and a 200 ms
// motion.
TEST(RewardEntrance, StartingAppearanceDelayAndCurve)
{
    const struct {
        int index;
        bool reduced;
        RewardEntrance::Appearance start;
        int delayMs;
    } cases[] = {
        {0, false, {0, {0, 36}, 4, 0.92}, 150},
        {1, false, {0, {0, 36}, -4, 0.92}, 220},
        {2, false, {0, {0, 36}, 4, 0.92}, 290},
        {3, false, {0, {0, 36}, -4, 0.92}, 360},
        {3, true, {0, {0, 0}, 0, 1}, 0},
    };
    for (const auto& c : cases) {
        RewardEntrance e{false, c.index, c.reduced};
        EXPECT_EQ(e.appearance(), c.start) << c.index;
        EXPECT_EQ(e.delayMs(), c.delayMs) << c.index;
        EXPECT_EQ(e.motion().durationMs, c.reduced ? 200 : Motion::spring(0.55, 0.72).durationMs);
        // Once the entrance is active, its appearance is the default one whatever the index or
        // motion setting.
        e.active = true;
        EXPECT_EQ(e.appearance(), RewardEntrance::Appearance{}) << "at rest";
    }
}

} // namespace
