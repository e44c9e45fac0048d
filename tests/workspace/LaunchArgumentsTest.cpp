#include "support/TestSupport.h"
#include "workspace/LaunchArguments.h"

#include <gtest/gtest.h>

namespace {

QList<QUrl> local(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

TEST(LaunchArguments, ReadsFilesVersionAndHelp)
{
    const QString home = QStringLiteral("/home/ana/Pictures");
    const struct {
        QStringList arguments;
        QList<QUrl> files;
        bool version;
        bool help;
        bool error;
    } cases[] = {
        {{}, {}, false, false, false},
        {{QStringLiteral("photo.jpg"), QStringLiteral("../Trip/b c.JPG"), QStringLiteral("/tmp/夜.heic"),
          QStringLiteral("file:///srv/x%20y.jpg"), QStringLiteral("file:notes.jpg"), QStringLiteral("100%.jpg")},
         local({home + QStringLiteral("/photo.jpg"), home + QStringLiteral("/../Trip/b c.JPG"), QStringLiteral("/tmp/夜.heic"),
                QStringLiteral("/srv/x y.jpg"), home + QStringLiteral("/file:notes.jpg"), home + QStringLiteral("/100%.jpg")}),
         false, false, false},
        // After "--" everything is a file, even what looks like an option.
        {{QStringLiteral("--"), QStringLiteral("-v.jpg"), QStringLiteral("--help")},
         local({home + QStringLiteral("/-v.jpg"), home + QStringLiteral("/--help")}), false, false, false},
        {{QStringLiteral("--version")}, {}, true, false, false},
        {{QStringLiteral("-v")}, {}, true, false, false},
        {{QStringLiteral("-h"), QStringLiteral("a.jpg")}, local({home + QStringLiteral("/a.jpg")}), false, true, false},
        // A toolkit option left in the arguments is one unknown word, never
        // the short options its letters spell ("-reverse" holds a "v").
        {{QStringLiteral("-reverse")}, {}, false, false, true},
        {{QStringLiteral("--bogus"), QStringLiteral("a.jpg")}, local({home + QStringLiteral("/a.jpg")}), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const LaunchArguments arguments(QStringList{QStringLiteral("tavelo")} + c.arguments);
        EXPECT_EQ(arguments.files(home), c.files);
        EXPECT_EQ(arguments.wantsVersion(), c.version);
        EXPECT_EQ(arguments.wantsHelp(), c.help);
        EXPECT_EQ(!arguments.error().isEmpty(), c.error) << arguments.error().toStdString();
    }
}

TEST(LaunchArguments, TellsAnUnknownOptionAndItsHelpInTheInterfaceLanguage)
{
    const struct {
        const char* language;
        QString error;
        QString description;
    } cases[] = {
        {"en", QStringLiteral("Unknown option: bogus"), QStringLiteral("Frames a set of photos consistently")},
        {"zh", QStringLiteral("未知选项：bogus"), QStringLiteral("为一组照片统一加框并导出")},
        {"fr", QStringLiteral("Option inconnue\u00a0: bogus"), QStringLiteral("Encadre une série de photos")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const ScopedLanguage language{QString::fromLatin1(c.language)};
        const LaunchArguments arguments(QStringList{QStringLiteral("tavelo"), QStringLiteral("--bogus")});
        EXPECT_EQ(arguments.error(), c.error);
        EXPECT_TRUE(arguments.helpText().contains(c.description)) << arguments.helpText().toStdString();
    }
}

} // namespace
