#include "panels/FrameControls.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "panels/ColourRows.h"
#include "panels/FilmControls.h"
#include "panels/InstantControls.h"
#include "panels/PanelForm.h"
#include "ui/ColourWell.h"
#include "ui/FormSection.h"
#include "ui/LanguageObserver.h"
#include "ui/PaletteRow.h"
#include "ui/PercentSlider.h"
#include "ui/WorkspaceState.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int freeLayout = 3;

} // namespace

FrameSettings FrameControls::withWhitespace(FrameSettings s, int choice)
{
    struct Layout {
        double scale;
        double y;
    };
    static constexpr Layout layouts[] = {{0.82, 0}, {0.6, 0.15}, {0.6, -0.15}};
    if (choice < 0 || choice >= freeLayout)
        return s;
    s.scale = layouts[choice].scale;
    s.y = layouts[choice].y;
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
    , whitespace_(PanelForm::picker(QStringLiteral("frame-whitespace"), {0, 1, 2, 3}))
    , paletteSection_(new FormSection(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(film_);
    layout->addWidget(instant_);
    layout->addWidget(layoutSection_);
    layout->addWidget(paletteSection_);

    whitespaceLabel_ = layoutSection_->addLabeledRow(whitespace_);
    scale_ = slider(QStringLiteral("frame-photo-size"), Fields::scale, 0.1, 1.0);
    border_ = slider(QStringLiteral("frame-inner-border"), Fields::border, 0.0, 0.04);
    borderColor_ = ColourRows::add(layoutSection_, bindings_, Fields::borderColor,
                                   QStringLiteral("frame-inner-border-color"), &borderColorLabel_);
    palette_ = new PaletteRow(bindings_.model(), [this](const Ink& ink) {
        bindings_.apply([&](FrameSettings& s) { s.borderColor = ink; });
    });
    palette_->setObjectName(QStringLiteral("frame-palette"));
    paletteSection_->addRow(palette_);

    connect(whitespace_, &QComboBox::activated, this, [this](int index) {
        const int choice = whitespace_->itemData(index).toInt();
        bindings_.state().setWhitespace(choice);
        applyWhitespace(choice);
    });
    connect(&bindings_.state(), &WorkspaceState::whitespaceChanged, this,
            [this] { PanelForm::show(whitespace_, bindings_.state().whitespace()); });

    LanguageObserver::watch(this, [this] { retranslate(); });
    PanelForm::watch(this, bindings_.model(), [this] { refresh(); });
}

PercentSlider* FrameControls::slider(const QString& objectName, Field<FrameSettings, double> field,
                                     double minimum, double maximum)
{
    auto* control = new PercentSlider;
    control->setObjectName(objectName);
    control->setRange(minimum, maximum);
    layoutSection_->addRow(control);
    // A drag, or a burst of steps, is one undo step holding the value from before it.
    connect(control, &PercentSlider::editingStarted, this, [this] { bindings_.model().checkpoint(); });
    connect(control, &PercentSlider::valueEdited, this,
            [this, field](double v) { bindings_.apply([&](FrameSettings& s) { s.*field.member = v; }); });
    return control;
}

void FrameControls::applyWhitespace(int choice)
{
    if (choice == freeLayout)
        return;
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
    borderColor_->setTitle(borderColorLabel_->text());
}

void FrameControls::refresh()
{
    const FrameSettings s = bindings_.settings();
    film_->setVisible(s.style == FrameStyle::film);
    instant_->setVisible(s.style == FrameStyle::instant);
    PanelForm::show(whitespace_, bindings_.state().whitespace());
    scale_->setValue(s.scale);
    border_->setValue(s.border);
    ColourRows::refresh(borderColor_, bindings_, Fields::borderColor);
    const bool inner = s.style != FrameStyle::film;
    border_->setVisible(inner);
    PanelForm::setRowVisible(borderColor_, inner);
    paletteSection_->setVisible(inner);
}
