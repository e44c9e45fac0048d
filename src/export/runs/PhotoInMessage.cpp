/*
 * Names one photo in a message: by its 1-based place in the batch when it has no name, else by its
 * clipped name in the language's quotation marks.
 */
#include "export/runs/PhotoInMessage.h"

#include "core/Graphemes.h"
#include "document/AppLanguage.h"

namespace PhotoInMessage {

QString phrase(const PhotoItem& photo, int index)
{
    if (photo.name.isEmpty()) {
        // index is 0-based, so index 6 reads as "photo 7".
        const QString n = QString::number(index + 1);
        return AppLanguage::text(QStringLiteral("第 %1 张照片").arg(n), QStringLiteral("photo %1").arg(n),
                                 QStringLiteral("la photo %1").arg(n));
    }
    const QString name = Graphemes::clipped(photo.name, longestName);
    return AppLanguage::text(QStringLiteral("“%1”").arg(name), QStringLiteral("“%1”").arg(name),
                             QStringLiteral("« %1 »").arg(name));
}

} // namespace PhotoInMessage
