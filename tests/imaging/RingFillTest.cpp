#include "imaging/render/FilmRenderer.h"
#include "imaging/render/RingFill.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

namespace {

int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

TEST(RingFill, PiecesJoinIntoOneSeamlessBand)
{
    // A wobbly gate, drawn at a fractional scale so pieces meet mid-pixel in
    // canvas units: the pieces must add up to exactly one fill of the band.
    const QRectF gate(20.3, 30.7, 700.2, 450.9);
    const double unit = 150; // a large wobble: 2.7 units
    const QPolygonF outline = FilmRenderer::gate(gate, unit).toFillPolygon();
    const QRectF outer = gate.adjusted(-5, -5, 5, 5);
    const QRectF core = gate.adjusted(3, 3, -3, -3);
    const auto draw = [&](bool pieces) {
        QImage image(1100, 760, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(1.37, 1.37);
        if (pieces) {
            RingFill::fill(painter, outer, outline, core, Qt::black);
        } else {
            QPainterPath band;
            band.setFillRule(Qt::OddEvenFill);
            band.addRect(outer);
            band.addPolygon(outline);
            painter.fillPath(band, Qt::black);
        }
        return image;
    };
    const QImage whole = draw(false);
    const QImage pieces = draw(true);
    // The rasteriser rounds a cut path's coverage a little differently (at
    // most 1.5 %); a seam between pieces would differ by a quarter or more.
    EXPECT_LE(largestDifference(whole, pieces), 4);
    EXPECT_EQ(qRgb(255, 255, 255), pieces.pixel(500, 400)); // inside the gate
    EXPECT_EQ(qRgb(0, 0, 0), pieces.pixel(22, 400)); // the band, left of the wobble
}
