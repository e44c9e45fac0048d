#pragma once

class QIODevice;

// What libheif does not report about a HEIF file: the brands it claims and
// how its primary image is coded, read from the file's own boxes.
namespace HeifItems {

// Whether the file is a HEVC-coded HEIF still: its "ftyp" names one of the
// brands of HEVC images or of images in any coding ("heic", "heix", "heim",
// "heis", "mif1", "msf1"), and its primary item is an HEVC-coded image or an
// image derived (grid, overlay, identity) only from HEVC-coded ones. A file
// whose only pictures are a sequence (a track, no primary item) is not one.
bool primaryIsHevcStill(QIODevice& file);

} // namespace HeifItems
