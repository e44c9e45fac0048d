#pragma once

#include "core/CancelToken.h"
#include "document/Ink.h"
#include "document/PhotoItem.h"

#include <QFuture>
#include <QImage>
#include <QList>

#include <optional>

// Everything the editor shows of the selected photo besides its settings.
struct PreviewImages {
    QImage photo;                     // long edge at most 1400 px
    std::optional<QImage> background; // what the settings' background kind asks for
    QImage watermark;                 // the logo of the layer at position 3, or null
    QImage handwriting;               // the signature, or null
    QList<Ink> palette;               // up to three dominant colours

    // Optional images that were asked for but could not be read; the preview
    // is shown without them.
    bool backgroundMissing = false;
    bool watermarkMissing = false;
    bool handwritingMissing = false;
};

// Where the editor model's preview loads come from. The window puts in the
// image pipeline's source (PipelinePreviewSource); tests put in a source they
// complete by hand.
class PreviewSource {
public:
    virtual ~PreviewSource() = default;

    // Loads the previews of `item` off the GUI thread. `decodedPhoto`, when
    // not null, is the photo already decoded and is used instead of decoding
    // it again. An unreadable photo fails the future with an exception.
    // `cancel` lets the work skip its remaining steps.
    virtual QFuture<PreviewImages> load(const PhotoItem& item, const QImage& decodedPhoto,
                                        const CancelToken& cancel) = 0;

    // The upright pixel size of the library photo `file`, read off the GUI
    // thread; fails with an exception when the file cannot be read.
    virtual QFuture<QSize> photoSize(const QString& file) = 0;

    // Whether a photo size kept as two numbers (in a session file) is one
    // the image reader could have given: whole, positive, finite and within
    // the decode bound.
    static bool isUsableSize(double width, double height);
};
