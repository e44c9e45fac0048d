#pragma once

#include "document/RawEnum.h"

#include <QColor>
#include <QRectF>
#include <QString>

// The small frame one cell of a collage may carry. Stored by its raw value
// (rawValue / fromRawValue / allCases of document/RawEnum.h).
enum class CellFrame { none, white, inner, instant, film };

template <>
struct EnumNames<CellFrame> {
    static constexpr std::array<const char*, 5> names{"none", "white", "inner", "instant", "film"};
};

namespace CellFrames {

// The title in the current interface language.
QString title(CellFrame frame);

// Where the photo sits inside a framed cell `cell`. Insets are fractions of
// the cell's own short side, so a frame keeps its proportions at any size.
QRectF photoRect(CellFrame frame, const QRectF& cell);
// The paper filled over the whole cell under a framed photo.
QColor paper(CellFrame frame);

} // namespace CellFrames
