/*
 * Checks that the usage guide relabels every label at once when the language preference changes,
 * and that each language describes mouse, trackpad and keyboard gestures only. Texts are gathered
 * from all labels of the guide, whether or not they are shown.
 */
#include "platform/Preferences.h"
#include "support/TestSupport.h"
#include "workspace/start/UsageGuideView.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Collects every QLabel under the widget, hidden ones included, with no visibility check.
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

    // The same guide object is checked after the preference changes, so its labels must follow
    // without being rebuilt.
    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("fr"));
    const QStringList french = texts(guide);
    EXPECT_EQ(UsageGuideView::title(), QStringLiteral("Utiliser Tavelo"));
    for (const char* expected : {"Pour commencer", "Gestes utiles", "Mon style", "Créateur", "Choisir un modèle",
                                 "Double-cliquez sur un texte visible pour le modifier.", "Xiaohongshu", "Instagram"})
        EXPECT_TRUE(french.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(french.contains(QStringLiteral("Getting started")));

    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("zh"));
    const QStringList chinese = texts(guide);
    // In Chinese the Xiaohongshu label changes to its Chinese name while Instagram stays as it is.
    EXPECT_TRUE(chinese.contains(QStringLiteral("小红书")));
    EXPECT_FALSE(chinese.contains(QStringLiteral("Xiaohongshu")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("Instagram")));
}

// Desktop wording in every language: a mouse, trackpad and keyboard, no
// touch screen.
TEST(UsageGuideView, GesturesAreTheDesktopOnes)
{
    struct Case {
        const char* language;
        std::vector<const char*> rows;
    };
    const Case cases[] = {
        {"en",
         {"Drag a photo on the canvas to move it; pinch on a trackpad or hold Ctrl and scroll to resize.",
          "Double-click visible text to open its editor.", "Click a style card’s delete button to delete it."}},
        {"fr",
         {"Faites glisser la photo pour la déplacer ; pincez sur le pavé tactile ou maintenez Ctrl en faisant défiler "
          "pour la redimensionner.",
          "Double-cliquez sur un texte visible pour le modifier.",
          "Cliquez sur le bouton de suppression d’une carte pour la supprimer."}},
        {"zh",
         {"在画面上拖动照片改变位置，在触控板上双指捏合或按住 Ctrl 滚动鼠标滚轮来缩放。",
          "双击画面上的文字，直接进入对应文字编辑。", "点击风格卡片上的删除按钮可将其删除。"}},
    };
    for (const Case& c : cases) {
        const ScopedLanguage language(QString::fromLatin1(c.language));
        // A new guide is built under each language, unlike the first test, which relabels one
        // guide.
        const UsageGuideView guide;
        const QStringList shown = texts(guide);
        for (const char* row : c.rows)
            EXPECT_TRUE(shown.contains(QString::fromUtf8(row))) << c.language << ": " << row;
        // Searches the joined text, so a touch word found inside any row, not only a whole label,
        // fails the case.
        for (const char* touch : {"tap", "Long-press", "Touchez", "长按"})
            EXPECT_FALSE(shown.join(u'\n').contains(QString::fromUtf8(touch))) << c.language << ": " << touch;
    }
}
