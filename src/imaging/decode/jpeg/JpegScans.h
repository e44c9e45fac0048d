#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdio>
#include <optional>
#include <span>

#include <jpeglib.h>

// A JPEG's scans as their headers (SOS) state them: what each sends and
// the work it costs. A scan passes over every block of its components
// however few bytes it holds, so a small file of many scans, or of a few
// hundred repeating one, decodes its picture hundreds of times over.
namespace JpegScans {

// Trivially destroyed, as what a jump out of libjpeg passes over must be.
struct Scan {
    std::array<int, MAX_COMPS_IN_SCAN> indices{}; // of its components in the frame
    int count = 0;
    int Ss = 0, Se = 0; // the band of coefficients sent, in zig-zag order
    int Ah = 0, Al = 0; // the bit positions: Ah 0 for a first pass, else the bit a refinement refines
    std::span<const int> components() const { return std::span(indices).first(size_t(count)); }
};

// The scan libjpeg is reading `info` at, once its header was read.
Scan current(const jpeg_decompress_struct& info);

// The scan the header `sos` (an SOS payload) states in the file whose frame
// libjpeg read into `info`, its components found among the frame's by
// their ids as libjpeg finds them; nothing where libjpeg refuses the header.
std::optional<Scan> fromHeader(QByteArrayView sos, const jpeg_decompress_struct& info);

// The 8x8 blocks `scan` passes over: every block of each of its components.
qint64 blocks(const Scan& scan, const jpeg_decompress_struct& info);

// What a progressive file's scans have sent of each component's
// coefficients, as libjpeg's coef_bits tracks it.
class Progression {
public:
    Progression();

    // Takes `scan`: false when it sends again what was sent (a first pass,
    // Ah 0, for coefficients an earlier scan sent, or a refinement whose Ah
    // is not the bit the last scan left) or states a band libjpeg refuses.
    // libjpeg warns of a refinement out of turn, and takes a repeated first
    // pass without a word; its pixels are the last pass's, its work each one's.
    bool take(const Scan& scan);

private:
    // For each component and coefficient, the bits still to come (the Al
    // of the last scan that sent it); -1 before any scan has.
    std::array<std::array<int, DCTSIZE2>, MAX_COMPONENTS> unsent_;
};

} // namespace JpegScans
