#include "platform/DialogFolders.h"

#include "platform/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DialogFolders {

QString preferenceKey(Purpose purpose)
{
    switch (purpose) {
    case Purpose::import:
        return PreferenceKey::lastImportFolder;
    case Purpose::image:
        return PreferenceKey::lastImageFolder;
    case Purpose::exporting:
        return PreferenceKey::lastExportFolder;
    }
    return {};
}

QString pictures()
{
    // A missing Pictures folder would leave the dialog in the program's
    // working directory: home is the better place to start then.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString start(Purpose purpose)
{
    const QString remembered = Preferences::shared().string(preferenceKey(purpose));
    // A folder removed or unmounted since (a card reader, a network share).
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return pictures();
}

void remember(Purpose purpose, const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    Preferences::shared().setValue(preferenceKey(purpose), QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

} // namespace DialogFolders
