/*
 * Stacks the film panel, the instant panel, a layout card and a palette card, and keeps them in
 * step with the selected photo's settings. Edits go out through EditBindings, and PanelForm::watch
 * runs refresh at construction and on every photo or selection change. refresh shows only the
 * current style's own panel and hides the inner border rows for film. The whitespace choice lives
 * in WorkspaceState, not in FrameSettings: the picker writes it there and then rewrites scale and
 * y, and the picker is redrawn from that state.
 */
#include "panels/FrameControls.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "panels/ColourRows.h"
#include "panels/FilmControls.h"
#include "panels/InstantControls.h"
#include "panels/PanelForm.h"
#include "ui/controls/ColourWell.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/PaletteRow.h"
#include "ui/controls/PercentSlider.h"
#include "ui/LanguageObserver.h"
#include "ui/WorkspaceState.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

FrameSettings FrameControls::withWhitespace(FrameSettings s, WhitespaceLayout choice)
{
    // Free keeps the photo's own scale, offsets and locks; only the stock layouts rewrite them.
    if (choice == WhitespaceLayout::free)
        return s;
    // The enum value indexes the stock table directly, so the table's rows must follow the enum's
    // order; free is handled above and is never looked up.
    const StockWhitespace& layout = stockWhitespace[static_cast<std::size_t>(choice)];
    s.scale = layout.scale;
    s.y = layout.y;
    // Stock layouts are centred horizontally: x goes to 0 and both locks are cleared, whatever
    // they were before.
    s.x = 0;
    s.lockX = false;
    s.lockY = false;
    return s;
}

FrameControls::FrameControls(EditBindings& bindings, QWidget* parent)
    : QWidget(parent)
    , bindings_(bindings)
    , film_(new FilmControls(bindings, this))
    , instant_(new InstantControls(bindings, this))
    , layoutSection_(new FormSection(this))
    , whitespace_(PanelForm::picker(QStringLiteral("frame-whitespace"),
                                    {int(WhitespaceLayout::balanced), int(WhitespaceLayout::moreAbove),
                                     int(WhitespaceLayout::moreBelow), int(WhitespaceLayout::free)}))
    , paletteSection_(new FormSection(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(film_);
    layout->addWidget(instant_);
    layout->addWidget(layoutSection_);
    layout->addWidget(paletteSection_);

    // The picker's rows carry the layout enum values in the order balanced, more above, more
    // below, free, and retitle gives them their titles in that same order.
    whitespaceLabel_ = layoutSection_->addLabeledRow(whitespace_);
    // Each slider writes straight into one FrameSettings field: photo size from 0.1 to 1.0, inner
    // border from 0 to 0.04.
    scale_ = PanelForm::slider(bindings_, QStringLiteral("frame-photo-size"), 0.1, 1.0,
                               [](FrameSettings& s, double v) { s.scale = v; });
    layoutSection_->addRow(scale_);
    border_ = PanelForm::slider(bindings_, QStringLiteral("frame-inner-border"), 0.0, 0.04,
                                [](FrameSettings& s, double v) { s.border = v; });
    layoutSection_->addRow(border_);
    borderColor_ = ColourRows::add(layoutSection_, bindings_, EditBindings::ink(Fields::borderColor),
                                   QStringLiteral("frame-inner-border-color"), &borderColorLabel_);
    // A palette swatch recolours the inner border through apply, the same path the sliders use.
    palette_ = new PaletteRow(bindings_.model(), [this](const Ink& ink) {
        bindings_.apply([&](FrameSettings& s) { s.borderColor = ink; });
    });
    palette_->setObjectName(QStringLiteral("frame-palette"));
    paletteSection_->addRow(palette_);

    // The choice is stored first and the settings are rewritten afterwards; choosing free only
    // stores the choice and leaves scale and offsets alone.
    connect(whitespace_, &QComboBox::activated, this, [this](int index) {
        const auto choice = static_cast<WhitespaceLayout>(whitespace_->itemData(index).toInt());
        bindings_.state().setWhitespace(choice);
        applyWhitespace(choice);
    });
    // The state can change from elsewhere, so the picker follows it silently instead of running
    // the choice again.
    connect(&bindings_.state(), &WorkspaceState::whitespaceChanged, this,
            [this] { PanelForm::show(whitespace_, int(bindings_.state().whitespace())); });

    LanguageObserver::watch(this, [this] { retranslate(); });
    PanelForm::watch(this, bindings_.model(), [this] { refresh(); });
}

void FrameControls::applyWhitespace(WhitespaceLayout choice)
{
    if (choice == WhitespaceLayout::free)
        return;
    // The new values come from the pure withWhitespace, applied to the settings as they are at the
    // moment of the edit.
    bindings_.edit([choice](FrameSettings& s) { s = withWhitespace(s, choice); });
}

void FrameControls::retranslate()
{
    whitespaceLabel_->setText(AppLanguage::text("留白布局", "Whitespace layout", "Disposition des marges"));
    PanelForm::retitle(whitespace_, {AppLanguage::text("均衡", "Balanced", "Équilibrée"),
                                     AppLanguage::text("天宽", "More above", "Plus en haut"),
                                     AppLanguage::text("地宽", "More below", "Plus en bas"),
                                     AppLanguage::text("自由", "Free", "Libre")});
    scale_->setTitle(AppLanguage::text("照片占比", "Photo size", "Taille de la photo"));
    border_->setTitle(AppLanguage::text("内框宽度", "Inner border", "Liseré"));
    borderColorLabel_->setText(AppLanguage::text("内框颜色", "Inner border color", "Couleur du liseré"));
    // The well's title reuses the label's translated text, so the two always match.
    borderColor_->setTitle(borderColorLabel_->text());
}

void FrameControls::refresh()
{
    const FrameSettings s = bindings_.settings();
    // Only the panel of the current style is shown; for any other style both are hidden.
    film_->setVisible(s.style == FrameStyle::film);
    instant_->setVisible(s.style == FrameStyle::instant);
    // The picker reads the workspace state, not the settings, so it keeps showing the last choice
    // even after the photo size is changed by hand.
    PanelForm::show(whitespace_, int(bindings_.state().whitespace()));
    scale_->setValue(s.scale);
    border_->setValue(s.border);
    ColourRows::refresh(borderColor_, bindings_, EditBindings::ink(Fields::borderColor));
    // Film frames have no inner border, so for film the border width, its colour row and the whole
    // palette card are hidden.
    const bool inner = s.style != FrameStyle::film;
    border_->setVisible(inner);
    PanelForm::setRowVisible(borderColor_, inner);
    paletteSection_->setVisible(inner);
}
