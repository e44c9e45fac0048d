#pragma once

#include "document/PhotoItem.h"

#include <QString>

// Failure texts both kinds of export show alike, in the interface language.
namespace ExportFailureTexts {

// The disk (or the user's share of it) holding `folder` filled up while the
// photo at 0-based `index` of the batch was going in: names both.
QString noSpaceText(const PhotoItem& photo, int index, const QString& folder);

} // namespace ExportFailureTexts
