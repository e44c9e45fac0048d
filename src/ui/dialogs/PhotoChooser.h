#pragma once

class QFileDialog;
class QWidget;

// The photo picker worded in the interface language: the one way the editor
// and the collage studio ask for image files.
namespace PhotoChooser {

// A window-modal open dialog; several photos to import when `multiple`,
// else one image (a background or a logo). Each of the two starts where the
// last one of its kind chose. The caller opens it and owns it.
QFileDialog* create(QWidget* parent, bool multiple);

} // namespace PhotoChooser
