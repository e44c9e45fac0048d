#pragma once

#include <QSize>
#include <QtGlobal>

#include <optional>

class QIODevice;

// What libheif does not report about a HEIF file: the brands it claims and
// how its primary image is coded, read from the file's own boxes.
namespace HeifItems {

// The coded images a primary image is made of, as libheif decodes them.
struct Primary {
    // How many coded images (a grid's tiles) are decoded to show it, each
    // as often as the derivations name it; saturates far above any bound.
    qint64 codedImages = 0;
    // The pixels of the smallest of them as coded (the decoder's work, its
    // "ispe" size property notwithstanding); 0 when one's coding is unread.
    qint64 smallestPixels = 0;
    // Whether they all store grey samples only (chroma format 4:0:0 by their
    // coding, whatever "hvcC" repeats of it) and no overlay lays them on a
    // canvas of its own colour.
    bool grey = false;
    // Whether every grid in it has each of its pixels covered by a tile:
    // libheif lays tile (row, column) at (column x width, row x height) of
    // the tiles' declared size, each as large as it decodes, and leaves
    // what no tile covers as it allocated it.
    bool covered = false;
    // Whether a grid in it has tiles coded larger than it declares them, so
    // that neighbours overlap: which of the two shows along a seam depends
    // on the order the tiles are laid in.
    bool overlapping = false;
    // Whether the coded data of each coded image decoded for it (its alpha
    // channel's included) is whole, as HevcStream::isWhole tells.
    bool whole = false;
    // The picture libheif makes of it before its rotation, mirror and crop:
    // a grid's output, an overlay's canvas, a coded image's picture as its
    // coding states it. Empty when unknown.
    QSize shown = {};
    // What the decoder does for it, its alpha channel included: every
    // picture of every coded image as often as derivations name it (see
    // HevcStream::Decoding), in pixels and in bytes of the decoder's planes.
    // Saturates far above any bound.
    qint64 codedPixels = 0;
    qint64 pictureBytes = 0;
    // Whether the size of every coded image's pictures is known from its
    // parameter sets, each tile is coded at the size its grid declares for
    // it and shows part of the grid, and each alpha image is coded at the
    // size of its image, a coding block (64 pixels) of padding allowed: a
    // larger coding would have the decoder work on pixels nobody sees.
    bool sized = false;
};

// The primary image when the file is a HEVC-coded HEIF still: its "ftyp"
// names one of the brands of HEVC images or of images in any coding
// ("heic", "heix", "heim", "heis", "mif1", "msf1"), and its primary item is
// an HEVC-coded image or an image derived (grid, overlay, identity) only
// from HEVC-coded ones. Nothing otherwise; a file whose only pictures are a
// sequence (a track, no primary item) is not one.
std::optional<Primary> hevcStill(QIODevice& file);

} // namespace HeifItems
