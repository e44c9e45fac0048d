#pragma once

#include <QImage>

// The one Gaussian blur of the program: blurred backgrounds, text shadows and
// glows all use it. Edges are clamped (the border pixels extend outwards), so
// the result has no dark fringe and exactly the input's size.
namespace GaussianBlur {

// `radius` is the Gaussian's standard deviation in pixels of `image`.
// The result is Format_ARGB32_Premultiplied.
QImage blurred(const QImage& image, double radius);

} // namespace GaussianBlur
