/*
 * Builds the settings dialog as a stack of two pages, a scrolling form and the usage guide, under
 * a header whose back button shows only while the guide is up. Each picker and the toggle write
 * into the shared Preferences as soon as the user acts. Preferences::changed then flows back
 * through refreshChoices, which sets the controls with their signals blocked so nothing is written
 * twice. retranslate rewrites every text and then re-runs refreshChoices and refreshLinks. Done
 * and continue-editing close the sheet by clearing the settings-sheet flag in WorkspaceState.
 */
#include "workspace/sheets/SettingsSheet.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "platform/DesktopOpener.h"
#include "platform/Preferences.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/Hairline.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloSurface.h"
#include "ui/controls/TaveloToggle.h"
#include "ui/dialogs/SheetHeader.h"
#include "ui/dialogs/UnopenedAlert.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Typography.h"
#include "ui/WorkspaceState.h"
#include "workspace/app/AppearanceChoice.h"
#include "workspace/app/SupportSite.h"
#include "workspace/start/UsageGuideView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Stored values of the language rows, in row order. refreshChoices finds the selected row by these
// values, and retranslate's titles are matched to the rows by position, so both lists must keep
// the same order.
const QStringList languageValues{QStringLiteral("system"), QStringLiteral("zh"), QStringLiteral("en"),
                                 QStringLiteral("fr")};

// An empty picker at least 170 wide that grows to fit its longest row; the caller adds the rows.
QComboBox* picker(const QString& objectName)
{
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setMinimumWidth(170);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// A form row button with a leading symbol, a label color and a left-aligned label. The header's
// back button is built with it too and then has its label recentred.
TaveloButton* rowButton(const QString& objectName, const QString& symbol, Theme::Color color)
{
    auto* button = new TaveloButton;
    button->setObjectName(objectName);
    button->setSymbol(symbol);
    button->setLabelColor(color);
    button->setLabelAlignment(Qt::AlignLeft);
    button->setHorizontalPadding(14); // level with the form's labels
    return button;
}

// Rewrites a picker's row titles in place, keeping its selection.
void retitle(QComboBox* combo, const QStringList& titles)
{
    // The loop stops at the shorter of the two counts. For example, 3 titles for 4 rows rewrites
    // rows 0 to 2 and leaves row 3 with its old text.
    const QSignalBlocker blocker(combo);
    for (int i = 0; i < titles.size() && i < combo->count(); ++i)
        combo->setItemText(i, titles[i]);
}

} // namespace

SettingsSheet::SettingsSheet(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : TaveloDialog(parent)
    , model_(model)
    , state_(state)
    , pages_(new QStackedWidget(this))
    , guide_(new UsageGuideView(this))
{
    setObjectName(QStringLiteral("settings-sheet"));
    resize(500, 640);
    setMinimumSize(420, 420);

    // The header, a hairline and the page stack are added in that order; only the stack stretches.
    QVBoxLayout* layout = contentColumn();
    layout->addWidget(buildHeader());
    layout->addWidget(new Hairline(Qt::Horizontal, this));
    layout->addWidget(pages_, 1);
    // The form must be page 0, because showGuide goes back to it through pages_->widget(0).
    pages_->addWidget(buildForm());
    pages_->addWidget(guide_);

    // These connects read done_ and back_, which buildHeader sets above, so they must come after
    // it.
    connect(done_, &QAbstractButton::clicked, this, [this] { state_.setSettingsSheet(false); });
    connect(back_, &QAbstractButton::clicked, this, [this] { showGuide(false); });
    // Only the keys this sheet shows are matched here, and any other key is ignored. The language
    // key is not among them; the texts follow the language through the LanguageObserver callback.
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        if (key == PreferenceKey::appearance || key == PreferenceKey::autoApplyLastStyle)
            refreshChoices();
        else if (key == PreferenceKey::supportSite)
            refreshLinks();
    });
    // A change of selection or of the photo set can change whether model_.current() has a value,
    // and that decides whether the continue-editing row shows.
    connect(&model_, &EditorModel::selectedChanged, this, &SettingsSheet::refreshLinks);
    connect(&model_, &EditorModel::photosChanged, this, &SettingsSheet::refreshLinks);
    LanguageObserver::watch(this, [this] { retranslate(); });
    // Selects the stored rows and starts on the form page, which also sets the header title.
    refreshChoices();
    showGuide(false);
}

