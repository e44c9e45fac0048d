#include "imaging/decode/jpeg/JpegReader.h"

#include "imaging/base/ImageSize.h"
#include "imaging/decode/common/DecodeWork.h"
#include "imaging/decode/jpeg/JpegScans.h"
#include "imaging/decode/jpeg/JpegSegments.h"
#include "imaging/render/ImageResampler.h"

#include <cstdio>
#include <csetjmp>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr int maxScans = 500;
constexpr int bandRows = 256;
constexpr qint64 overlapPixels = 2'000'000;

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool dataEnded = false; // the file ended before its end marker: libjpeg stood one in
};

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// The warnings after which libjpeg fills what it could not read with grey,
// or with what a stream out of step makes of the data: the picture is not
// the file's. The rest lose no pixels: bytes before a marker (some cameras
// write them), an odd header, odd scan parameters or a damaged profile.
bool losesPixels(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER:     // a scan's data ends before its last block
    case JWRN_MUST_RESYNC:    // a restart interval is missing or out of order
    case JWRN_HUFF_BAD_CODE:  // the rest of the interval cannot be decoded
    case JWRN_ARITH_BAD_CODE: // the same, in an arithmetic-coded file
        return true;
    default:
        return false;
    }
}

// The file ends before its end marker, and libjpeg goes on as if it were
// there. In Huffman-coded data nothing is lost yet: a block short of data
// warns (JWRN_HIT_MARKER), a missing scan shows once the input is read
// (allScansRead), and bytes that are not image data up to the end show as
// the search for the next marker skips them (tailIsImageData), so a file
// missing only its end marker keeps its picture. Arithmetic decoding reads
// zeros past the end without a word: lost.
bool endLosesPixels(const jpeg_decompress_struct& info)
{
    return info.arith_code;
}

// Bytes skipped while looking for a marker are harmless before a real one
// (some cameras write them), but when the file ends among them its tail was
// never image data: zeros where an interrupted write or a preallocated
// download left the rest of the file unwritten. The scan before them decoded
// the zeros as image data without a word (Huffman and arithmetic codes both
// take zeros as valid codes), so the picture's end is not the file's.
bool tailIsImageData(const ErrorManager& errors, int code)
{
    return !(code == JWRN_EXTRANEOUS_DATA && errors.dataEnded);
}

// Warnings are never printed; those that lose pixels end the decode.
void refuseLostPixels(j_common_ptr info, int level)
{
    if (level >= 0) // a trace message
        return;
    auto& errors = *reinterpret_cast<ErrorManager*>(info->err);
    const int code = errors.manager.msg_code;
    if (code == JWRN_JPEG_EOF) {
        errors.dataEnded = true;
        if (endLosesPixels(*reinterpret_cast<j_decompress_ptr>(info)))
            fail(info);
    } else if (losesPixels(code) || !tailIsImageData(errors, code)) {
        fail(info);
    }
}
void quietMessage(j_common_ptr) {}

// Errors, and the warnings that lose pixels, jump to `errors.jump`.
void watch(jpeg_decompress_struct& info, ErrorManager& errors)
{
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = fail;
    errors.manager.emit_message = refuseLostPixels;
    errors.manager.output_message = quietMessage;
}

// What the scans read so far hold, watched as libjpeg starts each one
// through its progress monitor; and a progressive file's scans as the file
// holds them, read ahead.
struct ScanWatch {
    jpeg_progress_mgr manager{};
    int taken = 0;            // scans checked and charged so far
    unsigned int scanned = 0; // a bit for each component a scan held
    JpegScans::Progression progression;
    JpegSegments::ImageData ahead;
};

