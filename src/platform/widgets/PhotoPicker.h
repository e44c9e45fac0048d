#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The stand-in for the system photo picker and file panel: an image file
// dialog opened on the user's Pictures folder. Its filter lists the formats
// the program reads (JPEG, PNG, HEIC/HEIF, WebP, TIFF) under a name in the
// interface language.
namespace PhotoPicker {

// The dialog's name filter; patterns in both letter cases, since some file
// dialogs match them case-sensitively and cameras write ".JPG".
QString nameFilter();

// Where picking starts: the Pictures folder, or home when there is none.
QString startFolder();

// A window-modal open dialog on Pictures, titled in the interface language;
// several files when `multiple`. The caller opens it and owns it.
QFileDialog* create(QWidget* parent, bool multiple);

} // namespace PhotoPicker
