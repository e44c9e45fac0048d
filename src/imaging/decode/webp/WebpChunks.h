#pragma once

#include <QByteArrayView>
#include <QSize>

#include <optional>

// What a WebP file's RIFF chunks hold, found by the one walk over them that
// every reader answers from. The walk takes the chunks after the form type
// in file order, each whole within both the file and the RIFF size (libwebp
// reads nothing past the RIFF size), and ends at the first that is not.
struct WebpChunks {
    // The coded image libwebp decodes for a still picture: the payload of
    // the first "VP8 " (lossy) or "VP8L" (lossless) chunk, where no
    // animation chunk (ANIM, ANMF) comes before it; empty otherwise.
    QByteArrayView image;
    bool lossy = false; // `image` is a "VP8 " chunk's

    // Only an extended file (VP8X first) carries ICC and EXIF chunks, and
    // only those its flags declare count: the first of each.
    std::optional<QByteArrayView> icc;
    std::optional<QByteArrayView> exif;

    // An animation's first frame, as the first ANMF chunk that states one
    // gives it.
    std::optional<QSize> firstFrame;

    // Nothing found when `file` is no WebP.
    static WebpChunks of(QByteArrayView file);
};
