#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Shows files in the desktop's file manager: asks it over D-Bus
// (org.freedesktop.FileManager1.ShowItems) to open their folder with the
// files selected; where no file manager answers, opens the folder itself
// with the desktop's default handler. Best effort: nothing is reported.
namespace FileRevealer {

// `files` are absolute paths inside `folder`; with none, the folder opens.
void reveal(const QString& folder, const QStringList& files);

// Tests see the request instead of a file manager opening.
void setHandlerForTesting(std::function<void(const QString& folder, const QStringList& files)> handler);

} // namespace FileRevealer