QWidget* SettingsSheet::buildHeader()
{
    auto* bar = new SheetHeader(150, this);
    bar->setObjectName(QStringLiteral("settings-header"));
    // The back button's text is the settings title, set in retranslate.
    back_ = rowButton(QStringLiteral("settings-back"), QStringLiteral("chevron.left"), Theme::accent);
    back_->setLabelAlignment(Qt::AlignHCenter);
    title_ = bar->title();
    title_->setObjectName(QStringLiteral("settings-title"));
    // Done sits in the header's trailing slot and uses the prominent look.
    done_ = new TaveloButton(bar);
    done_->setObjectName(QStringLiteral("settings-done"));
    done_->setLook(TaveloButton::Look::prominent);
    done_->setMinimumWidth(64);
    bar->addLeading(back_);
    bar->addTrailing(done_);
    return bar;
}

QWidget* SettingsSheet::buildForm()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 18, 20, 24);
    column->setSpacing(22);

    appearanceSection_ = new FormSection(page);
    language_ = picker(QStringLiteral("language-picker"));
    // Rows start with empty titles and carry their stored value as item data; retranslate fills in
    // the titles.
    for (const QString& value : languageValues)
        language_->addItem(QString(), value);
    languageLabel_ = appearanceSection_->addLabeledRow(language_);
    appearance_ = picker(QStringLiteral("appearance-picker"));
    // Each appearance row holds its choice's rawValue as data. retranslate passes three titles,
    // which are matched to these rows by position.
    for (AppearanceChoice choice : Appearances::allCases())
        appearance_->addItem(QString(), Appearances::rawValue(choice));
    appearanceLabel_ = appearanceSection_->addLabeledRow(appearance_);
    column->addWidget(appearanceSection_);

    stylingSection_ = new FormSection(page);
    autoApply_ = new TaveloToggle;
    autoApply_->setObjectName(QStringLiteral("auto-last-style"));
    autoApplyLabel_ = stylingSection_->addLabeledRow(autoApply_);
    column->addWidget(stylingSection_);

    // The guide and link sections are not kept as members, because their texts live on the row
    // buttons.
    auto* guideSection = new FormSection(page);
    guideLink_ = rowButton(QStringLiteral("usage-guide-link"), QString(), Theme::ink);
    guideLink_->setTrailingSymbol(QStringLiteral("chevron.right"));
    continueEditing_ = rowButton(QStringLiteral("continue-editing"), QString(), Theme::accent);
    guideSection->addRow(guideLink_);
    guideSection->addRow(continueEditing_);
    column->addWidget(guideSection);

    auto* linkSection = new FormSection(page);
    support_ = rowButton(QStringLiteral("support-link"), QStringLiteral("questionmark.circle"), Theme::accent);
    privacy_ = rowButton(QStringLiteral("privacy-link"), QStringLiteral("hand.raised"), Theme::accent);
    linkSection->addRow(support_);
    linkSection->addRow(privacy_);
    column->addWidget(linkSection);

    privacyNote_ = new QLabel(page);
    privacyNote_->setObjectName(QStringLiteral("privacy-note"));
    privacyNote_->setFont(Typography::font(Typography::TextStyle::footnote));
    privacyNote_->setWordWrap(true);
    privacyNote_->setContentsMargins(14, 0, 14, 0);
    Theme::bindForeground(privacyNote_, Theme::inkSecondary);
    column->addWidget(privacyNote_);
    column->addStretch(1);

    // QComboBox::activated fires only when the user picks a row, so refreshChoices setting the
    // index does not write back. The value stored is the row's item data, not its title.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        Preferences::shared().setValue(PreferenceKey::language, language_->itemData(index).toString());
    });
    connect(appearance_, &QComboBox::activated, this, [this](int index) {
        Preferences::shared().setValue(PreferenceKey::appearance, appearance_->itemData(index).toString());
    });
    // toggled also fires when setChecked is called from code, which is why refreshChoices blocks
    // the toggle's signals.
    connect(autoApply_, &QAbstractButton::toggled, this,
            [](bool on) { Preferences::shared().setValue(PreferenceKey::autoApplyLastStyle, on); });
    connect(guideLink_, &QAbstractButton::clicked, this, [this] { showGuide(true); });
    // Turns editing on before closing the sheet.
    connect(continueEditing_, &QAbstractButton::clicked, this, [this] {
        state_.setEditing(true);
        state_.setSettingsSheet(false);
    });
    // When a page has no URL, openPage does nothing; refreshLinks hides that row in the same case.
    connect(support_, &QAbstractButton::clicked, this, [this] { openPage(SupportSite::helpPage()); });
    connect(privacy_, &QAbstractButton::clicked, this, [this] { openPage(SupportSite::privacyPage()); });

    // widgetResizable keeps the page at the scroll area's width, and with horizontal scrolling
    // off, the word-wrapped note wraps instead of scrolling.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    return scroll;
}

