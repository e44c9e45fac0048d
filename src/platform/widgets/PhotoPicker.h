#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The stand-in for the system photo picker and file panel: an image file
// dialog opened on the user's Pictures folder. Its filter lists the formats
// the program reads (JPEG, PNG, HEIC/HEIF, WebP, TIFF) under a name the
// caller gives in the interface language.
namespace PhotoPicker {

// What the dialog says.
struct Texts {
    QString title;       // the window's title
    QString formatsName; // names the formats in the filter
};

// The dialog's name filter; patterns in both letter cases, since some file
// dialogs match them case-sensitively and cameras write ".JPG".
QString nameFilter(const QString& formatsName);

// Where picking starts: the Pictures folder, or home when there is none.
QString startFolder();

// A window-modal open dialog on Pictures, worded with `texts`; several files
// when `multiple`. The caller opens it and owns it.
QFileDialog* create(QWidget* parent, bool multiple, const Texts& texts);

} // namespace PhotoPicker
