/*
 * Checks the JPEG quality search against fake encoders whose output size depends only on quality,
 * then the real encoder on noise images. FakeSearch hands JpegSizeSearch::run an encode callback
 * that logs each quality and returns the fake size, and a keep callback that copies the latest
 * quality. Each test can therefore read back the order of qualities tried and which one was kept.
 * The search tries 0.95, then 0.05, then bisects between them for seven rounds. A throw from
 * beforeRound between rounds ends the search.
 */
#include "imaging/ImagingFixtures.h"
#include "imaging/base/PipelineError.h"
#include "imaging/encode/ExportEncoder.h"
#include "support/TestSupport.h"

#include <QColorSpace>

#include <cmath>
#include <vector>

namespace {

// A search over a fake encoder whose size is `sizeOf(q)`; records every
// quality tried and the quality last kept.
struct FakeSearch {
    std::function<qint64(double)> sizeOf;
    std::vector<double> tried = {};
    double kept = -1;
    double last = -1;

    void run(std::optional<qint64> limit, const std::function<void()>& beforeRound = {})
    {
        // The encode callback sets `last` before returning its size, and keep copies `last`, so
        // `kept` names the encode that was current when the search kept it.
        JpegSizeSearch::run(
            limit,
            [&](double q) {
                tried.push_back(q);
                last = q;
                return sizeOf(q);
            },
            [&] { kept = last; }, beforeRound);
    }
};

// Returns the kind of the PipelineError the search throws; a search that throws nothing is
// recorded as a test failure.
PipelineError::Kind failure(FakeSearch& search, std::optional<qint64> limit)
{
    try {
        search.run(limit);
    } catch (const PipelineError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return PipelineError::unreadable;
}

} // namespace

TEST(JpegSizeSearch, LimitInBytes)
{
    // Megabytes become bytes at 1,000,000 per MB. Zero, negative, NaN and limits too large to
    // count in bytes all mean no limit.
    EXPECT_EQ(JpegSizeSearch::limitBytes(0), std::nullopt);
    EXPECT_EQ(JpegSizeSearch::limitBytes(-2), std::nullopt);
    EXPECT_EQ(JpegSizeSearch::limitBytes(std::nan("")), std::nullopt);
    EXPECT_EQ(JpegSizeSearch::limitBytes(1e300), std::nullopt); // too large to count: no limit
    EXPECT_EQ(JpegSizeSearch::limitBytes(1), qint64(1'000'000));
    EXPECT_EQ(JpegSizeSearch::limitBytes(0.5), qint64(500'000));
    EXPECT_EQ(JpegSizeSearch::limitBytes(2.0000015), qint64(2'000'001)); // truncated
}

TEST(JpegSizeSearch, KeepsTheHighestQualityThatFits)
{
    FakeSearch search{[](double q) { return qint64(q * 1000); }};
    search.run(600);
    // Trace with size = q × 1000 and limit 600: 0.95 gives 950, too big; 0.05 gives 50 and fits;
    // bisection then tries 0.5 (fits), 0.725 (too big), 0.6125 (too big), 0.55625, 0.584375 and
    // 0.5984375 (all fit), and 0.60546875 (605, too big).
    const std::vector<double> expected = {0.95, 0.05, 0.5, 0.725, 0.6125, 0.55625, 0.584375, 0.5984375, 0.60546875};
    ASSERT_EQ(search.tried.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(search.tried[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(search.kept, 0.5984375);
}

TEST(JpegSizeSearch, EncodesOnceWhenTheFirstQualityFits)
{
    // A size equal to the limit fits, so with a 1,000,000-byte limit the first quality is taken at
    // once, as with no limit.
    for (std::optional<qint64> limit : {std::optional<qint64>(), std::optional<qint64>(1'000'000)}) {
        FakeSearch search{[](double) { return qint64(1'000'000); }};
        search.run(limit);
        EXPECT_EQ(search.tried, std::vector<double>{0.95});
        EXPECT_DOUBLE_EQ(search.kept, 0.95);
    }
}

TEST(JpegSizeSearch, FallsBackToTheLowestQuality)
{
    FakeSearch search{[](double q) { return q <= 0.05 ? qint64(100) : qint64(5000); }};
    search.run(100);
    // 0.95, 0.05 and seven bisection rounds, none of which fits, so the lowest quality stays kept.
    EXPECT_EQ(search.tried.size(), 9u);
    EXPECT_DOUBLE_EQ(search.kept, 0.05);
}

TEST(JpegSizeSearch, Failures)
{
    FakeSearch tooBig{[](double) { return qint64(5000); }};
    EXPECT_EQ(failure(tooBig, 100), PipelineError::fileSize);
    EXPECT_EQ(tooBig.tried.size(), 2u);

    // A failed encode at the lowest quality still reports fileSize. A failed encode at the first
    // quality (noFirst) or in a bisection round (noRound, at 0.5) reports write.
    FakeSearch noLowest{[](double q) { return q <= 0.05 ? qint64(-1) : qint64(5000); }};
    EXPECT_EQ(failure(noLowest, 100), PipelineError::fileSize);

    FakeSearch noFirst{[](double) { return qint64(-1); }};
    EXPECT_EQ(failure(noFirst, std::nullopt), PipelineError::write);

    FakeSearch noRound{[](double q) { return q == 0.5 ? qint64(-1) : qint64(q * 1000); }};
    EXPECT_EQ(failure(noRound, 600), PipelineError::write);
}

TEST(JpegSizeSearch, CancelledBeforeARound)
{
    bool cancelled = false;
    FakeSearch search{[&](double q) {
        // Cancellation is flagged only by the 0.725 encode, so the throw comes from the
        // beforeRound check after it.
        cancelled = q > 0.7 && q < 0.8;
        return qint64(q * 1000);
    }};
    EXPECT_THROW(search.run(600,
                            [&] {
                                if (cancelled)
                                    throw PipelineCancelled();
                            }),
                 PipelineCancelled);
    EXPECT_EQ(search.tried.size(), 4u); // 0.95, 0.05, 0.5, 0.725, then the check stops it
    EXPECT_DOUBLE_EQ(search.kept, 0.5);
}

TEST(ExportEncoder, JpegUnderALimit)
{
    const QImage image = ImagingFixtures::noisyImage(600, 400);
    ExportEncoder encoder;
    const QByteArray lowest = encoder.jpegAt(image, 0.05).toByteArray();
    const QByteArray first = encoder.jpegAt(image, 0.95).toByteArray();
    ASSERT_FALSE(lowest.isEmpty());
    // The wide gap puts a limit halfway between the ends well below the first encoding and well
    // above the lowest.
    ASSERT_GT(first.size(), 2 * lowest.size());

    EXPECT_EQ(encoder.jpeg(image, 0).toByteArray(), first);
    EXPECT_EQ(encoder.jpeg(image, first.size() / 1e6).toByteArray(), first); // exactly the limit fits

    const qint64 limit = (first.size() + lowest.size()) / 2;
    const QByteArray searched = encoder.jpeg(image, limit / 1e6).toByteArray();
    EXPECT_LE(searched.size(), limit);
    EXPECT_GT(searched.size(), lowest.size());
    EXPECT_EQ(QImage::fromData(searched, "JPEG").size(), image.size());
    // The result is one of the encodings the search tries, at its highest fitting quality.
    double best = 0.05;
    // Replays the search by bisecting [0.05, 0.95] for seven rounds. Each fitting quality becomes
    // the new lower bound and the best so far.
    for (double lo = 0.05, hi = 0.95, round = 0; round < 7; ++round) {
        const double q = (lo + hi) / 2;
        if (encoder.jpegAt(image, q).size() <= limit)
            best = lo = q;
        else
            hi = q;
    }
    EXPECT_EQ(searched, encoder.jpegAt(image, best).toByteArray());

    try {
        // One byte below the lowest encoding, so no quality can fit.
        encoder.jpeg(image, (lowest.size() - 1) / 1e6);
        ADD_FAILURE() << "fitted below the lowest quality";
    } catch (const PipelineError& error) {
        EXPECT_EQ(error.kind(), PipelineError::fileSize);
    }
}

TEST(ExportEncoder, PngKeepsEveryPixel)
{
    const QImage image = ImagingFixtures::noisyImage(64, 48);
    ExportEncoder encoder;
    QImage decoded = QImage::fromData(encoder.png(image), "PNG").convertToFormat(QImage::Format_RGB32);
    // The file says sRGB; the pixels are compared apart from that tag.
    EXPECT_EQ(decoded.colorSpace(), QColorSpace(QColorSpace::SRgb));
    decoded.setColorSpace(QColorSpace());
    EXPECT_EQ(decoded, image);
}
