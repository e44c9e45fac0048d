#include "collage/studio/CollageFileSource.h"

#include "document/AppLanguage.h"
#include "platform/widgets/PhotoPicker.h"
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
    static const QStringList list{"jpg", "jpeg", "png", "heic", "heif", "webp", "tif", "tiff", "bmp", "gif"};
    return list;
}

} // namespace

namespace CollageFileSource {

QStringList choose(QWidget* parent)
{
    return QFileDialog::getOpenFileNames(parent, AppLanguage::text("选择照片", "Choose photos", "Choisir des photos"),
                                         PhotoPicker::startFolder(), PhotoPicker::nameFilter());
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
        if (info.isFile() && extensions().contains(info.suffix().toLower()))
            files << info.absoluteFilePath();
    }
    return files;
}

void offer(QDragEnterEvent* event, bool allowed)
{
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
