#include "workspace/WorkbenchScreens.h"

#include "canvas/CanvasView.h"
#include "workspace/Filmstrip.h"
#include "workspace/Inspector.h"
#include "workspace/Workbench.h"

namespace WorkbenchScreens {

void place(EditorModel& model, WorkspaceState& state, Workbench& workbench)
{
    [[maybe_unused]] Inspector& inspector = *workbench.inspector();

    // The stage: the editing canvas of the current photo.
    workbench.setCanvasFactory([&model](QWidget* parent, std::function<void(const QString&)> onEditText) {
        return new CanvasView(model, std::move(onEditText), parent);
    });

    // Under the stage: the filmstrip.
    workbench.setFilmstrip(new Filmstrip(model, state));

    // Adjust tab: Canvas, Background, Frame (after the Style picker), Position.
    // inspector.setCanvasControls(...);
    // inspector.setBackgroundControls(...);
    // inspector.setFrameControls(...);
    // inspector.setAlignmentControls(...);
    // inspector.setStyleWriter(...);

    // Text tab.
    // inspector.setInformationControls(...);
    // inspector.setTextExtras(...);

    // Bottom of the inspector column.
    // inspector.setExportPanel(...);
}

} // namespace WorkbenchScreens
