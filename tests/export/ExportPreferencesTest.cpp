#include "export/runs/ExportPreferences.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

#include <limits>

namespace {

class ExportPreferencesTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (const QString& key : {PreferenceKey::exportResolution, PreferenceKey::exportPNG,
                                   PreferenceKey::exportMaxMB})
            Preferences::shared().remove(key);
    }
};

TEST_F(ExportPreferencesTest, FirstLaunchIs4096JpegWithoutLimit)
{
    const ExportPreferences s = ExportPreferences::load();
    EXPECT_EQ(s.resolution, 4096);
    EXPECT_EQ(s.format, ExportFormat::jpeg);
    EXPECT_EQ(s.maxMB, 0);
}

TEST_F(ExportPreferencesTest, StoredValuesAreCheckedWhenRead)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        QVariant resolution;
        QVariant maxMB;
        int expectedResolution;
        double expectedMaxMB;
    } cases[] = {
        {1080, 2.0, 1080, 2},
        {0, 5.0, 0, 5},
        {4096, 3.5, 4096, 3.5}, // a limit outside the menu still means what it says
        {2048, -1.0, 4096, 0},
        {-7, inf, 4096, 0},
        {QStringLiteral("big"), std::numeric_limits<double>::quiet_NaN(), 4096, 0},
        {99999999, 1e300, 4096, 0},
        {1080, QStringLiteral("lots"), 1080, 0},
    };
    for (const auto& c : cases) {
        Preferences::shared().setValue(PreferenceKey::exportResolution, c.resolution);
        Preferences::shared().setValue(PreferenceKey::exportMaxMB, c.maxMB);
        const ExportPreferences s = ExportPreferences::load();
        EXPECT_EQ(s.resolution, c.expectedResolution) << c.resolution.toString().toStdString();
        EXPECT_EQ(s.maxMB, c.expectedMaxMB) << c.maxMB.toString().toStdString();
    }
}

// The format is kept under its earlier key as a Boolean that is true for
// PNG: a file an earlier version wrote keeps loading (as text when read back
// from disk), and an earlier version reads what this one writes.
TEST_F(ExportPreferencesTest, TheFormatIsStoredAsEarlierVersionsStoreIt)
{
    const QString key = QStringLiteral("macExportPNG");
    const struct {
        QVariant stored;
        ExportFormat format;
    } earlier[] = {
        {QStringLiteral("true"), ExportFormat::png},
        {QStringLiteral("false"), ExportFormat::jpeg},
        {true, ExportFormat::png},
        {false, ExportFormat::jpeg},
        {QStringLiteral("PNG"), ExportFormat::jpeg}, // not a Boolean: the default
    };
    for (const auto& c : earlier) {
        Preferences::shared().setValue(key, c.stored);
        EXPECT_EQ(ExportPreferences::load().format, c.format) << c.stored.toString().toStdString();
    }
    for (const ExportFormat format : {ExportFormat::png, ExportFormat::jpeg}) {
        ExportPreferences::storeFormat(format);
        EXPECT_EQ(Preferences::shared().value(key), QVariant(format == ExportFormat::png));
    }
}

TEST_F(ExportPreferencesTest, OptionsFollowTheChoices)
{
    const struct {
        ExportPreferences settings;
        bool fullResolution;
        int longEdge;
        double maxMB;
    } cases[] = {
        {{0, ExportFormat::jpeg, 2}, true, 1080, 2},
        {{4096, ExportFormat::jpeg, 1}, false, 4096, 1},
        {{1080, ExportFormat::jpeg, 0}, false, 1080, 0},
        {{4096, ExportFormat::png, 5}, false, 4096, 0}, // PNG has no size limit
    };
    for (const auto& c : cases) {
        const ExportOptions o = c.settings.options();
        EXPECT_EQ(o.fullResolution, c.fullResolution);
        EXPECT_EQ(o.longEdge, c.longEdge);
        EXPECT_EQ(o.format, c.settings.format);
        EXPECT_EQ(o.maxMB, c.maxMB);
    }
}

} // namespace
