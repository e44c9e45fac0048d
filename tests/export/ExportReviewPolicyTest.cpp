#include "export/runs/ExportReviewPolicy.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

class ReviewPolicy : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        Preferences::shared().remove(PreferenceKey::successfulExportCount);
        Preferences::shared().remove(PreferenceKey::lastExportReviewVersion);
    }
    bool success(const QString& version, const QStringList& arguments = {QStringLiteral("/usr/bin/tavelo")},
                 const QProcessEnvironment& environment = QProcessEnvironment())
    {
        return ExportReviewPolicy::recordSuccess(Preferences::shared(), version, arguments, environment);
    }
    int count() const { return Preferences::shared().integer(PreferenceKey::successfulExportCount, 0); }
};

TEST_F(ReviewPolicy, AsksOnTheThirdSuccessOncePerVersion)
{
    const struct {
        const char* version;
        bool asks;
    } runs[] = {{"1.0", false}, {"1.0", false}, {"1.0", true}, {"1.0", false}, {"1.0", false},
                {"1.1", true},  {"1.1", false}, {"", false}};
    int n = 0;
    for (const auto& run : runs) {
        EXPECT_EQ(success(QString::fromUtf8(run.version)), run.asks) << "success " << n + 1;
        EXPECT_EQ(count(), ++n);
    }
    EXPECT_EQ(Preferences::shared().string(PreferenceKey::lastExportReviewVersion), QStringLiteral("1.1"));
}

TEST_F(ReviewPolicy, TestAndPreviewProcessesNeverAskButStillCount)
{
    auto env = [](const char* key, const char* value) {
        QProcessEnvironment e;
        e.insert(QString::fromUtf8(key), QString::fromUtf8(value));
        return e;
    };
    const struct {
        QStringList arguments;
        QProcessEnvironment environment;
        bool disabled;
    } cases[] = {
        {{"/usr/bin/tavelo", "-disable-review-prompt"}, {}, true},
        {{"/usr/bin/tavelo", "-preview-anything"}, {}, true},
        {{"/usr/bin/tavelo", "--preview-x"}, {}, false},
        {{"/opt/MyUITests/tavelo"}, {}, true},
        {{"/usr/bin/tavelo", "-UiTeSt"}, {}, true},
        {{"/usr/bin/tavelo"}, env("XCTestConfigurationFilePath", ""), true},
        {{"/usr/bin/tavelo"}, env("XCODE_RUNNING_FOR_PREVIEWS", "1"), true},
        {{"/usr/bin/tavelo"}, env("XCODE_RUNNING_FOR_PREVIEWS", "0"), false},
        {{"/usr/bin/tavelo"}, env("XCODE_RUNNING_FOR_PREVIEWS", "true"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportReviewPolicy::promptsDisabled(c.arguments, c.environment), c.disabled)
            << c.arguments.join(u' ').toStdString();

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(success(QStringLiteral("1.0"), {QStringLiteral("tavelo"), QStringLiteral("-disable-review-prompt")}));
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(success(QStringLiteral("1.0"))) << "the fifth success of a normal process";
}

} // namespace
