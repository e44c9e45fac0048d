#pragma once

#include "document/FrameSettings.h"

#include <QString>
#include <QUuid>

// One photo of the set. Identified by `id` alone.
struct PhotoItem {
    QUuid id;
    QString file; // file name of the imported copy in the library folder
    QString name; // display name
    double width = 0;  // pixel size with the orientation applied
    double height = 0;
    FrameSettings settings;

    QSizeF size() const { return QSizeF(width, height); }
};
