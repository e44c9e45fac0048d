#include "signature/InkCurve.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(InkCurve, PenForceStaysWithinItsRangeAlongTheWholeCurve)
{
    // The force between points is a Catmull-Rom blend of four, which
    // overshoots beside a sudden change: 0, 0, 0, 1 dips below nothing
    // between the middle two, 1, 1, 1, 0 rises above full. Readings from
    // outside the pen's range are taken at its nearest end.
    struct Case {
        const char* name;
        QList<double> forces;
        QList<double> kept;
    };
    const Case cases[] = {
        {"a sudden press", {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"a sudden lift", {1, 1, 1, 0}, {1, 1, 1, 0}},
        {"readings beyond the range", {-0.5, 1.7, 0.4, 2, -3}, {0, 1, 0.4, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InkCurve::Knots knots;
        for (qsizetype i = 0; i < c.forces.size(); ++i)
            knots.append(QPointF(20.0 * double(i), 5.0 * double(i % 2)), c.forces[i]);
        EXPECT_EQ(knots.forces, c.kept);
        const QList<InkCurve::Sample> samples = InkCurve::samples(InkCurve::pieces(knots), 0.5);
        ASSERT_GT(samples.size(), 40);
        EXPECT_EQ(samples.first().force, c.kept.first());
        EXPECT_DOUBLE_EQ(samples.last().force, c.kept.last());
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end(),
            [](const InkCurve::Sample& a, const InkCurve::Sample& b) { return a.force < b.force; });
        EXPECT_GE(low->force, 0);
        EXPECT_LE(high->force, 1);
    }
}
