/*
 * Builds HEIF byte streams for the tests in two ways. Encoder wraps a libheif context that encodes
 * Qt images, optionally with a thumbnail, Exif and a chosen primary, and writes the result into a
 * QByteArray; withMajorBrand and withNclxCodes then patch bytes in such a file. The hand-built
 * path uses box, fullBox and the big-endian writers: onlyItem pulls one coded item's data and
 * properties back out of an encoded file, hvcC forges a configuration property with a written
 * sequence parameter set, and assemble lays out ftyp, meta and mdat around any list of items, such
 * as a grid of repeated tiles.
 */
#include "imaging/HeifFixtures.h"

#include "imaging/decode/IsoBoxes.h"

#include <QtEndian>

#include <algorithm>

#include <cstring>

namespace HeifFixtures {

namespace {

// Keeps only the lowest `bytes` bytes of value, most significant first. For example,
// bigEndian(0x0102, 3) gives 00 01 02, and higher bits are dropped.
QByteArray bigEndian(quint64 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xFF);
    return out;
}

QByteArray u8(quint64 v) { return bigEndian(v, 1); }
QByteArray u16(quint64 v) { return bigEndian(v, 2); }
QByteArray u32(quint64 v) { return bigEndian(v, 4); }

// A full box is a box whose payload starts with one version byte and three flag bytes.
QByteArray fullBox(const char* type, int version, int flags, const QByteArray& payload)
{
    return box(type, u8(version) + bigEndian(flags, 3) + payload);
}

// A grey image as one 8-bit luma plane, which libheif codes monochrome.
heif_image* monochromeImage(const Encoder::Image& source)
{
    const QImage& pixels = source.pixels;
    heif_image* image = nullptr;
    // Returns null when libheif refuses the image. Rows are copied one at a time because libheif's
    // stride can be wider than the 1-byte-per-pixel Grayscale8 scanline.
    if (heif_image_create(pixels.width(), pixels.height(), heif_colorspace_monochrome, heif_chroma_monochrome, &image)
            .code
        != heif_error_Ok)
        return nullptr;
    heif_image_add_plane(image, heif_channel_Y, pixels.width(), pixels.height(), 8);
    if (!source.icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", source.icc.constData(), size_t(source.icc.size()));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_Y, &stride);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, pixels.constScanLine(y), size_t(pixels.width()));
    return image;
}

// The pixels as libheif takes them: interleaved RGB or RGBA, 8 bits, or
// RGB with 10 bits in 16-bit little-endian words; grey as monochrome.
heif_image* heifImage(const Encoder::Image& source)
{
    if (source.pixels.format() == QImage::Format_Grayscale8)
        return monochromeImage(source);
    const QImage& pixels = source.pixels;
    const bool alpha = pixels.hasAlphaChannel();
    const bool deep = source.bitDepth > 8;
    // A depth above 8 wins over alpha: deep images use three 16-bit samples per pixel and write no
    // alpha.
    const heif_chroma chroma = deep    ? heif_chroma_interleaved_RRGGBB_LE
                               : alpha ? heif_chroma_interleaved_RGBA
                                       : heif_chroma_interleaved_RGB;
    heif_image* image = nullptr;
    if (heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB, chroma, &image).code
        != heif_error_Ok)
        return nullptr;
    heif_image_add_plane(image, heif_channel_interleaved, pixels.width(), pixels.height(), source.bitDepth);
    if (source.premultiplied)
        heif_image_set_premultiplied_alpha(image, 1);
    if (!source.icc.isEmpty())
        heif_image_set_raw_color_profile(image, "prof", source.icc.constData(), size_t(source.icc.size()));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Converting first lets each pixel be read as one QRgb whatever the source format. The
    // premultiplied flag decides whether the samples carry premultiplied colour.
    const QImage argb = pixels.convertToFormat(source.premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* out = plane + qsizetype(y) * stride;
        for (int x = 0; x < argb.width(); ++x) {
            const int channels[] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x])};
            if (deep) {
                for (int c = 0; c < 3; ++c)
                    qToLittleEndian<quint16>(quint16(channels[c] * 1023 / 255), out + (x * 3 + c) * 2);
            } else {
                const int count = alpha ? 4 : 3;
                for (int c = 0; c < count; ++c)
                    out[x * count + c] = uint8_t(channels[c]);
            }
        }
    }
    return image;
}

