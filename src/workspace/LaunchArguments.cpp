#include "workspace/LaunchArguments.h"

#include <QDir>

namespace {

const QString versionOption = QStringLiteral("version");
const QString helpOption = QStringLiteral("help");

} // namespace

LaunchArguments::LaunchArguments(const QStringList& arguments)
{
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.setApplicationDescription(QStringLiteral("Frames a set of photos consistently and exports them."));
    parser_.addOption(QCommandLineOption({QStringLiteral("h"), helpOption}, QStringLiteral("Shows this help.")));
    parser_.addOption(QCommandLineOption({QStringLiteral("v"), versionOption}, QStringLiteral("Shows the version.")));
    parser_.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Image files to bring in as new photos."),
                                  QStringLiteral("[FILE...]"));
    if (!parser_.parse(arguments))
        error_ = parser_.errorText();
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
