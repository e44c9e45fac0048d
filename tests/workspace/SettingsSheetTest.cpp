/*
 * Tests the settings sheet shown over the workspace fixture's window and the SupportSite helpers
 * behind its links. Each fixture test opens the sheet through the state, finds it by object name
 * and drives its pickers, toggle and buttons as a person would. It checks the results in the
 * shared Preferences, in label texts and in the addresses handed to DesktopOpener. The appearance,
 * auto-apply and support-site preferences are removed before and after each test, so every test
 * starts from their defaults. The last two tests call SupportSite directly, with no sheet.
 */
#include "WorkspaceFixture.h"

#include "platform/DesktopOpener.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloToggle.h"
#include "workspace/app/SupportSite.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>

namespace {

// Receives the web addresses the application hands to the desktop, which
// opens them or not.
class OpenedUrls {
public:
    // Replaces the desktop with a handler that records each address and answers `opens`; the
    // lambda captures this, so the object must outlive every click that opens a page.
    explicit OpenedUrls(bool opens = true)
    {
        DesktopOpener::setHandlerForTesting([this, opens](const QUrl& url) {
            urls << url;
            return opens;
        });
    }
    // Hands the opener an empty handler again, so no later click writes into this destroyed
    // object's list.
    ~OpenedUrls() { DesktopOpener::setHandlerForTesting({}); }
    QList<QUrl> urls;
};

class SettingsSheetTest : public WorkspaceFixture {
protected:
    // The removals come before the sheet opens, so it reads default values; the ASSERTs stop the
    // test when no visible dialog has the expected name.
    void SetUp() override
    {
        Preferences::shared().remove(PreferenceKey::appearance);
        Preferences::shared().remove(PreferenceKey::autoApplyLastStyle);
        Preferences::shared().remove(PreferenceKey::supportSite);
        state->setSettingsSheet(true);
        sheet = find<QDialog>(QStringLiteral("settings-sheet"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible());
    }
    void TearDown() override
    {
        Preferences::shared().remove(PreferenceKey::appearance);
        Preferences::shared().remove(PreferenceKey::autoApplyLastStyle);
        Preferences::shared().remove(PreferenceKey::supportSite);
    }
    // Searches only the sheet's children, so a widget of the same name in the window behind is
    // never matched; returns null when nothing has that name and type.
    template <typename T = QWidget>
    T* inSheet(const char* name) const
    {
        return sheet->findChild<T*>(QString::fromLatin1(name));
    }
    // Label texts come first, then button texts; isVisibleTo(sheet) drops widgets on hidden pages
    // of the sheet, and callers only use contains, so the order does not matter.
    QStringList visibleTexts() const
    {
        QStringList texts;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            if (label->isVisibleTo(sheet))
                texts << label->text();
        for (const TaveloButton* button : sheet->findChildren<TaveloButton*>())
            if (button->isVisibleTo(sheet))
                texts << button->text();
        return texts;
    }
    // Focus goes to the combo first so the key clicks reach it; positive steps press Down and
    // negative press Up, |steps| times, so -3 is three Up presses and 0 presses nothing.
    void choose(const char* picker, int steps)
    {
        auto* combo = inSheet<QComboBox>(picker);
        combo->setFocus();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(combo, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

    QDialog* sheet = nullptr;
};

} // namespace

TEST_F(SettingsSheetTest, ChoosingALanguageRelabelsEverythingAtOnce)
{
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Settings")));
    EXPECT_EQ(inSheet<QComboBox>("language-picker")->currentText(), QStringLiteral("English"));

    // One Down from English selects Français, stored as the code "fr" rather than the shown name.
    choose("language-picker", +1); // English -> Français
    EXPECT_EQ(Preferences::shared().string(PreferenceKey::language), QStringLiteral("fr"));
    const QStringList french = visibleTexts();
    // These texts are checked right after the key press, with no wait, so relabelling must happen
    // within that one change.
    for (const char* expected : {"Réglages", "OK", "Langue", "Apparence", "Appliquer le dernier style aux nouvelles photos",
                                 "Les photos ajoutées en cours d’édition prennent le style actuel.", "Utiliser Tavelo",
                                 "Aide et assistance", "Politique de confidentialité",
                                 "Les images sont traitées sur l’appareil. Les exports ne contiennent ni position GPS "
                                 "ni filigrane."})
        EXPECT_TRUE(french.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(french.contains(QStringLiteral("Settings")));
    EXPECT_EQ(inSheet<QComboBox>("appearance-picker")->itemText(2), QStringLiteral("Sombre"));
    EXPECT_EQ(inSheet<QComboBox>("language-picker")->itemText(0), QStringLiteral("Système"));
    // The window behind the sheet follows too.
    EXPECT_EQ(find<TaveloButton>("add-photos")->text(), QStringLiteral("Ajouter"));

    // Three Up presses from Français reach the top row, which is Système as checked above, stored
    // as "system".
    choose("language-picker", -3); // back to the follow-the-system row
    EXPECT_EQ(Preferences::shared().string(PreferenceKey::language), QStringLiteral("system"));
}

TEST_F(SettingsSheetTest, AppearanceAndAutomaticStylingAreStoredExactly)
{
    EXPECT_EQ(inSheet<QComboBox>("appearance-picker")->currentIndex(), 0);
    // From index 0, two Down presses reach index 2, stored as "dark"; one Up then lands on index
    // 1, "light".
    choose("appearance-picker", +2);
    EXPECT_EQ(Preferences::shared().string(PreferenceKey::appearance), QStringLiteral("dark"));
    choose("appearance-picker", -1);
    EXPECT_EQ(Preferences::shared().string(PreferenceKey::appearance), QStringLiteral("light"));

    // A value from elsewhere that names no row selects none.
    Preferences::shared().setValue(PreferenceKey::appearance, QStringLiteral("Dark"));
    // "Dark" differs from the stored "dark" only in case, yet it matches no row, so the picker
    // clears its selection to -1.
    EXPECT_EQ(inSheet<QComboBox>("appearance-picker")->currentIndex(), -1);

    auto* toggle = inSheet<TaveloToggle>("auto-last-style");
    // The toggle starts on because SetUp removed its key; one click turns it off both in
    // Preferences and in what EditorModel reports.
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(Preferences::shared().value(PreferenceKey::autoApplyLastStyle).toBool(), false);
    EXPECT_FALSE(EditorModel::autoApplyLastStyle());
}

TEST_F(SettingsSheetTest, ContinueLastEditOnlyWithAPhotoAndItClosesTheSheet)
{
    // With no photo the continue row is hidden while the guide link shows; adding one photo makes
    // the row visible.
    EXPECT_FALSE(inSheet("continue-editing")->isVisibleTo(sheet));
    EXPECT_TRUE(inSheet("usage-guide-link")->isVisibleTo(sheet));
    addPhotos({QStringLiteral("A")});
    ASSERT_TRUE(inSheet("continue-editing")->isVisibleTo(sheet));
    QTest::mouseClick(inSheet("continue-editing"), Qt::LeftButton);
    // Lets the closed sheet be destroyed, so the lookup below finds no dialog named
    // settings-sheet.
    flushDeletes();
    EXPECT_TRUE(state->editing());
    EXPECT_FALSE(state->settingsSheet());
    EXPECT_EQ(find<QDialog>(QStringLiteral("settings-sheet")), nullptr);
}

TEST_F(SettingsSheetTest, GuideOpensInsideTheSheetAndDoneCloses)
{
    // The guide replaces the settings page inside the same dialog and takes over its title; back
    // restores the settings title.
    QTest::mouseClick(inSheet("usage-guide-link"), Qt::LeftButton);
    EXPECT_TRUE(inSheet("usage-guide")->isVisibleTo(sheet));
    EXPECT_EQ(inSheet<QLabel>("settings-title")->text(), QStringLiteral("How to use Tavelo"));
    QTest::mouseClick(inSheet("settings-back"), Qt::LeftButton);
    EXPECT_EQ(inSheet<QLabel>("settings-title")->text(), QStringLiteral("Settings"));

    QTest::mouseClick(inSheet("settings-done"), Qt::LeftButton);
    flushDeletes();
    EXPECT_FALSE(state->settingsSheet());
    EXPECT_EQ(find<QDialog>(QStringLiteral("settings-sheet")), nullptr);
}

TEST_F(SettingsSheetTest, LinksWithoutAWebAddressAreLeftOut)
{
    EXPECT_TRUE(inSheet("support-link")->isVisibleTo(sheet));
    // This value has no scheme, so no page address can be built and both links hide, as they read
    // the same preference.
    Preferences::shared().setValue(PreferenceKey::supportSite, QStringLiteral("not an address/"));
    EXPECT_FALSE(inSheet("support-link")->isVisibleTo(sheet));
    EXPECT_FALSE(inSheet("privacy-link")->isVisibleTo(sheet));
}

TEST_F(SettingsSheetTest, HelpAndPrivacyOpenTheLanguagesPages)
{
    OpenedUrls opened;
    // The first click runs in the language left by earlier steps and gets no language folder;
    // after switching to zh both help and privacy gain a zh/ folder.
    Preferences::shared().setValue(PreferenceKey::supportSite, QStringLiteral("https://help.example.org/"));
    QTest::mouseClick(inSheet("support-link"), Qt::LeftButton);
    Preferences::shared().setValue(PreferenceKey::language, QStringLiteral("zh"));
    QTest::mouseClick(inSheet("support-link"), Qt::LeftButton);
    QTest::mouseClick(inSheet("privacy-link"), Qt::LeftButton);
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl(QStringLiteral("https://help.example.org/index.html")),
                                        QUrl(QStringLiteral("https://help.example.org/zh/index.html")),
                                        QUrl(QStringLiteral("https://help.example.org/zh/privacy.html"))}));
    // The sheet stays open.
    EXPECT_TRUE(sheet->isVisible());
}

// Where nothing on the desktop opens the page, the sheet says so and gives
// its address to copy.
TEST_F(SettingsSheetTest, APageNothingOpenedIsToldWithItsAddress)
{
    // Every open reports failure, so the sheet must show its own alert instead.
    const OpenedUrls opened(false);
    Preferences::shared().setValue(PreferenceKey::supportSite, QStringLiteral("https://help.example.org/"));
    QTest::mouseClick(inSheet("support-link"), Qt::LeftButton);
    QDialog* alert = nullptr;
    // The alert may only appear after the click returns, hence the polling.
    ASSERT_TRUE(waitUntil([&] {
        alert = sheet->findChild<QDialog*>(QStringLiteral("support-unanswered"));
        return alert && alert->isVisible();
    }));
    QStringList texts;
    for (const QLabel* label : alert->findChildren<QLabel*>())
        texts << label->text();
    // Joining the texts with | puts every label of the alert in the failure message.
    EXPECT_TRUE(texts.contains(QStringLiteral("Nothing could open the page"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Open “https://help.example.org/index.html” in your web browser.")))
        << texts.join(u'|').toStdString();
    // Copying puts exactly the address that failed on the clipboard and closes the alert, while
    // the sheet stays.
    QTest::mouseClick(alert->findChild<TaveloButton*>(QStringLiteral("support-copy-location")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://help.example.org/index.html"));
    EXPECT_TRUE(waitUntil([&] { return !sheet->findChild<QDialog*>(QStringLiteral("support-unanswered")); }));
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
}

TEST(SupportSite, AnUnopenedPageInEveryLanguage)
{
    const QUrl page(QStringLiteral("https://help.example.org/zh/index.html"));
    const struct {
        const char* language;
        QString expected;
    } cases[] = {
        {"en", QStringLiteral("Nothing could open the page|Open “https://help.example.org/zh/index.html” in your web "
                              "browser.")},
        {"zh", QStringLiteral("无法打开网页|请在网页浏览器中打开“https://help.example.org/zh/index.html”。")},
        {"fr", QStringLiteral("Rien n’a pu ouvrir la page|Ouvrez «\u00a0https://help.example.org/zh/index.html\u00a0» "
                              "dans votre navigateur web.")},
    };
    for (const auto& c : cases) {
        // Holds the language for one case; the expected French text uses no-break spaces inside
        // the guillemets.
        const ScopedLanguage language{QString::fromUtf8(c.language)};
        EXPECT_EQ(SupportSite::unopenedTitle() + u'|' + SupportSite::unopenedText(page), c.expected) << c.language;
    }
}

TEST(SupportSite, PagesByLanguage)
{
    // The base ends in a folder; zh inserts zh/ after it for any page, while en and fr add
    // nothing.
    const QString base = QStringLiteral("https://help.example.org/tavelo/");
    struct Case {
        AppLanguage::Code language;
        const char* page;
        const char* expected;
    };
    const Case cases[] = {
        {AppLanguage::en, "index.html", "https://help.example.org/tavelo/index.html"},
        {AppLanguage::fr, "index.html", "https://help.example.org/tavelo/index.html"},
        {AppLanguage::zh, "index.html", "https://help.example.org/tavelo/zh/index.html"},
        {AppLanguage::zh, "privacy.html", "https://help.example.org/tavelo/zh/privacy.html"},
        {AppLanguage::en, "privacy.html", "https://help.example.org/tavelo/privacy.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SupportSite::page(base, QString::fromLatin1(c.page), c.language),
                  QUrl(QString::fromLatin1(c.expected)));
    // An empty base, one without a scheme, an ftp base, one with an empty host and a javascript
    // base each yield no page.
    for (const char* bad : {"", "help/", "ftp://files.example.org/", "https:///", "javascript:alert(1)//"})
        EXPECT_EQ(SupportSite::page(QString::fromLatin1(bad), QStringLiteral("index.html"), AppLanguage::en),
                  std::nullopt)
            << bad;
}

