/*
 * Builds the failure text for a full disk, naming the photo through PhotoInMessage and the folder
 * with native separators.
 */
#include "export/runs/ExportFailureTexts.h"

#include "document/AppLanguage.h"
#include "export/runs/PhotoInMessage.h"

#include <QDir>

namespace ExportFailureTexts {

QString noSpaceText(const PhotoItem& photo, int index, const QString& folder)
{
    const QString named = PhotoInMessage::phrase(photo, index);
    const QString shown = QDir::toNativeSeparators(folder);
    // arg(named, shown) fills %1 and %2 in one pass, so a % inside a photo name or folder path is
    // not read as a placeholder.
    return AppLanguage::text(QStringLiteral("无法将%1保存到“%2”：磁盘空间已满。").arg(named, shown),
                             QStringLiteral("Could not save %1 into “%2”: no space left on the disk.").arg(named, shown),
                             QStringLiteral("Impossible d’enregistrer %1 dans « %2 » : le disque est plein.")
                                 .arg(named, shown));
}

} // namespace ExportFailureTexts
