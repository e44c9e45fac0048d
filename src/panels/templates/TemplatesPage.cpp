/*
 * Builds the inspector's Templates tab inside a scroll area: a grid of cards in row-major order,
 * one per built-in template, then the saved-style header, hint and rows. Model signals drive it:
 * photo, selection and palette changes re-mark the selected card and remake each card's tile
 * settings; a preview change only redraws the tiles; a preset change rebuilds the rows; a language
 * change retitles everything and then runs both refreshes. Tile settings pass through a
 * single-shot timer, so a burst of edits remakes them at most twice: once at its start and once
 * when it pauses.
 */
#include "panels/templates/TemplatesPage.h"

#include "document/AppLanguage.h"
#include "document/BuiltInTemplate.h"
#include "document/EditorModel.h"
#include "panels/templates/TemplateCard.h"
#include "panels/templates/TemplateSelectionMark.h"
#include "panels/templates/TemplateThumbnail.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"
#include "ui/WorkspaceState.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Sizes in pixels: margins around the column, gaps between stacked sections, and gaps between grid
// columns and rows; rowRadius rounds the corners of the saved-style rows.
constexpr int padding = 16;
constexpr int stackSpacing = 16;
constexpr int columnSpacing = 10;
constexpr int rowSpacing = 12;
constexpr int columns = 3;
constexpr double rowRadius = 8;
// Edits that follow each other closer than this (a drag on the canvas, a
// slider) update the tiles once, when they pause.
constexpr int tileSettleMs = 60;

// One saved style: its name applies it, the trash deletes it.
class SavedStyleRow : public QWidget {
public:
    // Each button's action works from a copy of the preset, so it keeps working after the model's
    // list changes; the model is held by reference and must outlive the row.
    SavedStyleRow(EditorModel& model, const SavedPreset& preset, QWidget* parent)
        : QWidget(parent)
    {
        // The object name carries the preset's id without braces, giving each row its own name.
        setObjectName(QStringLiteral("saved-style-") + preset.id.toString(QUuid::WithoutBraces));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(6);
        auto* apply = new TaveloButton(this);
        apply->setObjectName(QStringLiteral("saved-style-apply"));
        apply->setText(preset.name);
        apply->setAccessibleName(preset.name);
        apply->setLabelAlignment(Qt::AlignLeft);
        apply->setHorizontalPadding(4);
        // A long name is cut to the row, never widening the column past its
        // templates and buttons; the tooltip tells it whole, wrapped to the
        // screen and with its spaces as typed.
        apply->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The name is HTML-escaped, so markup characters in it show as text instead of formatting
        // the tooltip.
        apply->setToolTip(QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(preset.name.toHtmlEscaped()));
        auto* remove = new TaveloButton(this);
        remove->setObjectName(QStringLiteral("saved-style-delete"));
        remove->setSymbol(QStringLiteral("trash"));
        remove->setDestructive(true);
        remove->setAccessibleName(AppLanguage::text("删除", "Delete", "Supprimer"));
        row->addWidget(apply, 1);
        row->addWidget(remove);
        connect(apply, &QAbstractButton::clicked, this, [&model, preset] { model.applyPreset(preset); });
        // Deleting needs only the id; applying takes the whole copied preset.
        connect(remove, &QAbstractButton::clicked, this, [&model, id = preset.id] { model.deletePreset(id); });
        // Repaints on a theme change so the fill picks up the new surface colour.
        connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    // Fills the whole row with a rounded rectangle of the muted surface colour; the two buttons
    // draw over it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), rowRadius, rowRadius);
        painter.fillPath(shape, Theme::color(Theme::surfaceMuted));
    }
};

} // namespace

