#pragma once

#include "document/FilmFormatNames.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

struct PhotoItem;
struct FrameSettings;

// The geometry of a film frame: one frame pitch of a film strip, in real
// millimetres, mapped onto the canvas.
struct FilmLayout {
    FilmFormat format = FilmFormat::mm35;
    bool rotated = false;   // the strip runs down the canvas instead of across it
    double unit = 1;        // canvas pixels per millimetre of film
    QPointF origin;         // the strip's top-left corner on the canvas
    double pitch = 0;       // strip length in millimetres
    double filmWidth = 0;   // strip width in millimetres
    QRectF gate;            // in millimetres, unrotated strip frame (x along, y across)
    QRectF photoRect;       // canvas pixels where the photo (the gate) is drawn
    QRectF stripRect;       // canvas pixels covered by the strip

    FilmLayout(const PhotoItem& item, const FrameSettings& settings, QSizeF canvas);
    FilmLayout(QSizeF source, const FrameSettings& settings, QSizeF canvas);
};
