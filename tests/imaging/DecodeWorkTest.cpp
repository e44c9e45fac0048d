/*
 * Tests a shared decode budget. A Scope makes a DecodeWork current on its thread, so chargeCurrent
 * from any thread inside one reaches the same counts. Going past one kind's bound refuses every
 * later charge. When the outermost scope closes, lastOnThisThread returns what that decode spent.
 */
#include "imaging/decode/common/DecodeWork.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Kind = DecodeWork::Kind;

TEST(DecodeWork, ChargesFromEveryThreadMeetInOneBudgetAndARefusalStays)
{
    DecodeWork::Bounds bounds{};
    // Each kind gets a bound of 1000: four threads charging 2 a hundred times make 800, which
    // stays under it.
    bounds.limit.fill(1000);
    DecodeWork work(bounds);
    std::vector<std::thread> lanes;
    for (int i = 0; i < 4; ++i)
        lanes.emplace_back([&work] {
            const DecodeWork::Scope scope(&work);
            for (int j = 0; j < 100; ++j)
                DecodeWork::chargeCurrent(Kind::inflatedBytes, 2);
        });
    for (auto& lane : lanes)
        lane.join();
    EXPECT_EQ(work.spent(Kind::inflatedBytes), 800);
    EXPECT_FALSE(work.exceeded());

    // 1001 is past the bound of 1000, so this charge is refused.
    EXPECT_FALSE(work.charge(Kind::scanBlocks, 1001));
    // Once past one bound, every kind is refused: the decode is over.
    EXPECT_FALSE(work.charge(Kind::codedPixels, 1));
    EXPECT_TRUE(work.exceeded());
}

TEST(DecodeWork, TheOutermostScopeRecordsWhatItsDecodeSpent)
{
    EXPECT_TRUE(DecodeWork::chargeCurrent(Kind::allocatedBytes, qint64(1) << 50)); // none open: unbounded
    {
        DecodeWork work(100 * 100);
        const DecodeWork::Scope scope(&work);
        {
            // A nested scope on the same work leaves it current when it closes, which the check
            // below confirms.
            const DecodeWork::Scope again(&work);
            DecodeWork::chargeCurrent(Kind::codedPixels, 10'000);
        }
        EXPECT_EQ(DecodeWork::current(), &work);
        {
            // A null scope hides the work: the huge charge is accepted and is absent from the
            // tally.
            const DecodeWork::Scope hidden(nullptr);
            EXPECT_TRUE(DecodeWork::chargeCurrent(Kind::codedPixels, qint64(1) << 50));
        }
        DecodeWork::chargeCurrent(Kind::allocatedBytes, work.bound(Kind::allocatedBytes) + 1);
    }
    EXPECT_EQ(DecodeWork::current(), nullptr);
    // Holds the 10,000 charged inside the nested scope, and the overrun from one past the
    // allocation bound.
    const DecodeWork::Tally last = DecodeWork::lastOnThisThread();
    EXPECT_EQ(last[Kind::codedPixels], 10'000);
    EXPECT_TRUE(last.exceeded);
}

TEST(DecodeWork, BoundsGrowWithThePictureAboveAFloor)
{
    const auto tiny = DecodeWork::Bounds::forPicture(1);
    const auto photo = DecodeWork::Bounds::forPicture(24'000'000);
    const auto largest = DecodeWork::Bounds::forPicture(qint64(16384) * 16384);
    for (const Kind kind : {Kind::inflatedBytes, Kind::scanBlocks, Kind::codedPixels, Kind::allocatedBytes}) {
        SCOPED_TRACE(int(kind));
        EXPECT_GT(tiny[kind], 0);
        EXPECT_GT(photo[kind], tiny[kind]);
        EXPECT_GE(largest[kind], photo[kind]);
    }
    // A 24-MP photo may inflate 16-bit RGBA samples several times over and
    // pass over its blocks in many scans.
    EXPECT_GE(photo[Kind::inflatedBytes], qint64(24'000'000) * 8 * 2);
    // 24,000,000 / 64 = 375,000 blocks, times 3 components times 10 scans, is 11,250,000.
    EXPECT_GE(photo[Kind::scanBlocks], qint64(24'000'000) / 64 * 3 * 10);
    // Never more memory than one decode may hold.
    EXPECT_LE(largest[Kind::allocatedBytes], qint64(1) << 30);
}
