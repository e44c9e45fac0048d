#pragma once

#include "document/DocumentJson.h"
#include "document/PhotoItem.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <optional>

// One photo of a benchmark's session: `photo` copied into `library` under a
// new name, as an import stores it, and named by its place in the set.
// Nothing when the copy fails.
inline std::optional<PhotoItem> copiedIntoLibrary(const QString& library, const QString& photo, int index)
{
    PhotoItem item;
    item.id = QUuid::createUuid();
    item.file = DocumentJson::uuidString(QUuid::createUuid()) + QStringLiteral(".jpg");
    item.name = QStringLiteral("photo %1").arg(index + 1);
    item.width = 6000;
    item.height = 4000;
    if (!QFile::copy(photo, QDir(library).filePath(item.file)))
        return std::nullopt;
    return item;
}
