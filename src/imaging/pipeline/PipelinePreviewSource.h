#pragma once

#include "document/PreviewSource.h"

#include <memory>

// The application's preview source: each load is one job on
// ImagePipeline::shared().
class PipelinePreviewSource : public PreviewSource {
public:
    QFuture<PreviewImages> load(const PhotoItem& item, const QImage& decodedPhoto,
                                const CancelToken& cancel) override;
    QFuture<QSize> photoSize(const QString& file) override;

    // The one source every window shares.
    static std::shared_ptr<PreviewSource> shared();
};
