/*
 * Builds the inspector column: a SegmentedPicker over a QStackedWidget of three pages (the
 * templates gallery and the scrolled Adjust and Text forms), with an export slot below a hairline.
 * The choice of tab goes through WorkspaceState: a segment click sets the state's inspector tab,
 * and refresh reads it back to select both segment and page. The Adjust and Text pages are made of
 * empty slot layouts that the owner fills through the set methods; each call deletes what the slot
 * held before. Titles are stored as Texts and set again by retranslate on each language change.
 */
#include "workspace/editor/Inspector.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "panels/templates/TemplatesPage.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/Hairline.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"
#include "ui/TextEntry.h"
#include "ui/WorkspaceState.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Padding around the tab bar and around the form, and the gap between form sections, in pixels.
constexpr int tabBarSidePadding = 16;
constexpr int tabBarVerticalPadding = 12;
constexpr int formPadding = 16;
constexpr int sectionSpacing = 18;

// A vertical scroll page whose content lies on the column's surface.
QScrollArea* scrollPage(QWidget* content, const QString& name, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling: with setWidgetResizable the content follows the viewport's width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The column's surface shows through (setWidget turns the fill on).
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

// Makes an empty host widget without margins and returns its vertical layout; callers reach the
// host through parentWidget().
QVBoxLayout* slotLayout(QWidget* parent, const QString& name)
{
    auto* host = new QWidget(parent);
    host->setObjectName(name);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QLabel* sectionHeader(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(Typography::font(Typography::TextStyle::headline));
    Theme::bindForeground(label, Theme::ink);
    return label;
}

// The Style picker's title for each frame style; the empty string after the switch covers a value
// outside the listed cases.
QString styleTitle(FrameStyle style)
{
    switch (style) {
    case FrameStyle::simple:
        return AppLanguage::text("极简", "Minimal", "Minimal");
    case FrameStyle::instant:
        return AppLanguage::text("拍立得", "Instant", "Instantané");
    case FrameStyle::film:
        return AppLanguage::text("胶片", "Film", "Film");
    case FrameStyle::cinema:
        return AppLanguage::text("电影", "Cinema", "Cinéma");
    }
    return {};
}

} // namespace

Inspector::Inspector(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : TaveloSurface(parent)
    , model_(model)
    , state_(state)
    , tabs_(new SegmentedPicker(this))
    , pages_(new QStackedWidget(this))
    , templates_(new TemplatesPage(model, state, this))
{
    setObjectName(QStringLiteral("inspector-column"));
    tabs_->setObjectName(QStringLiteral("inspector-tabs"));
    pages_->setObjectName(QStringLiteral("inspector-pages"));
    // Each tab with its title and the page it shows, in the bar's order.
    tabPages_ = {
        {InspectorTab::templates, QStringLiteral("templates"), {"模板", "Templates", "Modèles"}, templates_},
        {InspectorTab::adjust, QStringLiteral("adjust"), {"调整", "Adjust", "Réglages"}, buildAdjustPage()},
        {InspectorTab::text, QStringLiteral("text"), {"文字", "Text", "Texte"}, buildTextPage()},
    };
    // Tags and pages are added in tabPages_ order, so segment i and stack page i belong to the
    // same tab; the segment titles are set later by retranslate.
    QStringList tags;
    for (const TabPage& tab : tabPages_) {
        tags << tab.tag;
        pages_->addWidget(tab.page);
    }
    tabs_->setSegments(tags, {});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tabRow = new QVBoxLayout;
    tabRow->setContentsMargins(tabBarSidePadding, tabBarVerticalPadding, tabBarSidePadding, tabBarVerticalPadding);
    tabRow->addWidget(tabs_);
    column->addLayout(tabRow);
    // Two hairlines enclose the page area, which has stretch 1, so the export slot stays at the
    // bottom at its own height.
    column->addWidget(new Hairline(Qt::Horizontal, this));
    column->addWidget(pages_, 1);
    column->addWidget(new Hairline(Qt::Horizontal, this));
    // The export slot lies outside pages_, so disabling the pages in refresh does not reach it.
    exportSlot_ = slotLayout(this, QStringLiteral("export-inspector"));
    column->addWidget(exportSlot_->parentWidget());

    // Ctrl+Z in a panel's field steps through the editor's history, as the toolbar does.
    TextEntry::useWindowHistory(pages_);

    // A click changes only the workspace state; the picker and the stack follow when
    // inspectorTabChanged calls refresh. A tag that matches no tab changes nothing.
    connect(tabs_, &SegmentedPicker::activated, this, [this](const QString& tag) {
        for (const TabPage& tab : tabPages_) {
            if (tab.tag == tag)
                state_.setInspectorTab(tab.tab);
        }
    });
    connect(&state_, &WorkspaceState::inspectorTabChanged, this, &Inspector::refresh);
    connect(&model_, &EditorModel::selectedChanged, this, &Inspector::refresh);
    connect(&model_, &EditorModel::photosChanged, this, &Inspector::refresh);
    connect(&model_, &EditorModel::busyChanged, this, &Inspector::refresh);
    // stylePicker_ exists only after buildAdjustPage has run inside the tabPages_ list above,
    // which is why this connect comes later. The index maps to a style through allCases, which
    // requires the items to be in that order.
    connect(stylePicker_, &QComboBox::activated, this,
            [this](int index) { writeStyle(allCases<FrameStyle>()[static_cast<size_t>(index)]); });
    LanguageObserver::watch(this, [this] { retranslate(); });
    // Run once now, so the tab, the enabled state and the style match the model before any signal
    // arrives.
    refresh();
}

QWidget* Inspector::content() const
{
    return pages_;
}

QWidget* Inspector::buildAdjustPage()
{
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(formPadding, formPadding, formPadding, formPadding);
    form->setSpacing(sectionSpacing);

    // Each section is a header over a slot's host widget; the header and its title are recorded so
    // retranslate can set the text.
    const auto section = [&](QVBoxLayout* slot, const AppLanguage::Texts& title) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        QLabel* header = sectionHeader(content);
        sectionHeaders_.append({header, title});
        box->addWidget(header);
        box->addWidget(slot->parentWidget());
        form->addLayout(box);
        return box;
    };
    canvasSlot_ = slotLayout(content, QStringLiteral("inspector-canvas-slot"));
    section(canvasSlot_, {"画布比例", "Canvas", "Canevas"});
    backgroundSlot_ = slotLayout(content, QStringLiteral("inspector-background-slot"));
    section(backgroundSlot_, {"背景", "Background", "Fond"});

    // Frame: the Style picker, then the frame panel's rows.
    auto* styleSection = new FormSection(content);
    styleSection->setObjectName(QStringLiteral("inspector-style-section"));
    stylePicker_ = new QComboBox(styleSection);
    stylePicker_->setObjectName(QStringLiteral("inspector-style"));
    // Measured again whenever the titles change language.
    stylePicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // One blank item per style, in allCases order; retranslate fills in the titles.
    for (size_t i = 0; i < allCases<FrameStyle>().size(); ++i)
        stylePicker_->addItem(QString());
    styleLabel_ = styleSection->addLabeledRow(stylePicker_);
    frameSlot_ = slotLayout(content, QStringLiteral("inspector-frame-slot"));
    // The Style section goes to index 0 of the Frame slot; place keeps that first item when it
    // replaces the frame rows.
    frameSlot_->insertWidget(0, styleSection);
    frameSlot_->setSpacing(8);
    section(frameSlot_, {"边框", "Frame", "Cadre"});

    alignmentSlot_ = slotLayout(content, QStringLiteral("inspector-position-slot"));
    section(alignmentSlot_, {"位置与对齐", "Position", "Position"});
    // The stretch holds the sections at the top when the page is taller than its content.
    form->addStretch(1);
    return scrollPage(content, QStringLiteral("inspector-adjust"), this);
}

QWidget* Inspector::buildTextPage()
{
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(formPadding, formPadding, formPadding, formPadding);
    form->setSpacing(sectionSpacing);
    informationSlot_ = slotLayout(content, QStringLiteral("inspector-information-slot"));
    form->addWidget(informationSlot_->parentWidget());
    textExtrasSlot_ = slotLayout(content, QStringLiteral("inspector-text-extras-slot"));
    form->addWidget(textExtrasSlot_->parentWidget());
    form->addStretch(1);
    return scrollPage(content, QStringLiteral("inspector-text"), this);
}

void Inspector::place(QVBoxLayout* slot, QWidget* widget)
{
    // The Frame slot keeps its Style picker at the top.
    const int keep = slot == frameSlot_ ? 1 : 0;
    // Removes every item after the kept ones and deletes both the widget and the layout item. For
    // the Frame slot keep is 1, so only the rows after the Style section go. A null widget leaves
    // the slot empty.
    while (slot->count() > keep) {
        QLayoutItem* item = slot->takeAt(keep);
        delete item->widget();
        delete item;
    }
    if (widget)
        slot->addWidget(widget);
}

void Inspector::setCanvasControls(QWidget* controls) { place(canvasSlot_, controls); }
void Inspector::setBackgroundControls(QWidget* controls) { place(backgroundSlot_, controls); }
void Inspector::setFrameControls(QWidget* controls) { place(frameSlot_, controls); }
void Inspector::setAlignmentControls(QWidget* controls) { place(alignmentSlot_, controls); }
void Inspector::setInformationControls(QWidget* controls) { place(informationSlot_, controls); }
void Inspector::setTextExtras(QWidget* extras) { place(textExtrasSlot_, extras); }
void Inspector::setExportPanel(QWidget* panel) { place(exportSlot_, panel); }

void Inspector::setStyleWriter(std::function<void(FrameStyle)> writer)
{
    styleWriter_ = std::move(writer);
}

void Inspector::writeStyle(FrameStyle style)
{
    // A writer set by the owner handles the pick entirely; otherwise the style is written to the
    // current photo's settings.
    if (styleWriter_) {
        styleWriter_(style);
        return;
    }
    const std::optional<PhotoItem> current = model_.current();
    // Without a current photo, default FrameSettings are used as the base.
    FrameSettings settings = current ? current->settings : FrameSettings{};
    // Choosing the style already in use records no undo step.
    if (settings.style == style)
        return;
    settings.style = style;
    // The checkpoint comes before the change, so the undo step holds the settings as they were.
    model_.checkpoint();
    model_.update(settings);
}

void Inspector::retranslate()
{
    QStringList titles;
    for (const TabPage& tab : tabPages_)
        titles << tab.title.text();
    tabs_->setTitles(titles);
    for (const SectionHeader& header : sectionHeaders_)
        header.label->setText(header.title.text());
    styleLabel_->setText(AppLanguage::text("样式", "Style", "Style"));
    // Item i gets the title of allCases()[i], the same order the activated handler uses to map an
    // index to a style.
    for (size_t i = 0; i < allCases<FrameStyle>().size(); ++i)
        stylePicker_->setItemText(static_cast<int>(i), styleTitle(allCases<FrameStyle>()[i]));
}

void Inspector::refresh()
{
    for (const TabPage& tab : tabPages_) {
        // Selects the segment and page whose tab matches the state; if none matches, the earlier
        // selection stays.
        if (tab.tab == state_.inspectorTab()) {
            tabs_->setCurrentTag(tab.tag);
            pages_->setCurrentWidget(tab.page);
        }
    }

    const std::optional<PhotoItem> current = model_.current();
    // Without a current photo both the tab bar and the pages are disabled; while the model is busy
    // only the pages are, so tabs can still be switched.
    tabs_->setEnabled(current.has_value());
    pages_->setEnabled(current.has_value() && !model_.busy());
    const FrameStyle style = current ? current->settings.style : FrameStyle::simple;
    // Keeps this programmatic selection from emitting the picker's signals. The index is the
    // style's integer value, and FrameStyle::simple is used when there is no photo.
    const QSignalBlocker blocker(stylePicker_);
    stylePicker_->setCurrentIndex(static_cast<int>(style));
}
