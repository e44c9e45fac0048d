#pragma once

#include "document/Ink.h"

#include <QImage>
#include <QList>

// Dominant colours of a photo for the palette rows of the panels.
namespace PhotoPalette {

// Zero to three colours, most dominant first: the image is stretched onto a
// 96 x 96 premultiplied RGBA grid, nearly transparent pixels are skipped, the
// rest counted in 11 x 11 x 11 buckets, and bucket averages are taken in
// order of count as long as each differs enough from those already taken.
QList<Ink> extract(const QImage& image);

} // namespace PhotoPalette
