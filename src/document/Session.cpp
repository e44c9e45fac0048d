/*
 * Gathers every file name a session depends on: each photo's own file plus files named by photo,
 * preset and last-style settings.
 */
#include "document/Session.h"

QSet<QString> Session::referencedFiles() const
{
    QSet<QString> files;
    for (const PhotoItem& photo : photos) {
        files.insert(photo.file);
        files.unite(photo.settings.referencedFiles());
    }
    for (const SavedPreset& preset : presets)
        files.unite(preset.settings.referencedFiles());
    if (lastStyle)
        files.unite(lastStyle->referencedFiles());
    return files;
}
