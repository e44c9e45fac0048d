#include "platform/Appearance.h"
#include "platform/Preferences.h"
#include "ui/style/Theme.h"
#include "workspace/app/AppearanceChoice.h"
#include "workspace/app/TaveloApp.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class AppearanceFixture : public ::testing::Test {
protected:
    void SetUp() override { TaveloApp::followAppearance(); }
    void TearDown() override
    {
        Appearance::shared().setSystemDarkForTesting(std::nullopt);
        Preferences::shared().remove(PreferenceKey::appearance);
    }
};

} // namespace

TEST(AppearanceChoice, ExactRawValues)
{
    EXPECT_EQ(Appearances::fromRaw(QStringLiteral("dark")), AppearanceChoice::dark);
    EXPECT_EQ(Appearances::fromRaw(QStringLiteral("Dark")), std::nullopt);
    EXPECT_EQ(Appearances::fromRaw(QString()), std::nullopt);
    QStringList raws;
    for (AppearanceChoice c : Appearances::allCases())
        raws << Appearances::rawValue(c);
    EXPECT_EQ(raws, (QStringList{"system", "light", "dark"}));
}

TEST_F(AppearanceFixture, StoredValueChoosesTheSchemeLive)
{
    struct Case {
        const char* stored;
        bool systemDark;
        bool expectedDark;
    };
    const Case cases[] = {
        {"dark", false, true},   {"light", true, false}, {"system", true, true},  {"system", false, false},
        {"Dark", false, false},  {"Dark", true, true},   {"DARK", false, false},  {"", true, true},
        {"light ", true, true},  {"sombre", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\", system " + (c.systemDark ? "dark" : "light"));
        Appearance::shared().setSystemDarkForTesting(c.systemDark);
        Preferences::shared().setValue(PreferenceKey::appearance, QString::fromUtf8(c.stored));
        EXPECT_EQ(Theme::isDark(), c.expectedDark);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  c.expectedDark ? Theme::dark(Theme::canvas) : Theme::light(Theme::canvas));
    }
}

TEST_F(AppearanceFixture, SystemSwitchReachesOnlyWindowsThatFollowIt)
{
    Appearance::shared().setSystemDarkForTesting(false);
    Preferences::shared().setValue(PreferenceKey::appearance, QStringLiteral("system"));
    EXPECT_FALSE(Theme::isDark());
    Appearance::shared().setSystemDarkForTesting(true);
    EXPECT_TRUE(Theme::isDark());

    Preferences::shared().setValue(PreferenceKey::appearance, QStringLiteral("light"));
    EXPECT_FALSE(Theme::isDark());
    Appearance::shared().setSystemDarkForTesting(false);
    Appearance::shared().setSystemDarkForTesting(true);
    EXPECT_FALSE(Theme::isDark());
}
