#pragma once

class QFileDialog;
class QWidget;

// The photo picker worded in the interface language: the one way the editor
// and the collage studio ask for image files.
namespace PhotoChooser {

// A window-modal open dialog on Pictures; several files when `multiple`.
// The caller opens it and owns it.
QFileDialog* create(QWidget* parent, bool multiple);

} // namespace PhotoChooser
