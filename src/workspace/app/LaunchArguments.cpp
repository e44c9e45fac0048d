/*
 * Parses the launch command line once, in the constructor, and keeps either success or a message
 * in error_; the query methods only read what the parser stored. The shown options come from
 * shownOptions, which both the parser and helpText read, so the usage lists exactly the options
 * that are accepted. The toolkit's own options are registered but hidden, so they pass without an
 * error and stay out of the usage. files turns each positional argument into an address, resolved
 * against a directory the caller gives.
 */
#include "workspace/app/LaunchArguments.h"

#include "document/AppLanguage.h"

#include <QDir>

#include <algorithm>

namespace {

// The parser is queried by these long names, so they must match the long names given in
// shownOptions, or isSet would never report the option.
const QString versionOption = QStringLiteral("version");
const QString helpOption = QStringLiteral("help");

// One usage row: every name of an option, where a one-letter name takes a single dash, and its
// description in the interface language.
struct ShownOption {
    QStringList names;
    QString description;
};

// The options the usage shows, in its order.
QList<ShownOption> shownOptions()
{
    // Built again on each call, so the descriptions follow the current interface language; both
    // the constructor and helpText call it.
    return {
        {{QStringLiteral("h"), helpOption}, AppLanguage::text("显示本帮助。", "Shows this help.", "Affiche cette aide.")},
        {{QStringLiteral("v"), versionOption},
         AppLanguage::text("显示版本。", "Shows the version.", "Affiche la version.")},
    };
}

// The toolkit's own options, read by the window's application object: those
// that take a value, then the flags.
const char* const toolkitValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                           "display", "geometry", "style", "stylesheet", "qmljsdebugger"};
// Registered without a value, so the next word stays a positional file: "-reverse a.jpg" still
// passes a.jpg as a file.
const char* const toolkitFlags[] = {"reverse", "widgetcount"};

QString filesWord()
{
    // Shared by the usage line and the arguments row, so both name the placeholder the same way.
    return AppLanguage::text("文件", "FILE", "FICHIER");
}

// Columns a terminal gives `text`: two for each wide (CJK) character.
qsizetype columns(const QString& text)
{
    // Counts UTF-16 units, so a character outside the basic plane counts as two columns; "  文件..."
    // gives 2 + 4 + 3 = 9.
    qsizetype width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                          || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
                          || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

// "  -h, --help" for the usage's left column.
QString optionLabel(const QStringList& names)
{
    QStringList dashed;
    for (const QString& name : names)
        dashed << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return QStringLiteral("  ") + dashed.join(QStringLiteral(", "));
}

} // namespace

LaunchArguments::LaunchArguments(const QStringList& arguments)
    : program_(arguments.value(0, QStringLiteral("tavelo")))
{
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const ShownOption& option : shownOptions())
        parser_.addOption(QCommandLineOption(option.names, option.description));
    for (const char* name : toolkitValueOptions) {
        // Taking a value makes the parser consume the next word, so "-style NAME" never leaves
        // NAME behind as a file.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(option);
    }
    for (const char* name : toolkitFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(option);
    }
    // The description is empty because helpText writes its own arguments row instead of Qt's.
    parser_.addPositionalArgument(QStringLiteral("files"), QString());
    // On success error_ stays empty, which is how error() reports a usable command line.
    if (parser_.parse(arguments))
        return;
    // Qt's own words are not translated this early: an unknown option, the
    // usual mistake, is told in our own.
    const QStringList unknown = parser_.unknownOptionNames();
    // Only the first unknown option is named; any other failure, such as a value option given last
    // with nothing after it, keeps Qt's text.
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

QString LaunchArguments::helpText() const
{
    struct Row {
        QString label;
        QString description;
    };
    QList<Row> options;
    for (const ShownOption& option : shownOptions())
        options << Row{optionLabel(option.names), option.description};
    const Row files{QStringLiteral("  ") + filesWord() + QStringLiteral("..."),
                    AppLanguage::text("作为新照片导入的图片文件。", "Image files to bring in as new photos.",
                                      "Fichiers image à importer comme nouvelles photos.")};
    // The label column is as wide as the widest label in terminal columns: "  -h, --help" is 12, "
    // -v, --version" is 15 and "  FILE..." is 9, so width is 15.
    qsizetype width = columns(files.label);
    for (const Row& row : options)
        width = std::max(width, columns(row.label));
    const auto line = [width](const Row& row) {
        // Each description starts two columns past the widest label, so "  FILE..." (9 columns)
        // with a width of 15 gets 15 + 2 - 9 = 8 spaces.
        return row.label + QString(width + 2 - columns(row.label), QLatin1Char(' ')) + row.description + QLatin1Char('\n');
    };

    // %1 is argument zero exactly as the program was started, path included.
    QString text = AppLanguage::text("用法：%1 [选项] [%2...]", "Usage: %1 [options] [%2...]",
                                     "Utilisation\u00a0: %1 [options] [%2...]")
                       .arg(program_, filesWord())
                   + QLatin1Char('\n');
    text += AppLanguage::text("为一组照片统一加框并导出。", "Frames a set of photos consistently and exports them.",
                              "Encadre une série de photos de façon homogène et les exporte.")
            + QStringLiteral("\n\n");
    text += AppLanguage::text("选项：", "Options:", "Options\u00a0:") + QLatin1Char('\n');
    for (const Row& row : options)
        text += line(row);
    text += QLatin1Char('\n') + AppLanguage::text("参数：", "Arguments:", "Arguments\u00a0:") + QLatin1Char('\n');
    // The files row comes last, under its own heading, and like every other row it ends in a
    // newline.
    return text + line(files);
}

QList<QUrl> LaunchArguments::files(const QString& workingDirectory) const
{
    const QDir base(workingDirectory);
    QList<QUrl> files;
    for (const QString& argument : parser_.positionalArguments()) {
        // StrictMode makes an ill-formed address invalid instead of repairing it, so the argument
        // falls to the path branch below.
        const QUrl given(argument, QUrl::StrictMode);
        if (given.isLocalFile() && given.host().isEmpty() && QDir::isAbsolutePath(given.toLocalFile()))
            files << given;
        else
            files << QUrl::fromLocalFile(base.absoluteFilePath(argument));
    }
    return files;
}
