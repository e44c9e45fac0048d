/*
 * Builds two cards for the instant style, the paper and the bottom text, and writes every change
 * through EditBindings. The bottom text is the title layer, so the switch, the text field and the
 * font picker all address that one layer index. refresh reads the current settings at construction
 * and on every photo or selection change. It updates the controls silently and hides rows that do
 * not apply: the gradient end for solid paper, and the text and font for a hidden or missing
 * layer. The watermark button hands off to the Text tab through WorkspaceState.
 */
#include "panels/InstantControls.h"

#include "document/AppLanguage.h"
#include "panels/ColourRows.h"
#include "panels/FontChoices.h"
#include "panels/PanelForm.h"
#include "ui/controls/ColourWell.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/GrowingTextField.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloToggle.h"
#include "ui/LanguageObserver.h"
#include "ui/WorkspaceState.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int bottomText = LayerIndex::title;

} // namespace

InstantControls::InstantControls(EditBindings& bindings, QWidget* parent)
    : QWidget(parent)
    , bindings_(bindings)
    , paper_(new FormSection(this))
    , bottom_(new FormSection(this))
    , kind_(PanelForm::picker(QStringLiteral("instant-paper-kind"),
                              {rawValue(Backdrop::solid), rawValue(Backdrop::gradient)}))
    , showText_(new TaveloToggle)
    , text_(new GrowingTextField)
    , font_(PanelForm::picker(QStringLiteral("instant-font"), fontChoiceTags()))
    , watermark_(PanelForm::rowButton(QStringLiteral("instant-personal-watermark")))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(paper_);
    layout->addWidget(bottom_);

    // Row order is the background picker, then the paper colour, then the gradient end, which
    // refresh hides unless the background is a gradient.
    kindLabel_ = paper_->addLabeledRow(kind_);
    paperColor_ = ColourRows::add(paper_, bindings_, EditBindings::ink(Fields::color),
                                  QStringLiteral("instant-paper-color"), &paperColorLabel_);
    gradientEnd_ = ColourRows::add(paper_, bindings_, EditBindings::ink(Fields::secondColor),
                                   QStringLiteral("instant-gradient-end"), &gradientEndLabel_);

    showText_->setObjectName(QStringLiteral("instant-show-text"));
    showTextLabel_ = bottom_->addLabeledRow(showText_);
    text_->setObjectName(QStringLiteral("instant-bottom-text"));
    bottom_->addRow(PanelForm::row(text_));
    fontLabel_ = bottom_->addLabeledRow(font_);
    bottom_->addRow(watermark_);

    connect(kind_, &QComboBox::activated, this, [this](int index) {
        // The row data is the Backdrop's raw value; a value that does not convert back to a
        // Backdrop is ignored rather than applied.
        if (const auto kind = fromRawValue<Backdrop>(kind_->itemData(index).toString()))
            bindings_.setBackground(*kind);
    });
    connect(showText_, &QAbstractButton::toggled, this, [this](bool on) {
        bindings_.set(bottomText, Fields::visible, on);
        refresh(); // settings without the layer keep the switch off
    });
    // Each keystroke writes the title layer's text straight into the settings.
    connect(text_, &GrowingTextField::textEdited, this,
            [this](const QString& text) { bindings_.set(bottomText, Fields::text, text); });
    connect(font_, &QComboBox::activated, this,
            [this](int index) { bindings_.setFontStyle(bottomText, font_->itemData(index).toString()); });
    // The desktop shows no tool panels: the watermark is edited in the Text tab.
    connect(watermark_, &QAbstractButton::clicked, this, [this] {
        // Tool, layer and tab are set in this order; InformationControls reacts to the layer and
        // tab changes by scrolling the watermark section into view and focusing its text.
        WorkspaceState& state = bindings_.state();
        state.setTool(EditorTool::textAndLogo);
        state.setSelectedLayerID(QStringLiteral("watermark"));
        state.setInspectorTab(InspectorTab::text);
    });

    LanguageObserver::watch(this, [this] { retranslate(); });
    PanelForm::watch(this, bindings_.model(), [this] { refresh(); });
}

void InstantControls::retranslate()
{
    paper_->setHeader(AppLanguage::text("拍立得底纸", "Instant paper", "Papier instantané"));
    kindLabel_->setText(AppLanguage::text("背景", "Background", "Fond"));
    PanelForm::retitle(kind_,
                       {AppLanguage::text("纯色", "Solid", "Uni"), AppLanguage::text("渐变", "Gradient", "Dégradé")});
    paperColorLabel_->setText(AppLanguage::text("底纸颜色", "Paper color", "Couleur du papier"));
    paperColor_->setTitle(paperColorLabel_->text());
    gradientEndLabel_->setText(AppLanguage::text("渐变终点", "Gradient end", "Fin du dégradé"));
    gradientEnd_->setTitle(gradientEndLabel_->text());
    bottom_->setHeader(AppLanguage::text("底部文字", "Bottom text", "Texte du bas"));
    showTextLabel_->setText(AppLanguage::text("显示底部文字", "Show bottom text", "Afficher le texte du bas"));
    text_->setPlaceholderText(AppLanguage::text("文字", "Text", "Texte"));
    fontLabel_->setText(AppLanguage::text("字体", "Font", "Police"));
    PanelForm::retitle(font_, fontChoiceTitles());
    watermark_->setText(AppLanguage::text("个人水印设置", "Personal watermark", "Filigrane personnel"));
}

void InstantControls::refresh()
{
    const FrameSettings s = bindings_.settings();
    // The picker shows the stored background's raw value; a value with no matching row leaves the
    // picker blank.
    PanelForm::show(kind_, rawValue(s.background));
    ColourRows::refresh(paperColor_, bindings_, EditBindings::ink(Fields::color));
    ColourRows::refresh(gradientEnd_, bindings_, EditBindings::ink(Fields::secondColor));
    PanelForm::setRowVisible(gradientEnd_, s.background == Backdrop::gradient);

    // Settings with fewer layers than the title index count as a hidden, empty bottom text.
    const bool hasLayer = bottomText < s.layers.size();
    const bool visible = hasLayer && s.layers[bottomText].visible;
    {
        // The switch's signals are blocked, so setting it here does not fire toggled and write the
        // visibility back.
        const QSignalBlocker blocker(showText_);
        showText_->setChecked(visible);
    }
    text_->setText(hasLayer ? s.layers[bottomText].text : QString());
    // The font style is read from the bindings for the title index; a style that matches no row
    // leaves the picker blank.
    PanelForm::show(font_, bindings_.fontStyle(bottomText));
    // The text and font rows are shown only while the bottom text is visible.
    PanelForm::setRowVisible(text_, visible);
    PanelForm::setRowVisible(font_, visible);
}
