/*
 * Builds the background panel: a kind picker, two colour rows, an image button and a palette row
 * inside one form section, all writing through the shared EditBindings. A kind pick goes to
 * EditBindings::setBackground, which records an undo step and reloads the preview. The image
 * button changes no settings; it only marks the workspace state for a background import and opens
 * the file picker. refresh re-reads the settings on every model change, and retranslate sets every
 * visible text when the language changes.
 */
#include "panels/BackgroundControls.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "panels/ColourRows.h"
#include "panels/PanelForm.h"
#include "ui/controls/ColourWell.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/PaletteRow.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"
#include "ui/WorkspaceState.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Item data for the kind picker: the raw value of each Backdrop case in allCases order. The title
// list in retranslate is given in this same order.
QVariantList kindValues()
{
    QVariantList values;
    for (Backdrop kind : allCases<Backdrop>())
        values << rawValue(kind);
    return values;
}

} // namespace

BackgroundControls::BackgroundControls(EditBindings& bindings, QWidget* parent)
    : QWidget(parent)
    , bindings_(bindings)
    , section_(new FormSection(this))
    , kind_(PanelForm::picker(QStringLiteral("background-kind"), kindValues()))
    , chooseImage_(PanelForm::rowButton(QStringLiteral("background-choose-image"), QStringLiteral("photo")))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section_);
    kindLabel_ = section_->addLabeledRow(kind_);
    color_ = ColourRows::add(section_, bindings_, EditBindings::ink(Fields::color), QStringLiteral("background-color"),
                             &colorLabel_);
    gradientEnd_ = ColourRows::add(section_, bindings_, EditBindings::ink(Fields::secondColor),
                                   QStringLiteral("background-gradient-end"), &gradientEndLabel_);
    section_->addRow(chooseImage_);
    // A palette pick writes the colour through apply, so this row records no undo step of its own.
    palette_ = new PaletteRow(bindings_.model(), [this](const Ink& ink) {
        bindings_.apply([&](FrameSettings& s) { s.color = ink; });
    });
    palette_->setObjectName(QStringLiteral("background-palette"));
    section_->addRow(palette_);

    // activated fires only on user picks, not on the selection refresh makes, so refresh never
    // loops back into an edit. Item data that names no Backdrop is ignored.
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        if (const auto kind = fromRawValue<Backdrop>(kind_->itemData(index).toString()))
            bindings_.setBackground(*kind);
    });
    // Only flags the workspace state: the import mode marks the next chosen file as a background,
    // and the picker flag asks for the picker to open.
    connect(chooseImage_, &QAbstractButton::clicked, this, [this] {
        bindings_.state().setImportMode(ImportMode::background);
        bindings_.state().setFilePicker(true);
    });

    LanguageObserver::watch(this, [this] { retranslate(); });
    PanelForm::watch(this, bindings_.model(), [this] { refresh(); });
}

void BackgroundControls::retranslate()
{
    kindLabel_->setText(AppLanguage::text("背景", "Background", "Fond"));
    PanelForm::retitle(kind_,
                       {AppLanguage::text("纯色", "Solid", "Uni"), AppLanguage::text("渐变", "Gradient", "Dégradé"),
                        AppLanguage::text("照片模糊", "Photo blur", "Flou photo"),
                        AppLanguage::text("自选图片", "Image", "Image")});
    colorLabel_->setText(AppLanguage::text("背景颜色", "Background color", "Couleur du fond"));
    // The well's title copies the label text just set, so both read the same in every language.
    color_->setTitle(colorLabel_->text());
    gradientEndLabel_->setText(AppLanguage::text("渐变终点", "Gradient end", "Fin du dégradé"));
    gradientEnd_->setTitle(gradientEndLabel_->text());
    chooseImage_->setText(AppLanguage::text("选择背景图片", "Choose background image", "Choisir une image de fond"));
}

void BackgroundControls::refresh()
{
    const FrameSettings s = bindings_.settings();
    PanelForm::show(kind_, rawValue(s.background));
    ColourRows::refresh(color_, bindings_, EditBindings::ink(Fields::color));
    ColourRows::refresh(gradientEnd_, bindings_, EditBindings::ink(Fields::secondColor));
    // The gradient end is used only by a gradient, so its row hides for every other kind. The well
    // is still refreshed above, so it is current whenever the row shows again.
    PanelForm::setRowVisible(gradientEnd_, s.background == Backdrop::gradient);
    chooseImage_->setVisible(s.background == Backdrop::image);
}
