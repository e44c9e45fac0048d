/*
 * Maps each cell frame style to its localized title, to the rectangle its photo takes inside a
 * cell, and to the paper colour under it. Every inset is a fraction of the cell's short side.
 */
#include "collage/CellFrame.h"

#include "document/AppLanguage.h"

#include <algorithm>

namespace {

constexpr double borderInset = 0.06;
constexpr double instantBottom = 0.2;
constexpr double filmInset = 0.05;

} // namespace

namespace CellFrames {

QString title(CellFrame frame)
{
    switch (frame) {
    case CellFrame::none:
        return AppLanguage::text("无", "None", "Aucun");
    case CellFrame::white:
        return AppLanguage::text("白边", "White", "Blanc");
    case CellFrame::inner:
        return AppLanguage::text("内框", "Line", "Liseré");
    case CellFrame::instant:
        return AppLanguage::text("拍立得", "Instant", "Instantané");
    case CellFrame::film:
        return AppLanguage::text("胶片", "Film", "Film");
    }
    return {};
}

QRectF photoRect(CellFrame frame, const QRectF& r)
{
    // The short side sets every inset. For a 200 x 100 cell the white border is 0.06 * 100 = 6 on
    // each side, which gives a 188 x 88 photo.
    const double s = r.height() < r.width() ? r.height() : r.width();
    const auto inset = [&](double fraction) {
        const double d = fraction * s;
        return r.adjusted(d, d, -d, -d);
    };
    switch (frame) {
    case CellFrame::none:
        return r;
    case CellFrame::white:
    case CellFrame::inner:
        return inset(borderInset);
    case CellFrame::instant:
        // Instant keeps the side and top borders and also leaves instantBottom * s below the
        // photo. Its height floors at 1, so a very short cell still gives a positive height.
        return QRectF(r.left() + borderInset * s, r.top() + borderInset * s, r.width() - 2 * borderInset * s,
                      std::max(r.height() - borderInset * s - instantBottom * s, 1.0));
    case CellFrame::film:
        return inset(filmInset);
    }
    return r;
}

QColor paper(CellFrame frame)
{
    return frame == CellFrame::film ? QColor::fromRgbF(0.12f, 0.12f, 0.11f) : QColor(Qt::white);
}

} // namespace CellFrames