// Takes each scan once, as libjpeg starts reading it: its blocks are
// charged to the decode's work, and a file past the scan cap or the work
// bound, or whose progressive scan sends again what was sent, is refused
// before the scan's data is decoded.
void takeScan(jpeg_decompress_struct& info, ScanWatch& scans)
{
    if (info.input_scan_number <= scans.taken)
        return;
    scans.taken = info.input_scan_number;
    const JpegScans::Scan scan = JpegScans::current(info);
    if (scans.taken > maxScans
        || !DecodeWork::chargeCurrent(DecodeWork::Kind::scanBlocks, JpegScans::blocks(scan, info))
        || (info.progressive_mode && !scans.progression.take(scan)))
        fail(reinterpret_cast<j_common_ptr>(&info));
    for (const int index : scan.components())
        scans.scanned |= 1u << index;
}

// libjpeg's progress monitor, called as it reads: before each row of a
// scan, and after each marker, so a scan is taken before its data is read.
void watchScans(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    takeScan(*info, *reinterpret_cast<ScanWatch*>(info->progress));
}

// Whether a progressive file's scans, read ahead of libjpeg by their
// headers, may be decoded: no more than the scan cap, none sending again
// what an earlier one sent, all their blocks within what the decode may
// still spend. libjpeg decodes every scan into the whole picture's
// coefficients as it comes, so a file that repeats its last scans would
// only be caught after its first ones had passed over the whole picture:
// seconds for a large one.
bool scansAheadHold(const jpeg_decompress_struct& info, const JpegSegments::ImageData& ahead)
{
    if (ahead.scans.size() > maxScans)
        return false;
    JpegScans::Progression progression;
    qint64 blocks = 0;
    for (const QByteArrayView header : ahead.scans) {
        const auto scan = JpegScans::fromHeader(header, info);
        if (!scan || !progression.take(*scan))
            return false;
        blocks += JpegScans::blocks(*scan, info);
    }
    const DecodeWork* work = DecodeWork::current();
    return !work || work->spent(DecodeWork::Kind::scanBlocks) + blocks <= work->bound(DecodeWork::Kind::scanBlocks);
}

// Whether a progressive file's scans hold its picture. Its writer chooses
// which coefficients and bits it sends: a file that leaves out the finest
// ones (the last bit of each, or the highest frequencies) is whole once it
// reaches its end marker. Only a component without its DC scan has no
// picture at all; otherwise a file with coefficients never completed was cut
// between its scans when its data ends before its end marker, or when it
// holds the tables of a scan that never came (what a tool that closes a file
// cut at a scan's start leaves).
bool progressiveScansRead(const jpeg_decompress_struct& info, const ErrorManager& errors,
                          const JpegSegments::ImageData& scans)
{
    bool complete = true;
    for (int c = 0; c < info.num_components; ++c) {
        if (info.coef_bits[c][0] < 0)
            return false;
        for (int k = 0; k < DCTSIZE2; ++k)
            complete = complete && info.coef_bits[c][k] == 0;
    }
    if (complete)
        return true;
    if (errors.dataEnded)
        return false;
    for (const uchar marker : scans.afterLastScan)
        if (marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDD) // DHT, DAC, DQT, DRI
            return false;
    return true;
}

// Whether every scan the picture needs was read: a sequential file's
// components each their own, a progressive file's what progressiveScansRead
// asks. A file cut at a scan and closed by an end marker lacks some.
bool allScansRead(const jpeg_decompress_struct& info, const ErrorManager& errors, const ScanWatch& scans)
{
    if (info.progressive_mode)
        return progressiveScansRead(info, errors, scans.ahead);
    return scans.scanned == (1u << info.num_components) - 1;
}

// Starts the decode, refusing a file whose scans do not hold its whole
// picture, or would cost more than a picture's work. A file in several
// scans has read them all by then; the first scan, whose header
// jpeg_read_header read, is taken here.
void startDecompress(jpeg_decompress_struct& info, const ErrorManager& errors, ScanWatch& scans, QByteArrayView jpeg)
{
    scans.manager.progress_monitor = watchScans;
    info.progress = &scans.manager;
    if (info.progressive_mode) {
        scans.ahead = JpegSegments::imageData(jpeg, maxScans);
        if (!scansAheadHold(info, scans.ahead))
            fail(reinterpret_cast<j_common_ptr>(&info));
    }
    takeScan(info, scans);
    jpeg_start_decompress(&info);
    if (!allScansRead(info, errors, scans))
        fail(reinterpret_cast<j_common_ptr>(&info));
}

