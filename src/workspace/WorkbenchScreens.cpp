#include "workspace/WorkbenchScreens.h"

#include "export/MacExportPanel.h"
#include "workspace/Inspector.h"
#include "workspace/Workbench.h"

namespace WorkbenchScreens {

void place(EditorModel& model, WorkspaceState& state, Workbench& workbench)
{
    Q_UNUSED(model);
    Q_UNUSED(state);
    [[maybe_unused]] Inspector& inspector = *workbench.inspector();

    // The stage: the editing canvas of the current photo.
    // workbench.setCanvasFactory(...);

    // Under the stage: the filmstrip.
    // workbench.setFilmstrip(...);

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
    inspector.setExportPanel(new MacExportPanel(model));
}

} // namespace WorkbenchScreens