TemplatesPage::TemplatesPage(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : QScrollArea(parent)
    , model_(model)
    , state_(state)
    , content_(new QWidget)
{
    setObjectName(QStringLiteral("inspector-templates"));
    // A resizable widget keeps the content at the viewport's width, so the grid and rows fill it.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the vertical bar always shown, the content width does not change when the list of saved
    // styles grows past the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(stackSpacing);
    buildGrid(column);
    // Created after the cards, so as a later child of content_ it stacks above them; it is not
    // added to the column layout.
    selectionMark_ = new TemplateSelectionMark(content_);
    buildSavedStyles(column);
    column->addStretch(1);
    setWidget(content_);
    // The column's surface shows through (setWidget turns the fill on).
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    tileTimer_.setSingleShot(true);
    tileTimer_.setInterval(tileSettleMs);
    // The timeout refreshes only if an edit arrived while the timer was running; after a single
    // isolated edit it finds nothing to do.
    connect(&tileTimer_, &QTimer::timeout, this, [this] {
        if (tilesDirty_)
            refreshTileSettings();
    });

    // Each of the three signals runs the same refresh of selection, save button and tiles.
    for (auto signal : {&EditorModel::photosChanged, &EditorModel::selectedChanged, &EditorModel::paletteChanged})
        connect(&model_, signal, this, &TemplatesPage::refreshCards);
    connect(&model_, &EditorModel::previewChanged, this, &TemplatesPage::refreshThumbnails);
    connect(&model_, &EditorModel::presetsChanged, this, &TemplatesPage::refreshSavedStyles);
    LanguageObserver::watch(this, [this] { retranslate(); });
}

void TemplatesPage::buildGrid(QVBoxLayout* column)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(columnSpacing);
    grid->setVerticalSpacing(rowSpacing);
    const QList<BuiltInTemplate>& templates = BuiltInTemplate::allCases();
    for (int i = 0; i < templates.size(); ++i) {
        auto* card = new TemplateCard(model_, content_);
        card->setObjectName(QStringLiteral("template-") + templates[i].id());
        // The lambda captures the index, not the card; applyTemplate checks it against the
        // template list.
        connect(card, &QAbstractButton::clicked, this, [this, i] { applyTemplate(i); });
        // Row-major placement: index 4 lands in row 1, column 1. The equal stretches give the
        // three columns the same width.
        grid->addWidget(card, i / columns, i % columns, Qt::AlignHCenter);
        cards_ << card;
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
}

void TemplatesPage::buildSavedStyles(QVBoxLayout* column)
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 4, 0, 0);
    stylesTitle_ = new QLabel(content_);
    stylesTitle_->setFont(Typography::font(Typography::TextStyle::headline));
    Theme::bindForeground(stylesTitle_, Theme::ink);
    saveCurrent_ = new TaveloButton(content_);
    saveCurrent_->setObjectName(QStringLiteral("save-current-style"));
    saveCurrent_->setSymbol(QStringLiteral("plus"));
    saveCurrent_->setLabelColor(Theme::accent);
    // The button only asks the workspace state to show the name sheet.
    connect(saveCurrent_, &QAbstractButton::clicked, this, [this] { state_.setNameSheet(true); });
    header->addWidget(stylesTitle_);
    header->addStretch(1);
    header->addWidget(saveCurrent_);
    column->addLayout(header);

    hint_ = new QLabel(content_);
    hint_->setObjectName(QStringLiteral("saved-styles-hint"));
    hint_->setWordWrap(true);
    hint_->setFont(Typography::font(Typography::TextStyle::caption));
    Theme::bindForeground(hint_, Theme::inkSecondary);
    column->addWidget(hint_);

    auto* rowsHost = new QWidget(content_);
    rowsHost->setObjectName(QStringLiteral("saved-styles"));
    rows_ = new QVBoxLayout(rowsHost);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    column->addWidget(rowsHost);
}

