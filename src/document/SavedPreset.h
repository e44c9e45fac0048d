#pragma once

#include "document/FrameSettings.h"

#include <QString>
#include <QUuid>

#include <optional>

// A style the user saved under a name.
struct SavedPreset {
    QUuid id;
    QString name;
    FrameSettings settings;
    std::optional<double> lastUsed; // ReferenceDate seconds; when it was last applied
};
