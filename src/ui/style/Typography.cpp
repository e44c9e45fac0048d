/*
 * Builds every interface QFont from one family list and a pixel size; the TextStyle overloads map
 * each style to a size, and the one-argument form also picks the weight.
 */
#include "ui/style/Typography.h"

#include "imaging/render/FontFaces.h"

namespace Typography {

QStringList systemFamilies()
{
    return FontFaces::families(FontFaces::Face::system);
}

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setFamilies(systemFamilies());
    // Sizes are rounded to whole pixels: 12.5 becomes 13, since qRound rounds halves away from
    // zero.
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    switch (style) {
    case TextStyle::headline:
        return font(13, weight);
    case TextStyle::subheadline:
        return font(12, weight);
    case TextStyle::footnote:
        return font(11, weight);
    case TextStyle::caption:
        return font(11, weight);
    case TextStyle::title3:
        return font(17, weight);
    case TextStyle::body:
        break;
    }
    // body, and any value outside the switch, lands here at 13 px.
    return font(13, weight);
}

QFont font(TextStyle style)
{
    // Only headline defaults to DemiBold; every other style is Normal.
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

} // namespace Typography
