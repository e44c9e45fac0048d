/*
 * Builds the ratio picker as one row of equally stretched chips, one for each CollageAspect case.
 * Each chip asks for its label and its selected look when it paints, sets the state's aspect when
 * clicked, and repaints on every state change. The lambdas hold the state by reference, so the
 * state has to outlive the chips.
 */
#include "collage/studio/CollageAspectPicker.h"

#include "collage/studio/CollageButton.h"
#include "collage/studio/CollageStudioState.h"

#include <QHBoxLayout>

CollageAspectPicker::CollageAspectPicker(CollageStudioState& state, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("collage-aspect-picker"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    int index = 0;
    for (CollageAspect aspect : CollageAspects::allCases()) {
        auto* chip = new CollageButton(this);
        // The running index gives each chip a distinct object name in the order of allCases.
        chip->setObjectName(QStringLiteral("collage-aspect-%1").arg(index++));
        chip->setPreferredSize(QSize(64, 40));
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setLabelPainter(CollageButton::chip([aspect] { return CollageAspects::label(aspect); },
                                                  [&state, aspect] { return state.aspect() == aspect; }));
        connect(chip, &QAbstractButton::clicked, this, [&state, aspect] { state.setAspect(aspect); });
        // Every chip repaints on any state change, so the selected look follows aspects set from
        // elsewhere too.
        connect(&state, &CollageStudioState::changed, chip, qOverload<>(&QWidget::update));
        row->addWidget(chip, 1);
    }
}
