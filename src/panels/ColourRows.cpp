#include "panels/ColourRows.h"

#include "ui/ColourWell.h"
#include "ui/FormSection.h"

#include <QLabel>

#include <memory>
#include <utility>

namespace ColourRows {

ColourWell* add(FormSection* section, EditBindings& bindings, Field<FrameSettings, Ink> field,
                const QString& objectName, QLabel** label)
{
    auto* well = new ColourWell;
    well->setObjectName(objectName);
    *label = section->addLabeledRow(well);
    // The stored colour from before the dialog's first live colour, put back
    // exactly (a round trip through QColor would round it).
    auto original = std::make_shared<std::optional<Ink>>();
    QObject::connect(well, &ColourWell::colorPreviewed, &bindings, [&bindings, field, original](const QColor& c) {
        if (!*original)
            *original = bindings.value(field);
        bindings.previewColor(field, c);
    });
    QObject::connect(well, &ColourWell::previewEnded, &bindings, [&bindings, field, original] {
        if (const std::optional<Ink> ink = std::exchange(*original, std::nullopt))
            bindings.apply([&](FrameSettings& s) { s.*field.member = *ink; });
    });
    QObject::connect(well, &ColourWell::colorEdited, &bindings,
                     [&bindings, field](const QColor& c) { bindings.setColor(field, c); });
    return well;
}

void refresh(ColourWell* well, const EditBindings& bindings, Field<FrameSettings, Ink> field)
{
    well->setColor(bindings.color(field));
}

} // namespace ColourRows
