#pragma once

#include "ui/TaveloDialog.h"

#include <QStringList>

#include <memory>

class ExportFileLifetime;
class QMimeData;

// What the desktop offers for handing exported files on: show them in the
// file manager, copy them to the clipboard (paste into a folder or a chat),
// or open them with the default application. The files' owner stays alive
// while the dialog is open.
class ShareSheet : public TaveloDialog {
    Q_OBJECT
public:
    ShareSheet(const QStringList& urls, std::shared_ptr<ExportFileLifetime> lifetime, QWidget* parent);

    const QStringList& urls() const { return urls_; }

    // The clipboard form of `files`: file URLs, as file managers paste them.
    static QMimeData* clipboardData(const QStringList& files);

private:
    QStringList urls_;
    std::shared_ptr<ExportFileLifetime> lifetime_;
};
