#pragma once

#include "document/EditorModel.h"
#include "document/PhotoItem.h"
#include "document/PreviewSource.h"

#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A preview source that completes each load only when the test says so.
class FakePreviewSource : public PreviewSource {
public:
    struct Request {
        PhotoItem item;
        QImage decodedPhoto;
        CancelToken cancel;
        QPromise<PreviewImages> promise;
    };

    QFuture<PreviewImages> load(const PhotoItem& item, const QImage& decodedPhoto,
                                const CancelToken& cancel) override;
    // Sizes are read from the library file, as the application reads them.
    QFuture<QSize> photoSize(const QString& file) override;

    // Finishes request `index` with images tagged with its photo's file name
    // (QImage::text("file")); `images` may adjust them first.
    void complete(size_t index, const std::function<void(PreviewImages&)>& adjust = {});
    // Fails request `index` the way an unreadable photo does.
    void fail(size_t index);

    size_t count() const { return requests.size(); }
    Request& request(size_t index) { return *requests.at(index); }

private:
    std::vector<std::unique_ptr<Request>> requests;
};

// The file name tag a FakePreviewSource image carries (empty for a null image).
QString imageTag(const QImage& image);

// A model for tests: a short save delay and previews from `source`.
EditorModelOptions testOptions(std::shared_ptr<FakePreviewSource> source,
                               std::chrono::milliseconds saveDelay = std::chrono::milliseconds(10));

// A photo with a UUID file name and its own camera captions.
PhotoItem makePhoto(const QString& name);

// How long a test waits for what it expects, in milliseconds. Generous, as a
// passing wait returns at once: a loaded machine or a sanitizer build can take
// many times as long as a quiet one.
inline constexpr int waitLimitMs = 20000;

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = waitLimitMs);

// Lets queued continuations run.
void settle();
