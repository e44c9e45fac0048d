#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// "Show in folder" of the export screens: the file manager shows the files
// (FileRevealer); where none answers, an alert over `from` tells the person
// which folder holds them, with a button that copies its location.
namespace FolderReveal {

// `files` are absolute paths inside `folder`.
void show(QWidget* from, const QString& folder, const QStringList& files);

QString unansweredTitle();
QString unansweredText(const QString& folder);

} // namespace FolderReveal
