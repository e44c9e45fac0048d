#pragma once

#include "core/ExportFormat.h"

#include <QString>
#include <QStringList>

// Where "saving to the photo library" puts framed photos on this desktop: the
// user's Pictures folder + "Tavelo". A batch goes in whole or not at all, and
// a new file never replaces one that is there.
namespace PhotoLibrary {

enum class Authorization { authorized, denied };

// The folder the photos go into.
QString folder();

// Authorized when the folder exists or can be made and can be written to.
Authorization requestAuthorization();

// Writes each file of `files` (rendered exports) into the folder, named after
// the matching entry of `names` as a folder export names them. All or
// nothing, also when the process dies meanwhile (ExportFolder::writeBatch):
// on a failure nothing of the batch is left and ExportFolder::BatchError
// (which file, and why) is thrown.
// Returns the new files' paths, in order.
QStringList add(const QStringList& files, const QStringList& names, ExportFormat format);

// Tests point the library at a folder of their own; empty restores Pictures.
void setFolderForTesting(const QString& path);

} // namespace PhotoLibrary