void SettingsSheet::openPage(const std::optional<QUrl>& page)
{
    // A missing page returns quietly, with no alert.
    if (!page)
        return;
    // If nothing could open the URL, the callback shows an UnopenedAlert that gives the address as
    // text. The lambda holds its own copy of the URL.
    DesktopOpener::open(*page, this, [this, url = *page] {
        UnopenedAlert::show(this, QStringLiteral("support"),
                            {SupportSite::unopenedTitle(), SupportSite::unopenedText(url), url.toString(),
                             UnopenedAlert::Place::address});
    });
}

void SettingsSheet::showGuide(bool shown)
{
    // Only the guide page shows the back button; the title switches between the guide's title and
    // the settings title.
    pages_->setCurrentWidget(shown ? static_cast<QWidget*>(guide_) : pages_->widget(0));
    back_->setVisible(shown);
    title_->setText(shown ? UsageGuideView::title() : AppLanguage::text("设置", "Settings", "Réglages"));
}

void SettingsSheet::retranslate()
{
    const QString settingsTitle = AppLanguage::text("设置", "Settings", "Réglages");
    setWindowTitle(settingsTitle);
    // Re-applies the current page so that the header title is retranslated as well.
    showGuide(pages_->currentWidget() == guide_);
    back_->setText(settingsTitle);
    done_->setText(AppLanguage::text("完成", "Done", "OK"));

    const QString system = AppLanguage::text("跟随系统", "System", "Système");
    languageLabel_->setText(AppLanguage::text("语言", "Language", "Langue"));
    // The titles follow the order of languageValues. The language names stay in their own language
    // whatever the app language is.
    retitle(language_, {system, QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("Français")});
    appearanceLabel_->setText(AppLanguage::text("外观", "Appearance", "Apparence"));
    retitle(appearance_, {system, AppLanguage::text("浅色", "Light", "Clair"), AppLanguage::text("夜间", "Dark", "Sombre")});

    autoApplyLabel_->setText(AppLanguage::text("新照片自动套用上次风格", "Apply last style to new photos",
                                               "Appliquer le dernier style aux nouvelles photos"));
    // The toggle's accessible name copies its row label, so assistive tools read the same words.
    autoApply_->setAccessibleName(autoApplyLabel_->text());
    stylingSection_->setFooter(AppLanguage::text("编辑中添加的照片会套用当前风格。",
                                                 "Photos added while editing take the current style.",
                                                 "Les photos ajoutées en cours d’édition prennent le style actuel."));
    guideLink_->setText(UsageGuideView::title());
    continueEditing_->setText(
        AppLanguage::text("继续上次编辑", "Continue last edit", "Reprendre la dernière édition"));
    support_->setText(AppLanguage::text("帮助与支持", "Help & Support", "Aide et assistance"));
    privacy_->setText(AppLanguage::text("隐私政策", "Privacy Policy", "Politique de confidentialité"));
    privacyNote_->setText(AppLanguage::text(
        "所有图片在本机处理，不上传服务器。导出不包含定位元数据，也不添加 App 水印。",
        "Images are processed locally. Exports contain no GPS metadata or app watermark.",
        "Les images sont traitées sur l’appareil. Les exports ne contiennent ni position GPS ni filigrane."));
    // Ends by syncing the selections and the row visibility with the preferences and the model
    // again.
    refreshChoices();
    refreshLinks();
}

void SettingsSheet::refreshChoices()
{
    // All three blockers live until the end of the method, so the writes below never reach the
    // activated or toggled handlers.
    const QSignalBlocker languageBlocker(language_);
    const QSignalBlocker appearanceBlocker(appearance_);
    const QSignalBlocker toggleBlocker(autoApply_);
    // A stored value outside the rows selects no row; it is shown, not rewritten.
    language_->setCurrentIndex(
        language_->findData(Preferences::shared().string(PreferenceKey::language, QStringLiteral("system"))));
    // With no stored value both pickers fall back to "system". A stored value such as "de" makes
    // findData return -1, and setCurrentIndex(-1) shows an empty picker.
    appearance_->setCurrentIndex(
        appearance_->findData(Preferences::shared().string(PreferenceKey::appearance, QStringLiteral("system"))));
    // Automatic styling defaults to on when nothing is stored.
    autoApply_->setChecked(Preferences::shared().boolean(PreferenceKey::autoApplyLastStyle, true));
}

void SettingsSheet::refreshLinks()
{
    // Continue-editing shows only while the model has a current photo.
    continueEditing_->setVisible(model_.current().has_value());
    support_->setVisible(SupportSite::helpPage().has_value());
    privacy_->setVisible(SupportSite::privacyPage().has_value());
}
