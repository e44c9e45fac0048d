#include "platform/Preferences.h"
#include "support/TestSupport.h"
#include "workspace/UsageGuideView.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

QStringList texts(const QWidget& widget)
{
    QStringList result;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        result << label->text();
    return result;
}

} // namespace

TEST(UsageGuideView, EveryTextFollowsTheLanguageAtOnce)
{
    ScopedLanguage english(QStringLiteral("en"));
    UsageGuideView guide;
    EXPECT_EQ(UsageGuideView::title(), QStringLiteral("How to use Tavelo"));
    EXPECT_TRUE(texts(guide).contains(QStringLiteral("Getting started")));
    EXPECT_TRUE(texts(guide).contains(QStringLiteral("Xiaohongshu")));

    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("fr"));
    const QStringList french = texts(guide);
    EXPECT_EQ(UsageGuideView::title(), QStringLiteral("Utiliser Tavelo"));
    for (const char* expected : {"Pour commencer", "Gestes utiles", "Mon style", "Créateur", "Choisir un modèle",
                                 "Touchez deux fois un texte visible pour le modifier.", "Xiaohongshu", "Instagram"})
        EXPECT_TRUE(french.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(french.contains(QStringLiteral("Getting started")));

    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("zh"));
    const QStringList chinese = texts(guide);
    EXPECT_TRUE(chinese.contains(QStringLiteral("小红书")));
    EXPECT_FALSE(chinese.contains(QStringLiteral("Xiaohongshu")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("Instagram")));
}