void TemplatesPage::applyTemplate(int index)
{
    const QList<BuiltInTemplate>& templates = BuiltInTemplate::allCases();
    // An index outside the template list is ignored.
    if (index < 0 || index >= templates.size())
        return;
    // The checkpoint comes before the update, so one undo step returns to the settings from before
    // the template.
    model_.checkpoint();
    const std::optional<PhotoItem> current = model_.current();
    // With no current photo, the template is made from default settings.
    model_.update(templates[index].make(current ? current->settings : FrameSettings{}, model_.palette()));
    model_.loadPreview();
    // The counter goes up by one on every application, so applying the same template twice still
    // changes its value.
    state_.setTemplateFeedback(state_.templateFeedback() + 1);
}

void TemplatesPage::retranslate()
{
    const QList<BuiltInTemplate>& templates = BuiltInTemplate::allCases();
    // cards_ was built from the same list in the same order, so index i names the same template in
    // both.
    for (int i = 0; i < cards_.size(); ++i)
        cards_[i]->setTitle(templates[i].title());
    stylesTitle_->setText(AppLanguage::text("我的风格", "My styles", "Mes styles"));
    saveCurrent_->setText(AppLanguage::text("保存当前", "Save current", "Enregistrer"));
    hint_->setText(AppLanguage::text("调好喜欢的样子后保存，下次一键套用。",
                                     "Save a look you like and reuse it in one click.",
                                     "Enregistrez un rendu pour le réutiliser d’un clic."));
    refreshCards();
    refreshSavedStyles();
}

void TemplatesPage::refreshCards()
{
    const std::optional<PhotoItem> current = model_.current();
    const std::optional<QString> active = model_.activeTemplateID();
    const QList<BuiltInTemplate>& templates = BuiltInTemplate::allCases();
    TemplateCard* selected = nullptr;
    for (int i = 0; i < cards_.size(); ++i) {
        // A card is selected only when its template id equals the active id; with no active
        // template, no card is selected and follow receives null.
        cards_[i]->setSelected(active && *active == templates[i].id());
        if (cards_[i]->isSelected())
            selected = cards_[i];
    }
    selectionMark_->follow(selected);
    // Saving needs a current photo.
    saveCurrent_->setEnabled(current.has_value());

    // The first change of a run updates the tiles at once; the rest of the
    // run (a drag on the canvas, a slider) once it pauses.
    if (tileTimer_.isActive()) {
        tilesDirty_ = true;
    } else {
        refreshTileSettings();
    }
    // Every call restarts the timer, so the pause is measured from the last edit. For example,
    // edits at 0, 30 and 50 ms refresh the tiles at 0 ms and again at 110 ms.
    tileTimer_.start();
}

void TemplatesPage::refreshTileSettings()
{
    // The flag is cleared first, so the coming timeout does nothing unless another edit arrives.
    tilesDirty_ = false;
    const std::optional<PhotoItem> current = model_.current();
    // With no current photo, the cards are made from default settings.
    const FrameSettings base = current ? current->settings : FrameSettings{};
    const QList<BuiltInTemplate>& templates = BuiltInTemplate::allCases();
    for (int i = 0; i < cards_.size(); ++i)
        cards_[i]->thumbnail().setSettings(templates[i].make(base, model_.palette()));
    // The thumbnails redraw right after their settings change.
    refreshThumbnails();
}

void TemplatesPage::refreshThumbnails()
{
    // Redraws only and keeps each card's settings; it runs alone when only the preview image
    // changes.
    for (TemplateCard* card : cards_)
        card->thumbnail().refresh();
}

void TemplatesPage::refreshSavedStyles()
{
    // A row may be the one whose button is being handled: it goes later.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // The old row is hidden now so it disappears at once, and is deleted once control returns
        // to the event loop.
        item->widget()->hide();
        item->widget()->deleteLater();
        // This deletes only the layout item; the widget goes through deleteLater.
        delete item;
    }
    for (const SavedPreset& preset : model_.presets())
        rows_->addWidget(new SavedStyleRow(model_, preset, rows_->parentWidget()));
    // The hint shows only while no style is saved.
    hint_->setVisible(model_.presets().isEmpty());
}
