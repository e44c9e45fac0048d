#include "panels/InformationControls.h"

#include "document/AppLanguage.h"
#include "panels/PanelForm.h"
#include "panels/TextLayerSection.h"
#include "ui/FormSection.h"
#include "ui/LanguageObserver.h"
#include "ui/Typography.h"

#include <QLabel>
#include <QVBoxLayout>

InformationControls::InformationControls(EditBindings& bindings, QWidget* parent)
    : QWidget(parent)
    , bindings_(bindings)
    , sections_(new QVBoxLayout)
    , closing_(new FormSection(this))
    , closingNote_(PanelForm::note(QStringLiteral("layers-closing-note")))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(18);
    layout->addLayout(sections_);
    closingNote_->setFont(Typography::font(Typography::TextStyle::footnote));
    closing_->addRow(PanelForm::row(closingNote_));
    layout->addWidget(closing_);

    LanguageObserver::watch(this, [this] {
        closingNote_->setText(AppLanguage::text("请只导入你有权使用的 Logo。",
                                                "Only import logos you have the right to use.",
                                                "N’importez que des logos que vous avez le droit d’utiliser."));
    });
    PanelForm::watch(this, bindings_.model(), [this] { matchLayerCount(); });
}

void InformationControls::matchLayerCount()
{
    const qsizetype count = bindings_.settings().layers.size();
    while (layers_.size() > count)
        delete layers_.takeLast();
    while (layers_.size() < count) {
        auto* section = new TextLayerSection(bindings_, static_cast<int>(layers_.size()), this);
        sections_->addWidget(section);
        layers_.append(section);
    }
}
