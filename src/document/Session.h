#pragma once

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"
#include "document/SavedPreset.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// The whole editing state as kept in "session.json".
struct Session {
    QList<PhotoItem> photos;
    std::optional<QUuid> selected;
    QList<SavedPreset> presets;
    std::optional<FrameSettings> lastStyle;

    // Every library file name the state refers to.
    QSet<QString> referencedFiles() const;
};
