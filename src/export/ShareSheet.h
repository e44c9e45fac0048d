#pragma once

#include "ui/dialogs/TaveloDialog.h"

#include <QStringList>

class QMimeData;

// What the desktop offers for handing saved files on: show them in the
// file manager, copy them to the clipboard (paste into a folder or a chat),
// or open them with the default application.
class ShareSheet : public TaveloDialog {
    Q_OBJECT
public:
    ShareSheet(const QStringList& files, QWidget* parent);

    const QStringList& files() const { return files_; }

    // The clipboard form of `files`: file URLs, as file managers paste them.
    static QMimeData* clipboardData(const QStringList& files);

    // The alert shown when no application opened the file `name` in `folder`.
    static QString unopenedTitle(const QString& name);
    static QString unopenedText(const QString& folder);

private:
    void openFiles();

    QStringList files_;
};
