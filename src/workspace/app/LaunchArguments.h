#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The program's command line: image files to bring in as new photos (what a
// desktop entry's "%F" passes), or a request for the version or the usage.
// Read before any window system is reached, so that it all works without a
// display; the toolkit's own options ("-platform NAME", "-reverse", ...),
// which the window's application object takes later, are let through.
class LaunchArguments {
public:
    // `arguments` starts with the program's name as it was started. Single-dash
    // words are taken as long options, so a toolkit option never reads as a
    // cluster of short ones.
    explicit LaunchArguments(const QStringList& arguments);

    bool wantsVersion() const;
    bool wantsHelp() const;
    // Why the command line cannot be used; empty when it can.
    QString error() const { return error_; }
    // The usage, every word of it in the interface language.
    QString helpText() const;

    // The files as absolute local addresses: a path is taken from
    // `workingDirectory`, a "file:" address as it is. Whether each is an
    // image the import decides, as for a drop.
    QList<QUrl> files(const QString& workingDirectory) const;

private:
    QCommandLineParser parser_;
    QString program_;
    QString error_;
};