// The writer callback appends each chunk to the QByteArray passed as userdata and always reports
// success.
heif_error writeToBytes(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

// encoder_ stays null when no encoder exists for the format or none can be obtained. add then
// returns null and single returns empty bytes, which the tests treat as "no HEVC encoder".
Encoder::Encoder(heif_compression_format format, int quality)
    : context_(heif_context_alloc(), heif_context_free)
{
    if (!heif_have_encoder_for_format(format)
        || heif_context_get_encoder_for_format(context_.get(), format, &encoder_).code != heif_error_Ok)
        encoder_ = nullptr;
    else
        heif_encoder_set_lossy_quality(encoder_, quality);
}

Encoder::~Encoder()
{
    if (encoder_)
        heif_encoder_release(encoder_);
}

// The returned handle is owned by handles_, which releases it, so callers may use it only while
// this Encoder lives. The image and options are freed on every return path.
heif_image_handle* Encoder::add(const Image& source)
{
    if (!encoder_)
        return nullptr;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(heifImage(source), heif_image_release);
    if (!image)
        return nullptr;
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->image_orientation = heif_orientation(source.orientation);
    std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> nclx(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    // Passing an nclx profile as the output profile, with the compatibility switch off, asks
    // libheif to write an nclx colour box. The tests that set nclx then look for "colrnclx" in the
    // bytes.
    if (source.nclx) {
        options->output_nclx_profile = nclx.get();
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(context_.get(), image.get(), encoder_, options.get(), &handle).code != heif_error_Ok)
        return nullptr;
    handles_.append(std::shared_ptr<heif_image_handle>(handle, heif_image_handle_release));
    return handle;
}

bool Encoder::addThumbnail(heif_image_handle* master, const QImage& pixels)
{
    // The thumbnail's size is the longer edge of the given pixels. Its handle is released at once
    // because only its presence in the context matters for the written file.
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(heifImage({pixels}), heif_image_release);
    heif_image_handle* thumbnail = nullptr;
    const bool added = image
                       && heif_context_encode_thumbnail(context_.get(), image.get(), master, encoder_, nullptr,
                                                        std::max(pixels.width(), pixels.height()), &thumbnail)
                                  .code
                              == heif_error_Ok
                       && thumbnail;
    if (thumbnail)
        heif_image_handle_release(thumbnail);
    return added;
}

bool Encoder::addExif(heif_image_handle* image, const QByteArray& exif)
{
    return heif_context_add_exif_metadata(context_.get(), image, exif.constData(), int(exif.size())).code
           == heif_error_Ok;
}

bool Encoder::setPrimary(heif_image_handle* image)
{
    return heif_context_set_primary_image(context_.get(), image).code == heif_error_Ok;
}

QByteArray Encoder::bytes() const
{
    // Returns an empty array when libheif cannot write the context.
    QByteArray out;
    heif_writer writer{1, writeToBytes};
    if (heif_context_write(context_.get(), &writer, &out).code != heif_error_Ok)
        return {};
    return out;
}

QByteArray single(const Encoder::Image& image)
{
    Encoder encoder;
    return encoder.add(image) ? encoder.bytes() : QByteArray();
}

QByteArray withMajorBrand(QByteArray file, const char* brand)
{
    // Patches only when the file begins with an ftyp box. The major brand is the four bytes after
    // that box's 8-byte header, and brand must point to at least four bytes.
    if (file.mid(4, 4) == "ftyp")
        file.replace(8, 4, QByteArray(brand, 4));
    return file;
}

QByteArray withNclxCodes(QByteArray file, NclxCodes codes)
{
    // "colrnclx" is the colr box type followed by its colour type. The three 16-bit codes follow
    // at once, so the 6 bytes after it are replaced. Only the first match is changed, and the file
    // is returned unchanged when none is found.
    const qsizetype at = file.indexOf("colrnclx");
    if (at >= 0)
        file.replace(at + 8, 6, u16(codes.primaries) + u16(codes.transfer) + u16(codes.matrix));
    return file;
}

QByteArray box(const char* type, const QByteArray& payload)
{
    // The size field counts the 8-byte header, so an empty payload gives 00 00 00 08.
    return u32(8 + payload.size()) + QByteArray(type, 4) + payload;
}

std::optional<CodedItem> coded(const QImage& pixels, heif_compression_format format)
{
    Encoder encoder(format);
    if (!encoder.add({pixels}))
        return std::nullopt;
    return onlyItem(encoder.bytes());
}

std::optional<CodedItem> onlyItem(const QByteArray& file)
{
    const QList<IsoBoxes::Box> top = IsoBoxes::split(file);
    const auto meta = IsoBoxes::find(top, "meta");
    const auto mdat = IsoBoxes::find(top, "mdat");
    // meta is a full box, so its four version and flag bytes are skipped before its children are
    // split. A missing meta, mdat, iprp or ipco gives nullopt.
    if (!meta || !mdat || meta->payload.size() < 4)
        return std::nullopt;
    const auto iprp = IsoBoxes::find(IsoBoxes::split(meta->payload.sliced(4)), "iprp");
    const auto ipco = iprp ? IsoBoxes::find(IsoBoxes::split(iprp->payload), "ipco") : std::nullopt;
    if (!ipco)
        return std::nullopt;
    // One image and nothing else: its data is the whole of "mdat", its
    // properties the whole of "ipco".
    CodedItem item;
    // Each property is rebuilt as a complete box from its type and payload, so it can be passed
    // back to assemble unchanged.
    for (const IsoBoxes::Box& property : IsoBoxes::split(ipco->payload))
        item.properties.append(box(property.type.constData(), property.payload.toByteArray()));
    item.data = mdat->payload.toByteArray();
    return item;
}

QByteArray ispe(QSize size)
{
    // A version-0 ispe box holds the width and then the height, each as 32 bits.
    return fullBox("ispe", 0, 0, u32(size.width()) + u32(size.height()));
}

namespace {

// Bits written from the most significant, as a parameter set is.
class BitWriter {
public:
    void bits(quint32 value, int count)
    {
        // Writes the low `count` bits of value, the highest first.
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    void exponentialGolomb(quint32 value)
    {
        // Writes value + 1 after as many zeros as it has bits below its top one. For example,
        // value 3 gives coded 4 (binary 100) and length 2, so 00100 is written.
        const quint32 coded = value + 1;
        int length = 0;
        while ((coded >> length) > 1)
            ++length;
        bits(0, length);
        bits(coded, length + 1);
    }
    // The stop bit and zeros to the byte's end.
    QByteArray finished()
    {
        bit(1);
        while (count_ % 8)
            bit(0);
        return bytes_;
    }

private:
    void bit(int value)
    {
        // A fresh zero byte is started at each byte boundary. The bit is then set from the top, so
        // the first bit of a byte is 0x80.
        if (count_ % 8 == 0)
            bytes_.append('\0');
        if (value)
            bytes_.back() = char(quint8(bytes_.back()) | (0x80 >> (count_ % 8)));
        ++count_;
    }
    QByteArray bytes_;
    int count_ = 0;
};

// A NAL unit's payload with the 03 bytes that keep 00 00 0x out of it.
QByteArray emulationPrevented(const QByteArray& payload)
{
    QByteArray out;
    int zeros = 0;
    for (const char byte : payload) {
        // After two zero bytes, any byte from 00 to 03 gets a 03 in front, and the zero count
        // restarts. For example, 00 00 00 00 becomes 00 00 03 00 00: the fourth byte follows only
        // one counted zero.
        if (zeros >= 2 && quint8(byte) <= 3) {
            out.append('\3');
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.append(byte);
    }
    return out;
}

} // namespace

// The parameter set codes chromaFormat and the coded size, while the 23-byte configuration record
// carries statedChromaFormat in its own chroma field (byte 16, with the upper six bits set). This
// lets the two disagree on purpose.
QByteArray hvcC(QSize coded, int chromaFormat, int statedChromaFormat)
{
    BitWriter sps;
    sps.bits(0x01, 8);          // parameter set 0, one sub-layer, nested
    sps.bits(0x01, 8);          // the general profile: Main
    sps.bits(0x60000000, 32);   // compatible with Main and Main Still
    sps.bits(0, 32);            // constraint flags
    sps.bits(0, 16);
    sps.bits(90, 8);            // level 3
    sps.exponentialGolomb(0);   // its id
    sps.exponentialGolomb(quint32(chromaFormat));
    sps.exponentialGolomb(quint32(coded.width()));
    sps.exponentialGolomb(quint32(coded.height()));
    sps.bits(0, 1);             // no conformance window
    // 0x42 0x01 is the two-byte NAL header for type 33, the sequence parameter set.
    const QByteArray unit = QByteArray("\x42\x01", 2) + emulationPrevented(sps.finished());
    QByteArray record(23, '\0');
    record[0] = 1;
    record[16] = char(0xFC | statedChromaFormat);
    record[21] = char(0x0F); // 4-byte unit lengths
    record[22] = 1;          // one array: the sequence parameter set
    // 0x80 | 33 marks the array as complete and of type 33. One unit follows, preceded by its
    // 16-bit length.
    return box("hvcC", record + u8(0x80 | 33) + u16(1) + u16(unit.size()) + unit);
}

CodedItem withProperty(CodedItem item, const char* type, const QByteArray& property)
{
    // Every property whose box type matches is replaced. When none matches, nothing is added and
    // the item comes back unchanged.
    for (QByteArray& existing : item.properties)
        if (existing.mid(4, 4) == type)
            existing = property;
    return item;
}

QByteArray gridData(int rows, int columns, QSize output)
{
    // Version 0 and flags 0 select 16-bit output dimensions. Rows and columns are stored minus
    // one, so a 2 x 3 grid writes 01 02.
    return u8(0) + u8(0) + u8(rows - 1) + u8(columns - 1) + u16(output.width()) + u16(output.height());
}

QByteArray overlayData(QSize output, QRgb canvas, const QList<QPoint>& offsets)
{
    QByteArray data = u8(0) + u8(0);
    for (int channel : {qRed(canvas), qGreen(canvas), qBlue(canvas), qAlpha(canvas)})
        data += u16(channel * 257);
    data += u16(output.width()) + u16(output.height());
    for (const QPoint& offset : offsets)
        data += u16(quint16(qint16(offset.x()))) + u16(quint16(qint16(offset.y())));
    return data;
}

QByteArray repeatedTileGrid(const CodedItem& tile, int rows, int columns, QSize output)
{
    // Item 1 is the primary grid. Item 2 is one hidden tile, and every grid cell references it by
    // id 2.
    return assemble("heic", {"mif1", "heic"},
                    {{"grid", gridData(rows, columns, output), {ispe(output)}, QList<quint32>(rows * columns, 2)},
                     {"hvc1", tile.data, tile.properties, {}, true}},
                    1);
}

QByteArray assemble(const char* majorBrand, const QList<QByteArray>& compatibleBrands, const QList<Item>& items,
                    quint32 primary)
{
    QByteArray ftypPayload = QByteArray(majorBrand, 4) + u32(0);
    for (const QByteArray& brand : compatibleBrands)
        ftypPayload += brand.left(4);
    const QByteArray ftyp = box("ftyp", ftypPayload);

    QByteArray infos, references, properties, associations, data;
    QList<qsizetype> dataAt;
    int propertyCount = 0;
    // Items take ids 1 to n in list order. Property indexes count from 1 across all items
    // together, so the second item's first property follows the first item's last one.
    for (int i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const quint32 id = quint32(i + 1);
        infos += fullBox("infe", 2, item.hidden ? 1 : 0, u16(id) + u16(0) + item.type.left(4) + QByteArray(1, '\0'));
        if (!item.inputs.isEmpty()) {
            QByteArray to;
            for (quint32 input : item.inputs)
                to += u16(input);
            // A dimg reference from the item's id to each of its inputs, all as 16-bit ids.
            references += box("dimg", u16(id) + u16(item.inputs.size()) + to);
        }
        QByteArray indexes;
        for (const QByteArray& property : item.properties) {
            properties += property;
            indexes += u8(++propertyCount);
        }
        associations += u16(id) + u8(item.properties.size()) + indexes;
        dataAt.append(data.size());
        data += item.data;
    }
    // Item locations are file offsets into "mdat", which follows "meta":
    // build "meta" once to learn its size (offsets do not change it).
    auto meta = [&](qsizetype mdatPayloadAt) {
        // 0x44 sets 4-byte offsets and lengths with no base offset. Each item has one extent: its
        // id, data reference 0, count 1, then its absolute offset and length.
        QByteArray locations = u8(0x44) + u8(0x00) + u16(items.size()); // 4-byte offsets and lengths
        for (int i = 0; i < items.size(); ++i)
            locations += u16(i + 1) + u16(0) + u16(1) + u32(mdatPayloadAt + dataAt[i]) + u32(items[i].data.size());
        // The handler box holds pre_defined 0, the type "pict", three reserved words and an empty
        // name.
        const QByteArray handler = u32(0) + QByteArray("pict") + u32(0) + u32(0) + u32(0) + QByteArray(1, '\0');
        QByteArray payload = fullBox("hdlr", 0, 0, handler) + fullBox("pitm", 0, 0, u16(primary))
                             + fullBox("iloc", 0, 0, locations)
                             + fullBox("iinf", 0, 0, u16(items.size()) + infos);
        if (!references.isEmpty())
            payload += fullBox("iref", 0, 0, references);
        payload += box("iprp", box("ipco", properties) + fullBox("ipma", 0, 0, u32(items.size()) + associations));
        return fullBox("meta", 0, 0, payload);
    };
    // The mdat payload starts after ftyp, meta and mdat's own 8-byte header. meta(0) has the same
    // size as the final meta because each offset always takes four bytes.
    const qsizetype mdatPayloadAt = ftyp.size() + meta(0).size() + 8;
    return ftyp + meta(mdatPayloadAt) + box("mdat", data);
}

} // namespace HeifFixtures
