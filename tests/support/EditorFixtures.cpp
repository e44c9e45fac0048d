/*
 * Fixtures for editor model tests. FakePreviewSource records each load as a pending request with
 * its own promise, and the test later resolves it by index with complete or fail, which lets it
 * choose the order in which previews arrive. Placeholder images carry their source name in a text
 * key that imageTag reads back. Other helpers build photos with distinct texts, build options
 * around the fake source and run the event loop until a condition holds.
 */
#include "support/EditorFixtures.h"

#include "document/DocumentJson.h"
#include "imaging/pipeline/ImagePipeline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QException>
#include <QThread>

QFuture<QSize> FakePreviewSource::photoSize(const QString& file)
{
    return ImagePipeline::shared().photoSize(file);
}

QFuture<PreviewImages> FakePreviewSource::load(const PhotoItem& item, const QImage& decodedPhoto,
                                               const CancelToken& cancel)
{
    // Each request stays in requests until the test settles it, and its promise is started before
    // the future is handed out.
    auto request = std::make_unique<Request>();
    request->item = item;
    request->decodedPhoto = decodedPhoto;
    request->cancel = cancel;
    request->promise.start();
    QFuture<PreviewImages> future = request->promise.future();
    requests.push_back(std::move(request));
    return future;
}

namespace {

QImage tagged(const QString& file)
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    image.setText(QStringLiteral("file"), file);
    return image;
}

} // namespace

void FakePreviewSource::complete(size_t index, const std::function<void(PreviewImages&)>& adjust)
{
    Request& r = request(index);
    PreviewImages images;
    // A photo the caller already decoded is passed through; otherwise a tagged placeholder stands
    // in. The other images are placeholders too, each tag suffixed with its role.
    images.photo = r.decodedPhoto.isNull() ? tagged(r.item.file) : r.decodedPhoto;
    images.background = tagged(r.item.file + QStringLiteral("#background"));
    images.watermark = tagged(r.item.file + QStringLiteral("#logo"));
    images.handwriting = tagged(r.item.file + QStringLiteral("#signature"));
    images.palette = {Ink{0.1, 0.2, 0.3}};
    if (adjust)
        adjust(images);
    r.promise.addResult(images);
    r.promise.finish();
    // Processing events lets continuations attached to the future run before the test checks
    // results.
    settle();
}

void FakePreviewSource::fail(size_t index)
{
    Request& r = request(index);
    // Failing by exception makes anyone waiting on the future see an exception instead of a
    // result.
    r.promise.setException(QException());
    r.promise.finish();
    settle();
}

QString imageTag(const QImage& image)
{
    return image.text(QStringLiteral("file"));
}

EditorModelOptions testOptions(std::shared_ptr<FakePreviewSource> source, std::chrono::milliseconds saveDelay)
{
    EditorModelOptions options;
    options.saveDelay = saveDelay;
    options.previewSource = std::move(source);
    return options;
}

PhotoItem makePhoto(const QString& name)
{
    PhotoItem photo;
    photo.id = QUuid::createUuid();
    // The file name is a fresh UUID, so two photos never share a file even when they share a
    // display name.
    photo.file = DocumentJson::uuidString(QUuid::createUuid()) + QStringLiteral(".jpg");
    photo.name = name;
    photo.width = 4000;
    photo.height = 3000;
    photo.settings.layers[LayerIndex::brand].text = name + QStringLiteral(" brand");
    photo.settings.layers[LayerIndex::model].text = name + QStringLiteral(" model");
    photo.settings.layers[LayerIndex::exif].text = name + QStringLiteral(" exif");
    photo.settings.layers[LayerIndex::date].text = name + QStringLiteral(" date");
    return photo;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each pass handles events for up to 10 ms and then sleeps 1 ms, and done is checked again
        // before the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void settle()
{
    // Three passes also let events posted by handlers in the earlier passes run.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
