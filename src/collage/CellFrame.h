#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// The small frame one cell of a collage may carry. Stored by its raw value.
enum class CellFrame { none, white, inner, instant, film };

namespace CellFrames {

QList<CellFrame> allCases();
QString rawValue(CellFrame frame);
// Exact, case-sensitive raw value; anything else gives nothing.
std::optional<CellFrame> fromRawValue(const QString& raw);
// The title in the current interface language.
QString title(CellFrame frame);

// Where the photo sits inside a framed cell `cell`. Insets are fractions of
// the cell's own short side, so a frame keeps its proportions at any size.
QRectF photoRect(CellFrame frame, const QRectF& cell);
// The paper filled over the whole cell under a framed photo.
QColor paper(CellFrame frame);

} // namespace CellFrames