// Once the last row is decoded, reads on to the end marker: a file in one
// scan shows only there whether what follows its image data is the rest of
// the file (tailIsImageData). Files in several scans were read to the end
// when the decode started.
void finishDecompress(jpeg_decompress_struct& info)
{
    jpeg_finish_decompress(&info);
}

// Only the halvings drop the DCT coefficients the smaller picture cannot
// hold; the other scales (3/4, 5/8, ...) fold the finest detail back as
// coarse bands (one-pixel stripes come out as 54...201 grey at 3/4), which
// no later filter can take out.
unsigned int cleanScale(QSize stored, QSize need)
{
    unsigned int denominator = 1;
    while (denominator < 8) {
        const unsigned int next = denominator * 2;
        const auto scaled = [&](int side) { return int((side + next - 1) / next); };
        if (scaled(stored.width()) < need.width() || scaled(stored.height()) < need.height())
            break;
        denominator = next;
    }
    return denominator;
}

// Bytes of DCT coefficients a progressive decode keeps for the whole image.
qint64 coefficientBytes(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && !info.buffered_image)
        return 0;
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c)
        bytes += qint64(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks * DCTSIZE2
                 * qint64(sizeof(JCOEF));
    return bytes;
}

// Hands libjpeg the JPEG `data` in memory and reads its header, which
// libjpeg decodes by: the bytes stay the caller's, never copied.
void readHeader(jpeg_decompress_struct& info, QByteArrayView data)
{
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
}

// Decodes every row of the JPEG `data` at the smallest scale, a row at a
// time into `row`; false on an error or a warning that loses pixels. What
// outlives a jump lives in the caller's frame, which destroys `info`.
bool readsEveryRow(QByteArrayView data, jpeg_decompress_struct& info, ErrorManager& errors,
                   ScanWatch& scans, std::vector<JSAMPLE>& row)
{
    watch(info, errors);
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    readHeader(info, data);
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    const qint64 rowBytes = qint64(info.output_width) * info.output_components;
    if (coefficientBytes(info) + rowBytes > ImageSize::decodeMemoryLimit)
        fail(reinterpret_cast<j_common_ptr>(&info));
    startDecompress(info, errors, scans, data);
    row.resize(size_t(rowBytes));
    JSAMPROW rows[] = {row.data()};
    while (info.output_scanline < info.output_height)
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            fail(reinterpret_cast<j_common_ptr>(&info));
    finishDecompress(info);
    return true;
}

} // namespace

