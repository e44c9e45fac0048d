/*
 * Judges a stored photo size by whether SourceBounds accepts it.
 */
#include "document/PreviewSource.h"

#include "core/SourceBounds.h"

bool PreviewSource::isUsableSize(double width, double height)
{
    return SourceBounds::fromStored(width, height).has_value();
}
