/*
 * Keeps one TextLayerSection per text layer of the selected photo, each bound to its position in
 * the layers list, and brings the layer chosen elsewhere into view. matchLayerCount runs at
 * construction and on every photo or selection change, and it grows or shrinks the list only at
 * its end. A change of selected layer ID or of inspector tab schedules revealSelectedLayer for the
 * next turn of the event loop. That call finds the enclosing scroll area, scrolls the section into
 * view and focuses its text field.
 */
#include "panels/InformationControls.h"

#include "document/AppLanguage.h"
#include "panels/PanelForm.h"
#include "panels/TextLayerSection.h"
#include "ui/controls/FormSection.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Typography.h"
#include "ui/WorkspaceState.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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
    // The sections get their own layout ahead of the closing note, so any section added later
    // lands above the note.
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
    // After the tab switch that usually comes with the choice, once the page is laid out.
    const auto reveal = [this] { QTimer::singleShot(0, this, &InformationControls::revealSelectedLayer); };
    // Both signals lead to the same deferred reveal; when both fire, the second call scrolls to
    // the same place again.
    connect(&bindings_.state(), &WorkspaceState::selectedLayerIDChanged, this, reveal);
    connect(&bindings_.state(), &WorkspaceState::inspectorTabChanged, this, reveal);
}

void InformationControls::revealSelectedLayer()
{
    const std::optional<QString>& id = bindings_.state().selectedLayerID();
    // Nothing happens without a selection or while this tab is hidden; the tab switch that follows
    // triggers another attempt.
    if (!id || !isVisible())
        return;
    const QList<TextLayer> layers = bindings_.settings().layers;
    // Both bounds are checked because the settings can hold more layers than there are sections
    // yet.
    for (int i = 0; i < layers.size() && i < layers_.size(); ++i) {
        if (layers[i].id != *id)
            continue;
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
                // The section's top just under the top edge (a section can be taller than the view).
                const int top = layers_[i]->mapTo(area->widget(), QPoint(0, 0)).y();
                area->verticalScrollBar()->setValue(top - 16);
                // Typing goes to the layer that was chosen, never to a field
                // that has scrolled out of sight.
                if (auto* field = layers_[i]->findChild<QWidget*>(QStringLiteral("layer-text-%1").arg(i)))
                    field->setFocus(Qt::OtherFocusReason);
                return;
            }
        return;
    }
}

void InformationControls::matchLayerCount()
{
    const qsizetype count = bindings_.settings().layers.size();
    // Sections are tied to positions, so only the tail changes: 7 sections and 5 layers deletes
    // the last 2, while 5 sections and 7 layers adds sections 5 and 6. Sections that stay refresh
    // themselves through their own watch.
    while (layers_.size() > count)
        delete layers_.takeLast();
    while (layers_.size() < count) {
        auto* section = new TextLayerSection(bindings_, static_cast<int>(layers_.size()), this);
        sections_->addWidget(section);
        layers_.append(section);
    }
}