namespace JpegReader {

namespace {

// What one decode keeps that must outlive a jump out of libjpeg: it lives
// in `read`'s frame, outside the function that calls setjmp, as the C rules
// on setjmp require.
struct Decode {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    ScanWatch scans;
    std::unique_ptr<uint8_t[]> bands[2]; // left uninitialised: every row is decoded into before use
    std::unique_ptr<ImageResampler::RowStream> stream;
    std::future<void> filtering; // the band before, filtered while the next one decodes
    Outcome outcome = Outcome::unreadable;
};

// `read` up to the end of the decode; the caller waits for the filtering
// and destroys `d.info`, however it ends.
Outcome decodeRegion(QByteArrayView data, QSize frame, const QRectF& region, QImage& out, Cmyk cmyk,
                     Decode& d)
{
    jpeg_decompress_struct& info = d.info;
    watch(info, d.errors);
    if (setjmp(d.errors.jump))
        return d.outcome;
    jpeg_create_decompress(&info);
    readHeader(info, data);
    const QSize stored(int(info.image_width), int(info.image_height));
    if (stored != frame)
        fail(reinterpret_cast<j_common_ptr>(&info));
    const bool isCmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (isCmyk && cmyk == Cmyk::refused) {
        d.outcome = Outcome::notForThisReader;
        fail(reinterpret_cast<j_common_ptr>(&info));
    }
    const QSize need(int(std::ceil(out.width() / region.width() - 1e-6)),
                     int(std::ceil(out.height() / region.height() - 1e-6)));
    info.scale_num = 1;
    info.scale_denom = cleanScale(stored, need);
    // CMYK samples are 4 bytes a pixel too: they go through the same
    // resampler and are converted at the small size.
    info.out_color_space = isCmyk ? JCS_CMYK : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_calc_output_dimensions(&info);
    const QSize scaled(int(info.output_width), int(info.output_height));
    const qint64 bandBytes = qint64(scaled.width()) * 4 * bandRows;
    if (coefficientBytes(info) + bandBytes + qint64(out.sizeInBytes()) > ImageSize::decodeMemoryLimit)
        fail(reinterpret_cast<j_common_ptr>(&info));
    startDecompress(info, d.errors, d.scans, data);
    d.stream = std::make_unique<ImageResampler::RowStream>(scaled, ImageSize::pixels(region, scaled), out);
    for (std::unique_ptr<uint8_t[]>& band : d.bands)
        band.reset(new uint8_t[size_t(bandBytes)]);
    const int first = std::min(d.stream->firstNeededRow(), scaled.height());
    const int end = std::min(d.stream->endNeededRow(), scaled.height());
    if (first > 0)
        jpeg_skip_scanlines(&info, JDIMENSION(first));
    JSAMPROW rows[bandRows];
    int row = int(info.output_scanline);
    // Small results are filtered in line: a thread per band would cost more.
    const bool overlap = qint64(out.width()) * out.height() >= overlapPixels;
    for (int b = 0; row < end; b ^= 1) {
        for (int r = 0; r < bandRows; ++r)
            rows[r] = d.bands[b].get() + size_t(r) * size_t(scaled.width()) * 4;
        int got = 0;
        while (got < bandRows && row + got < end) {
            const int read = int(jpeg_read_scanlines(&info, rows + got, JDIMENSION(bandRows - got)));
            if (read <= 0)
                fail(reinterpret_cast<j_common_ptr>(&info));
            got += read;
        }
        if (d.filtering.valid())
            d.filtering.get();
        const auto filter = [&d, b, row, got, width = scaled.width()] {
            d.stream->push(d.bands[b].get(), qsizetype(width) * 4, row, got);
        };
        if (overlap)
            d.filtering = std::async(std::launch::async, filter);
        else
            filter();
        row += got;
    }
    if (d.filtering.valid())
        d.filtering.get();
    // The rows below the last one needed are never decoded; a decode that
    // reaches the last row reads on to the end marker.
    if (info.output_scanline == info.output_height)
        finishDecompress(info);
    return !isCmyk                 ? Outcome::decoded
           : info.saw_Adobe_marker ? Outcome::decodedCmykInverted
                                   : Outcome::decodedCmyk;
}

} // namespace

Outcome read(QByteArrayView jpeg, QSize frame, const QRectF& region, QImage& out, Cmyk cmyk)
{
    if (jpeg.isEmpty())
        return Outcome::unreadable;
    Decode decode;
    const Outcome outcome = decodeRegion(jpeg, frame, region, out, cmyk, decode);
    if (decode.filtering.valid())
        decode.filtering.wait();
    jpeg_destroy_decompress(&decode.info);
    return outcome;
}

bool isWhole(QByteArrayView jpeg)
{
    if (jpeg.isEmpty())
        return false;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    ScanWatch scans;
    std::vector<JSAMPLE> row;
    const bool whole = readsEveryRow(jpeg, info, errors, scans, row);
    jpeg_destroy_decompress(&info);
    return whole;
}

} // namespace JpegReader
