#pragma once

#include "document/FrameSettings.h"
#include "document/PhotoItem.h"
#include "signature/HandwritingStudio.h"
#include "signature/InkSignature.h"

#include <QFuture>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class EditorModel;

// What the editor hands the signature studio and what it does with the
// result: the framed photo to sign on (without its current signature), where
// to look first, the current signature (its strokes when they were kept, else
// an erasable layer), and saving a finished overlay as the photo's signature
// with its strokes beside it, or taking the signature away.
namespace HandwritingSignature {

// The size of the reference for a photo: its canvas with the long side at
// the reference cap.
QSizeF referenceSize(const PhotoItem& item);

// The photo drawn with its frame from the given previews, without the
// signature. Safe off the GUI thread.
QImage reference(const PhotoItem& item, const QImage& photo, const QImage& background, const QImage& watermark);

// The vertical fraction of the reference where the signature lies.
double focusY(const FrameSettings& settings);

// The current signature placed on a transparent reference-sized layer as the
// compositor places it, so the studio can continue from it; null when the
// settings name none or `signature` is null.
QImage existingLayer(const FrameSettings& settings, const QImage& signature, QSizeF referenceSize);

// The settings with `file` as a signature covering the whole frame it was
// drawn on.
FrameSettings withSignature(FrameSettings settings, const QString& file, QSizeF overlaySize);

// The current signature as the studio opens it: the strokes kept beside the
// image when they can be read and were drawn on an image of its size, placed
// where the image lies on a reference of `referenceSize`; otherwise the
// image as an erasable layer. Empty when the settings name none or
// `signature` is null. Reads the library: not on the GUI thread.
InkSignature existingSignature(const FrameSettings& settings, const QImage& signature, QSizeF referenceSize);

// Writes `overlay` as a new PNG in the library folder, off the GUI thread,
// and the signature's strokes beside it when it is made of strokes alone (a
// file that cannot be written leaves the image on its own). The future holds
// the new image's name, or nothing when it could not be written.
QFuture<std::optional<QString>> writeOverlay(const QImage& overlay, const InkSignature& signature = {});

// Makes `file` the current photo's signature: one undo step, the new
// settings, previews reloaded. False when no photo is selected.
bool apply(EditorModel& model, const QString& file, QSizeF overlaySize);

// Takes the signature away from the current photo, as one undo step.
void remove(EditorModel& model);

// What the studio opens with, made off the GUI thread from the current
// photo's previews and signature file.
struct StudioInputs {
    QImage background;
    double focusY = 0.9;
    InkSignature existing;
};
QFuture<StudioInputs> prepare(const EditorModel& model);

// The studio's save: writes the overlay, then makes it the current photo's
// signature; reports the failure message when the file cannot be written.
// A result without an overlay takes the signature away. Nothing happens
// after `context` is gone.
HandwritingStudio::SaveHandler saver(EditorModel& model, QObject* context);

// "Could not save handwriting." in the interface language.
QString saveFailedMessage();

} // namespace HandwritingSignature
