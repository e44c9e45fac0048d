#include "workspace/editor/WorkbenchScreens.h"

#include "canvas/CanvasView.h"
#include "export/FolderExportPanel.h"
#include "panels/AlignmentControls.h"
#include "panels/BackgroundControls.h"
#include "panels/CanvasControls.h"
#include "panels/EditBindings.h"
#include "panels/FrameControls.h"
#include "panels/InformationControls.h"
#include "signature/SignatureControls.h"
#include "workspace/editor/Filmstrip.h"
#include "workspace/editor/Inspector.h"
#include "workspace/editor/Workbench.h"

namespace WorkbenchScreens {

void place(EditorModel& model, WorkspaceState& state, Workbench& workbench)
{
    Inspector& inspector = *workbench.inspector();
    // The one edit path of every inspector panel (it keeps the coalescing record).
    auto* bindings = new EditBindings(model, state, {}, &inspector);

    // The stage: the editing canvas of the current photo.
    workbench.setCanvasFactory([&model](QWidget* parent, std::function<void(const QString&)> onEditText) {
        return new CanvasView(model, std::move(onEditText), parent);
    });

    // Under the stage: the filmstrip.
    workbench.setFilmstrip(new Filmstrip(model, state));

    // Adjust tab: Canvas, Background, Frame (after the Style picker), Position.
    inspector.setCanvasControls(new CanvasControls(*bindings));
    inspector.setBackgroundControls(new BackgroundControls(*bindings));
    inspector.setFrameControls(new FrameControls(*bindings));
    inspector.setAlignmentControls(new AlignmentControls(*bindings));
    inspector.setStyleWriter([bindings](FrameStyle style) { bindings->set(Fields::style, style); });

    // Text tab.
    inspector.setInformationControls(new InformationControls(*bindings));
    inspector.setTextExtras(new SignatureControls(model, state));

    // Bottom of the inspector column.
    inspector.setExportPanel(new FolderExportPanel(model));
}

} // namespace WorkbenchScreens
