#include "collage/studio/CollageFileSource.h"

#include "document/AppLanguage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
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
    QStringList patterns;
    for (const QString& ext : extensions())
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
    const QString filter = AppLanguage::text("图片", "Images", "Images") + QStringLiteral(" (")
                           + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    return QFileDialog::getOpenFileNames(parent, AppLanguage::text("选择照片", "Choose photos", "Choisir des photos"),
                                         QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), filter);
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
    if (allowed && !imageFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

QStringList take(QDropEvent* event)
{
    const QStringList files = imageFiles(event->mimeData());
    if (files.isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
    return files;
}

} // namespace CollageFileSource
