/*
 * Checks how AppLanguage settles on a language from the stored language preference and the
 * system's preferred languages, and how text() picks one of its three forms. It also checks two
 * rules of Preferences: a write that changes nothing emits no signal, and boolean() falls back
 * when the stored value is not a boolean. Each test removes the keys it wrote.
 */
#include "document/AppLanguage.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

// Installs a preferred-language list for its own lifetime and clears it on destruction, so each
// case sees only its own list.
struct PreferredLanguages {
    explicit PreferredLanguages(QStringList list) { AppLanguage::setPreferredLanguagesForTesting(std::move(list)); }
    ~PreferredLanguages() { AppLanguage::setPreferredLanguagesForTesting(std::nullopt); }
};

} // namespace

TEST(AppLanguage, ChoiceAndSystemFallback)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        QStringList preferred;
        AppLanguage::Code expected;
    };
    // Across the table, an absent or unrecognised stored value acts like system. System takes the
    // language of the first preferred entry by its lower-case prefix, or English otherwise. So
    // de-DE ahead of fr-FR gives English, and ZH with fr-CA gives French.
    const Case cases[] = {
        {"absent key, Traditional Chinese first", std::nullopt, {"zh-Hant-TW", "en-US"}, AppLanguage::zh},
        {"system, French", QStringLiteral("system"), {"fr-FR"}, AppLanguage::fr},
        {"only the first entry counts", QStringLiteral("system"), {"de-DE", "fr-FR"}, AppLanguage::en},
        {"explicit French wins", QStringLiteral("fr"), {"zh-CN"}, AppLanguage::fr},
        {"explicit Chinese", QStringLiteral("zh"), {"en-US"}, AppLanguage::zh},
        {"upper case is not a code", QStringLiteral("ZH"), {"fr-CA"}, AppLanguage::fr},
        {"a word is not a code", QStringLiteral("english"), {"zh-Hans-CN"}, AppLanguage::zh},
        {"no preferred languages", QStringLiteral("system"), {}, AppLanguage::en},
        {"prefix test is case-sensitive", QStringLiteral("system"), {"FR-fr"}, AppLanguage::en},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferredLanguages preferred(c.preferred);
        if (c.stored)
            Preferences::shared().setValue(PreferenceKey::language, *c.stored);
        else
            Preferences::shared().remove(PreferenceKey::language);
        EXPECT_EQ(AppLanguage::current(), c.expected);
    }
    // Leaves no stored language behind for later tests.
    Preferences::shared().remove(PreferenceKey::language);
}

TEST(AppLanguage, TextPicksTheCurrentForm)
{
    PreferredLanguages preferred({"en-US"});
    ScopedLanguage french(QStringLiteral("fr"));
    // The forms are given as Chinese, English, French. Each call reads the preference anew, so the
    // writes below change the result at once.
    EXPECT_EQ(AppLanguage::text("提示", "Notice", "Information"), QStringLiteral("Information"));
    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("zh"));
    EXPECT_EQ(AppLanguage::text("提示", "Notice", "Information"), QStringLiteral("提示"));
    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("system"));
    EXPECT_EQ(AppLanguage::text("提示", "Notice", "Information"), QStringLiteral("Notice"));
}

TEST(Preferences, SignalsChangesOnly)
{
    int changes = 0;
    QString lastKey;
    auto connection = QObject::connect(&Preferences::shared(), &Preferences::changed,
                                       [&](const QString& key) { ++changes; lastKey = key; });
    // The second write stores the same value, so changed is emitted once, naming the key.
    Preferences::shared().setValue(PreferenceKey::appearance, QStringLiteral("dark"));
    Preferences::shared().setValue(PreferenceKey::appearance, QStringLiteral("dark"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lastKey, PreferenceKey::appearance);
    Preferences::shared().remove(PreferenceKey::appearance);
    QObject::disconnect(connection);
}

TEST(Preferences, BooleanFallsBackOnOtherValues)
{
    Preferences& p = Preferences::shared();
    // With the key absent, the fallback is returned. A stored false overrides it, and a stored
    // string that is not a boolean gives the fallback again.
    EXPECT_TRUE(p.boolean(PreferenceKey::autoApplyLastStyle, true));
    p.setValue(PreferenceKey::autoApplyLastStyle, false);
    EXPECT_FALSE(p.boolean(PreferenceKey::autoApplyLastStyle, true));
    p.setValue(PreferenceKey::autoApplyLastStyle, QStringLiteral("maybe"));
    EXPECT_TRUE(p.boolean(PreferenceKey::autoApplyLastStyle, true));
    p.remove(PreferenceKey::autoApplyLastStyle);
}
