#pragma once

#include <QString>

// Where each file dialog starts: in the folder last used for the same
// purpose, remembered in the preferences across launches; in the Pictures
// folder the first time, or when the remembered folder is gone (home when
// there is no Pictures folder either).
namespace DialogFolders {

enum class Purpose {
    import, // photos brought into the editor or a collage
    image,  // one image: a background or a logo
    exporting, // the folder exports are written into
};

// The preference that keeps the folder for `purpose`.
QString preferenceKey(Purpose purpose);

QString start(Purpose purpose);

// Called once a person has chosen in the dialog: `folder` is where the
// chosen files are, or the chosen folder itself. Must run on the GUI thread.
void remember(Purpose purpose, const QString& folder);

// The Pictures folder, or home when there is none.
QString pictures();

} // namespace DialogFolders
