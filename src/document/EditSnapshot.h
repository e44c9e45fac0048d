#pragma once

#include "document/FrameSettings.h"

#include <QHash>
#include <QUuid>

#include <optional>

// One undo or redo record: the settings of some photos, keyed by photo id,
// and the selection when it was recorded. Held in memory only.
struct EditSnapshot {
    QHash<QUuid, FrameSettings> settings;
    std::optional<QUuid> selected;
};
