/*
 * Adds a colour well as a labelled row and wires it to one ink target of EditBindings. Previewed
 * colours apply live without an undo step, the end of a preview puts the stored ink back, and an
 * edited colour is committed as a coalesced step. The row's label is handed back through `label`.
 */
#include "panels/ColourRows.h"

#include "ui/controls/ColourWell.h"
#include "ui/controls/FormSection.h"

#include <QLabel>

#include <memory>
#include <utility>

namespace ColourRows {

ColourWell* add(FormSection* section, EditBindings& bindings, const EditBindings::InkTarget& target,
                const QString& objectName, QLabel** label)
{
    auto* well = new ColourWell;
    well->setObjectName(objectName);
    *label = section->addLabeledRow(well);
    // The stored colour from before the dialog's first live colour, put back
    // exactly (a round trip through QColor would round it).
    auto original = std::make_shared<std::optional<Ink>>();
    // Only the first preview of a session captures the stored ink. The shared slot lets both
    // lambdas see the same value.
    QObject::connect(well, &ColourWell::colorPreviewed, well, [&bindings, target, original](const QColor& c) {
        if (!*original)
            *original = bindings.storedColor(target);
        bindings.previewColor(target, c);
    });
    QObject::connect(well, &ColourWell::previewEnded, well, [&bindings, target, original] {
        // exchange empties the slot, so a repeated previewEnded, or one with no preview before it,
        // restores nothing.
        if (const std::optional<Ink> ink = std::exchange(*original, std::nullopt))
            bindings.restoreColor(target, *ink);
    });
    QObject::connect(well, &ColourWell::colorEdited, well,
                     [&bindings, target](const QColor& c) { bindings.setColor(target, c); });
    return well;
}

void refresh(ColourWell* well, const EditBindings& bindings, const EditBindings::InkTarget& target)
{
    well->setColor(bindings.color(target));
}

} // namespace ColourRows
