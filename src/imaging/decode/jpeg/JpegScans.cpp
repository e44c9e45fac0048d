/*
 * Describes a scan by its component indices, coefficient band and bit positions, counts the blocks
 * it passes over, and tracks what progressive scans have sent. A scan can come from libjpeg's
 * state for the scan it is reading, or from an SOS payload read ahead of libjpeg. Both give the
 * same Scan, so blocks and Progression::take treat them alike.
 */
#include "imaging/decode/jpeg/JpegScans.h"

#include <algorithm>

namespace JpegScans {

Scan current(const jpeg_decompress_struct& info)
{
    Scan scan{{}, info.comps_in_scan, info.Ss, info.Se, info.Ah, info.Al};
    for (int i = 0; i < info.comps_in_scan; ++i)
        scan.indices[size_t(i)] = info.cur_comp_info[i]->component_index;
    return scan;
}

std::optional<Scan> fromHeader(QByteArrayView sos, const jpeg_decompress_struct& info)
{
    // The component count, an id and table byte for each, then Ss, Se, Ah and Al.
    if (sos.isEmpty())
        return std::nullopt;
    const int count = uchar(sos[0]);
    if (count < 1 || count > MAX_COMPS_IN_SCAN || sos.size() != 1 + 2 * count + 3)
        return std::nullopt;
    Scan scan;
    for (int i = 0; i < count; ++i) {
        const int id = uchar(sos[1 + 2 * i]);
        // libjpeg looks among the frame's first four components only.
        const int searched = std::min(info.num_components, MAX_COMPS_IN_SCAN);
        int index = 0;
        const auto taken = scan.components();
        // A component this scan already took is passed over. A header that names one id twice then
        // matches the next frame component with that id, or is refused.
        while (index < searched
               && (info.comp_info[index].component_id != id || std::ranges::find(taken, index) != taken.end()))
            ++index;
        if (index == searched)
            return std::nullopt;
        scan.indices[size_t(scan.count++)] = index;
    }
    // With three components the size check demands 1 + 6 + 3 = 10 bytes: Ss at 7, Se at 8, and Ah
    // and Al packed at 9.
    const qsizetype params = 1 + 2 * count;
    scan.Ss = uchar(sos[params]);
    scan.Se = uchar(sos[params + 1]);
    // The high nibble is Ah and the low one Al: a byte 0x21 gives Ah 2, Al 1.
    scan.Ah = uchar(sos[params + 2]) >> 4;
    scan.Al = uchar(sos[params + 2]) & 15;
    return scan;
}

qint64 blocks(const Scan& scan, const jpeg_decompress_struct& info)
{
    qint64 total = 0;
    for (const int index : scan.components())
        total += qint64(info.comp_info[index].width_in_blocks) * info.comp_info[index].height_in_blocks;
    return total;
}

Progression::Progression()
{
    for (auto& bits : unsent_)
        bits.fill(-1);
}

bool Progression::take(const Scan& scan)
{
    // An Se of 64 or more would index past the 64 entries of each component's row.
    if (scan.Ss > scan.Se || scan.Se >= DCTSIZE2)
        return false;
    for (const int index : scan.components()) {
        auto& unsent = unsent_[size_t(index)];
        for (int k = scan.Ss; k <= scan.Se; ++k) {
            // A first pass needs the coefficient still at -1. A refinement needs its Ah to equal
            // the Al the last pass left: after Ah 0 Al 2, the next scan must state Ah 2.
            if (scan.Ah == 0 ? unsent[size_t(k)] >= 0 : unsent[size_t(k)] != scan.Ah)
                return false;
            unsent[size_t(k)] = scan.Al;
        }
    }
    return true;
}

} // namespace JpegScans
