/*
 * Parses the command line once, in the constructor, into a parser that the accessors then query:
 * -h/--help, -v/--version and any number of file arguments. A failed parse leaves error_ holding a
 * message in the program's language. files resolves each positional argument against a working
 * directory supplied by the caller.
 */
#include "workspace/LaunchArguments.h"

#include "document/AppLanguage.h"

#include <QDir>

namespace {

const QString versionOption = QStringLiteral("version");
const QString helpOption = QStringLiteral("help");

} // namespace

LaunchArguments::LaunchArguments(const QStringList& arguments)
{
    // Makes "-help" and "-version" read as the long options instead of clusters of one-letter
    // flags.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.setApplicationDescription(AppLanguage::text("为一组照片统一加框并导出。",
                                                        "Frames a set of photos consistently and exports them.",
                                                        "Encadre une série de photos de façon homogène et les exporte."));
    parser_.addOption(QCommandLineOption({QStringLiteral("h"), helpOption},
                                         AppLanguage::text("显示本帮助。", "Shows this help.", "Affiche cette aide.")));
    parser_.addOption(QCommandLineOption({QStringLiteral("v"), versionOption},
                                         AppLanguage::text("显示版本。", "Shows the version.", "Affiche la version.")));
    parser_.addPositionalArgument(QStringLiteral("files"),
                                  AppLanguage::text("作为新照片导入的图片文件。", "Image files to bring in as new photos.",
                                                    "Fichiers image à importer comme nouvelles photos."),
                                  QStringLiteral("[FILE...]"));
    // A successful parse leaves error_ empty.
    if (parser_.parse(arguments))
        return;
    // Qt's own words are not yet translated this early: an unknown option,
    // the one mistake these arguments allow, is told in our own.
    const QStringList unknown = parser_.unknownOptionNames();
    // Any other failure keeps Qt's own text; with several unknown options only the first is named.
    error_ = unknown.isEmpty() ? parser_.errorText()
                               : AppLanguage::text("未知选项：%1", "Unknown option: %1", "Option inconnue\u00a0: %1")
                                     .arg(unknown.first());
}

bool LaunchArguments::wantsVersion() const
{
    return parser_.isSet(versionOption);
}

bool LaunchArguments::wantsHelp() const
{
    return parser_.isSet(helpOption);
}

QList<QUrl> LaunchArguments::files(const QString& workingDirectory) const
{
    const QDir base(workingDirectory);
    QList<QUrl> files;
    for (const QString& argument : parser_.positionalArguments()) {
        const QUrl given(argument, QUrl::StrictMode);
        if (given.isLocalFile() && given.host().isEmpty() && QDir::isAbsolutePath(given.toLocalFile()))
            files << given;
        else
            files << QUrl::fromLocalFile(base.absoluteFilePath(argument));
    }
    return files;
}
