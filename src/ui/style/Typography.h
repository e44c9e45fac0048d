#pragma once

#include <QFont>
#include <QStringList>

// The interface's text styles, in pixel sizes of the window's logical
// coordinates. The face is the frames' system face (FontFaces): a Latin
// family with its Chinese partner, named together so fontconfig never picks
// another CJK face.
namespace Typography {

enum class TextStyle { body, headline, subheadline, footnote, caption, title3 };

QStringList systemFamilies();
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Typography
