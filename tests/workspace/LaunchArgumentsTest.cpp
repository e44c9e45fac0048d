/*
 * Checks LaunchArguments, which parses a command line whose first entry is the program path. It
 * yields file URLs resolved against a base folder, version and help flags, an error for unknown
 * options, and a localized help text. Toolkit options such as -platform, together with their
 * values, are skipped, not read as files or errors, and "--" ends option parsing. The second test
 * checks the wording of the error and the help in each interface language, and that the help lists
 * only the program's own options.
 */
#include "support/TestSupport.h"
#include "workspace/app/LaunchArguments.h"

#include <gtest/gtest.h>

namespace {

// Turns absolute paths into file URLs so expected lists compare equal to what files() returns.
QList<QUrl> local(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

TEST(LaunchArguments, ReadsFilesVersionAndHelp)
{
    // Relative arguments are joined onto this folder without normalising, as the expected ".." in
    // "/../Trip/b c.JPG" shows.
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
        // A single-dash word is one long option, never the short options its
        // letters spell ("-verbose" holds a "v").
        {{QStringLiteral("-verbose")}, {}, false, false, true},
        // The toolkit's own options are left to the window's application
        // object, with their values.
        {{QStringLiteral("-reverse")}, {}, false, false, false},
        {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-style=fusion"), QStringLiteral("a.jpg")},
         local({home + QStringLiteral("/a.jpg")}), false, false, false},
        {{QStringLiteral("--bogus"), QStringLiteral("a.jpg")}, local({home + QStringLiteral("/a.jpg")}), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // The program entry is prepended so the row's arguments start at the second entry, where
        // parsing begins.
        const LaunchArguments arguments(QStringList{QStringLiteral("tavelo")} + c.arguments);
        EXPECT_EQ(arguments.files(home), c.files);
        EXPECT_EQ(arguments.wantsVersion(), c.version);
        EXPECT_EQ(arguments.wantsHelp(), c.help);
        // An empty error() means success, and the message is printed if the expectation fails.
        EXPECT_EQ(!arguments.error().isEmpty(), c.error) << arguments.error().toStdString();
    }
}

TEST(LaunchArguments, TellsAnUnknownOptionAndItsHelpInTheInterfaceLanguage)
{
    const struct {
        const char* language;
        QString error;
        QString description;
        // Every line of the usage but the program's own options' names.
        QStringList usage;
    } cases[] = {
        {"en", QStringLiteral("Unknown option: bogus"), QStringLiteral("Frames a set of photos consistently"),
         {QStringLiteral("Usage: /usr/bin/tavelo [options] [FILE...]"), QStringLiteral("Options:"),
          QStringLiteral("Shows this help."), QStringLiteral("Arguments:"),
          QStringLiteral("  FILE...        Image files to bring in as new photos.")}},
        {"zh", QStringLiteral("未知选项：bogus"), QStringLiteral("为一组照片统一加框并导出"),
         {QStringLiteral("用法：/usr/bin/tavelo [选项] [文件...]"), QStringLiteral("选项："), QStringLiteral("显示本帮助。"),
          QStringLiteral("参数："), QStringLiteral("  文件...        作为新照片导入的图片文件。")}},
        {"fr", QStringLiteral("Option inconnue\u00a0: bogus"), QStringLiteral("Encadre une série de photos"),
         {QStringLiteral("Utilisation\u00a0: /usr/bin/tavelo [options] [FICHIER...]"), QStringLiteral("Options\u00a0:"),
          QStringLiteral("Affiche cette aide."), QStringLiteral("Arguments\u00a0:"),
          QStringLiteral("  FICHIER...     Fichiers image à importer comme nouvelles photos.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const ScopedLanguage language{QString::fromLatin1(c.language)};
        // The usage line repeats the program path as given, so each language's expected usage
        // contains "/usr/bin/tavelo".
        const LaunchArguments arguments(QStringList{QStringLiteral("/usr/bin/tavelo"), QStringLiteral("--bogus")});
        EXPECT_EQ(arguments.error(), c.error);
        const QString help = arguments.helpText();
        EXPECT_TRUE(help.contains(c.description)) << help.toStdString();
        for (const QString& line : c.usage)
            EXPECT_TRUE(help.contains(line)) << line.toStdString() << " not in\n" << help.toStdString();
        // Option names are not translated, so this line is the same in every language.
        EXPECT_TRUE(help.contains(QStringLiteral("  -h, --help"))) << help.toStdString();
        // The toolkit's options are not Tavelo's to explain.
        EXPECT_FALSE(help.contains(QStringLiteral("platform"))) << help.toStdString();
    }
}

} // namespace
