#pragma once

class EditorModel;
class Workbench;
class WorkspaceState;

// Puts the screens that live in their own folders (canvas, filmstrip,
// inspector panels, export panel) into the workbench's slots. The editor
// view calls it once, after building the workbench.
namespace WorkbenchScreens {

void place(EditorModel& model, WorkspaceState& state, Workbench& workbench);

} // namespace WorkbenchScreens
