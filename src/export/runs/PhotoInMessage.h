#pragma once

#include "document/PhotoItem.h"

#include <QString>

// How a message about one photo of a batch names it, in the interface
// language: its name in quotation marks, as the toolbar shows it, or, when
// it has none, its place in the batch ("photo 7").
namespace PhotoInMessage {

// Enough of a name to recognise the photo: a name of any length must not
// flood the line.
inline constexpr int longestName = 80;

// `index` is the photo's 0-based place in the batch. The phrase fits where
// the sentence names the photo: "Export of %1 failed", "导出%1失败",
// "l’export de %1".
QString phrase(const PhotoItem& photo, int index);

} // namespace PhotoInMessage
