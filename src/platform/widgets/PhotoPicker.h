#pragma once

#include "platform/DialogFolders.h"

#include <QString>

class QFileDialog;
class QWidget;

// The stand-in for the system photo picker and file panel: an image file
// dialog opened where the last one of its purpose chose (the Pictures folder
// the first time). Its filter lists every format the program reads (JPEG,
// PNG, HEIC/HEIF, WebP, TIFF, BMP, GIF) under a name the caller gives in the
// interface language.
namespace PhotoPicker {

// What the dialog says.
struct Texts {
    QString title;       // the window's title
    QString formatsName; // names the formats in the filter
};

// The dialog's name filter; patterns in both letter cases, since some file
// dialogs match them case-sensitively and cameras write ".JPG".
QString nameFilter(const QString& formatsName);

// A window-modal open dialog worded with `texts`, starting in the folder of
// `purpose` and remembering the folder of the files chosen; several files
// when `multiple`. The caller opens it and owns it.
QFileDialog* create(QWidget* parent, DialogFolders::Purpose purpose, bool multiple, const Texts& texts);

} // namespace PhotoPicker
