#pragma once

class QFileDialog;

// Qt's own file dialog, which shows where no desktop chooser answers (no
// portal, no GTK theme), opens at a size that shows its sidebar's names and
// its size, type and date columns whole, in any interface language, within
// the screen; its columns widen again when a folder with longer sizes or
// type names is shown. A desktop's own chooser is left as it is.
namespace FileDialogFit {

void apply(QFileDialog* dialog);

} // namespace FileDialogFit
