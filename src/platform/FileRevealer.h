#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Shows files in the desktop's file manager: asks it over D-Bus
// (org.freedesktop.FileManager1.ShowItems) to open their folder with the
// files selected; where no file manager answers, opens the folder with the
// desktop's handler for folders (DesktopOpener). Where neither
// answers (no file manager, no handler, an error), the caller hears of it,
// so the person can be told where the files are.
namespace FileRevealer {

// `files` are absolute paths inside `folder`; with none, the folder opens.
// `unanswered` runs, on `context`'s thread and only while `context` lives,
// once nothing answered, however late the opener gives up.
void reveal(const QString& folder, const QStringList& files, QObject* context, std::function<void()> unanswered);

// Tests see the request instead of a file manager opening; the handler
// says whether anything answered.
void setHandlerForTesting(std::function<bool(const QString& folder, const QStringList& files)> handler);

} // namespace FileRevealer
