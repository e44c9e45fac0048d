#pragma once

class QWidget;

// Widgets that take typed text, and the keys they share with their window.
namespace TextEntry {

// Whether `widget` takes typed text: an editable line edit, text edit or
// spin box.
bool isField(const QWidget* widget);

// Text fields under `root` keep no undo history of their own: their undo and
// redo keys go on to the window's commands, so the editor's one history
// serves them too, and their context menus leave out the two entries.
void useWindowHistory(QWidget* root);

} // namespace TextEntry
