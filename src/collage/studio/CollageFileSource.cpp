/*
 * Brings image files into the studio from a file dialog or from drag and drop. Drops are filtered
 * to local files with a known image extension and turned into absolute paths. offer() and take()
 * accept the drag or drop only when such files exist and the copy action is accepted.
 */
#include "collage/studio/CollageFileSource.h"

#include "ui/dialogs/PhotoChooser.h"
#include "ui/FileDrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

const QStringList& extensions()
{
    // Suffixes are compared after lowercasing, so "IMG.JPG" matches.
    static const QStringList list{"jpg", "jpeg", "png", "heic", "heif", "webp", "tif", "tiff", "bmp", "gif"};
    return list;
}

} // namespace

namespace CollageFileSource {

void choose(QWidget* parent, std::function<void(const QStringList&)> chosen)
{
    QFileDialog* dialog = PhotoChooser::create(parent, true);
    // The dialog deletes itself when closed, and parent serves as the connection's context.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::filesSelected, parent,
                     [chosen = std::move(chosen)](const QStringList& files) { chosen(files); });
    dialog->open();
}

QStringList imageFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // Directories and files with other suffixes are dropped; paths are made absolute.
        if (info.isFile() && extensions().contains(info.suffix().toLower()))
            files << info.absoluteFilePath();
    }
    return files;
}

void offer(QDragEnterEvent* event, bool allowed)
{
    // Checks run in order: the allowed flag, then the presence of image files, then accepting the
    // copy action. Any failure ignores the drag.
    if (!allowed || imageFiles(event->mimeData()).isEmpty() || !FileDrops::acceptAsCopy(event))
        event->ignore();
}

QStringList take(QDropEvent* event)
{
    const QStringList files = imageFiles(event->mimeData());
    if (files.isEmpty() || !FileDrops::acceptAsCopy(event)) {
        event->ignore();
        return {};
    }
    return files;
}

} // namespace CollageFileSource
