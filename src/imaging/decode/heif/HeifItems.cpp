#include "imaging/decode/heif/HeifItems.h"

#include "imaging/decode/heif/HevcStream.h"
#include "imaging/decode/heif/IsoBoxes.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <limits>

namespace {

using IsoBoxes::readUnsigned;

// A meta box holds item descriptions and small properties only; even a
// grid of thousands of tiles needs far less than this.
constexpr qint64 maxMetaBytes = qint64(16) << 20;

// Derived images of derived images are legal but rare; this bounds the walk
// (and ends a reference cycle).
constexpr int maxDerivationDepth = 4;

bool claimsHeifBrand(QByteArrayView ftyp)
{
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "mif1", "msf1"};
    for (qsizetype at = 0; at + 4 <= ftyp.size(); at += 4) {
        if (at == 4) // the minor version, not a brand
            continue;
        for (const char* brand : brands)
            if (ftyp.sliced(at, 4) == QByteArrayView(brand, 4))
                return true;
    }
    return false;
}

// The version and flags of a full box and the bytes after them (none when
// it is cut short).
struct FullBox {
    int version = 0;
    quint32 flags = 0;
    QByteArrayView body;
    // Item ids are 16 bits wide in version 0 of pitm, iinf, iref and ipma, as
    // is iinf's count.
    int fieldBytes() const { return version == 0 ? 2 : 4; }
};

FullBox fullBox(QByteArrayView payload)
{
    if (payload.size() < 4)
        return {};
    return {quint8(payload[0]), quint32(*readUnsigned(payload, 1, 3)), payload.sliced(4)};
}

// What a coded image's properties say of it.
struct CodedImage {
    QSize declared; // by its "ispe"; empty without one
    HevcStream::Configuration configuration;
    bool configured = false; // it has a readable "hvcC"
    bool alpha = false;      // an alpha channel, by its "auxC"

    qint64 pixels() const
    {
        const auto& sequence = configuration.sequence;
        return sequence ? qint64(sequence->coded.width()) * sequence->coded.height() : 0;
    }
    // Grey by its coding, which the decoder follows.
    bool grey() const { return configuration.sequence && configuration.sequence->chromaFormat == 0; }
};

// Where an item's data lies: in the file, or in the meta box's "idat".
struct Location {
    bool inIdat = false;
    QList<std::pair<quint64, quint64>> extents; // offset, length (0: to the end)
};

struct Items {
    std::optional<quint32> primary;
    QHash<quint32, QByteArray> types;
    QMultiHash<quint32, quint32> derivedFrom; // image -> its inputs
    QMultiHash<quint32, quint32> auxiliaries; // image -> its alpha (or other) images
    QHash<quint32, CodedImage> coded;         // what the properties of each image item say
    QHash<quint32, Location> locations;
    QByteArray idat;
};

std::optional<quint32> primaryItem(const IsoBoxes::Box& pitm)
{
    const FullBox box = fullBox(pitm.payload);
    const auto id = readUnsigned(box.body, 0, box.fieldBytes());
    return id ? std::optional(quint32(*id)) : std::nullopt;
}

QHash<quint32, QByteArray> itemTypes(const IsoBoxes::Box& iinf)
{
    QHash<quint32, QByteArray> types;
    const FullBox box = fullBox(iinf.payload);
    if (box.body.size() < box.fieldBytes())
        return types;
    for (const IsoBoxes::Box& infe : IsoBoxes::split(box.body.sliced(box.fieldBytes()))) {
        const FullBox entry = fullBox(infe.payload);
        if (infe.type != "infe" || entry.version < 2) // older entries describe no image
            continue;
        const int idBytes = entry.version == 2 ? 2 : 4;
        const auto id = readUnsigned(entry.body, 0, idBytes);
        const qsizetype typeAt = idBytes + 2; // after the protection index
        if (id && entry.body.size() >= typeAt + 4)
            types.insert(quint32(*id), entry.body.sliced(typeAt, 4).toByteArray());
    }
    return types;
}

// The references of `type` in "iref": each item to those it names.
QMultiHash<quint32, quint32> references(const IsoBoxes::Box& iref, const char* type)
{
    QMultiHash<quint32, quint32> inputs;
    const FullBox box = fullBox(iref.payload);
    const int idBytes = box.fieldBytes();
    for (const IsoBoxes::Box& reference : IsoBoxes::split(box.body)) {
        if (reference.type != type)
            continue;
        const auto from = readUnsigned(reference.payload, 0, idBytes);
        const auto count = readUnsigned(reference.payload, idBytes, 2);
        if (!from || !count)
            continue;
        for (quint64 i = 0; i < *count; ++i)
            if (const auto to = readUnsigned(reference.payload, idBytes + 2 + qsizetype(i) * idBytes, idBytes))
                inputs.insert(quint32(*from), quint32(*to));
    }
    return inputs;
}

// Item locations ("iloc"): each item's extents, by file offset or within
// "idat". Items built from other items' data are left out (none is a photo).
QHash<quint32, Location> locations(const IsoBoxes::Box& iloc)
{
    QHash<quint32, Location> found;
    const FullBox box = fullBox(iloc.payload);
    const QByteArrayView body = box.body;
    const auto sizes = readUnsigned(body, 0, 2);
    if (!sizes || box.version > 2)
        return found;
    const int offsetBytes = int(*sizes >> 12), lengthBytes = int(*sizes >> 8) & 15;
    const int baseBytes = int(*sizes >> 4) & 15, indexBytes = box.version > 0 ? int(*sizes & 15) : 0;
    const int idBytes = box.version == 2 ? 4 : 2;
    const auto count = readUnsigned(body, 2, idBytes);
    if (!count)
        return found;
    qsizetype at = 2 + idBytes;
    for (quint64 item = 0; item < *count; ++item) {
        const auto id = readUnsigned(body, at, idBytes);
        at += idBytes;
        const auto method = box.version > 0 ? readUnsigned(body, at, 2) : std::optional<quint64>(0);
        at += box.version > 0 ? 2 : 0;
        const auto base = readUnsigned(body, at + 2, baseBytes); // after the data reference index
        at += 2 + baseBytes;
        const auto extents = readUnsigned(body, at, 2);
        at += 2;
        // Extents of no bytes each would not advance through the box: one
        // (the whole file) is all such a box can mean.
        const bool widthless = indexBytes + offsetBytes + lengthBytes == 0;
        if (!id || !method || !base || !extents || (widthless && *extents > 1))
            break;
        Location location;
        location.inIdat = (*method & 15) == 1;
        for (quint64 e = 0; e < *extents; ++e) {
            const auto offset = readUnsigned(body, at + indexBytes, offsetBytes);
            const auto length = readUnsigned(body, at + indexBytes + offsetBytes, lengthBytes);
            at += indexBytes + offsetBytes + lengthBytes;
            if (!offset || !length)
                return found;
            location.extents.append({*base + *offset, *length});
        }
        if ((*method & 15) <= 1)
            found.insert(quint32(*id), location);
    }
    return found;
}

// An item's data, its extents joined; empty when it lies outside the file
// or adds up to more than the file holds (extents of a real file never
// overlap).
QByteArray itemData(QIODevice& file, const Items& items, quint32 id)
{
    const auto location = items.locations.constFind(id);
    if (location == items.locations.cend())
        return {};
    const qint64 available = location->inIdat ? items.idat.size() : file.size();
    QByteArray data;
    for (const auto& [offset, length] : location->extents) {
        if (offset > quint64(available) || length > quint64(available) - offset)
            return {};
        const qint64 size = length == 0 ? available - qint64(offset) : qint64(length);
        if (size > available - data.size())
            return {};
        if (location->inIdat) {
            data += items.idat.mid(qsizetype(offset), qsizetype(size));
        } else {
            if (!file.seek(qint64(offset)))
                return {};
            const QByteArray extent = file.read(size);
            if (extent.size() != size)
                return {};
            data += extent;
        }
    }
    return data;
}

CodedImage codedImage(const QList<IsoBoxes::Box>& properties)
{
    CodedImage image;
    // libheif takes the last "ispe" when there are several (its own encoder
    // writes the padded size it coded, then the size it was given).
    for (const IsoBoxes::Box& ispe : properties) {
        const FullBox box = fullBox(ispe.payload);
        const auto width = readUnsigned(box.body, 0, 4), height = readUnsigned(box.body, 4, 4);
        if (ispe.type == "ispe")
            image.declared = width && height && *width <= 65535 && *height <= 65535 ? QSize(int(*width), int(*height))
                                                                                    : QSize();
    }
    if (const auto auxC = IsoBoxes::find(properties, "auxC")) {
        const QByteArrayView type = fullBox(auxC->payload).body;
        image.alpha = type.startsWith("urn:mpeg:hevc:2015:auxid:1")
                      || type.startsWith("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha");
    }
    if (const auto hvcC = IsoBoxes::find(properties, "hvcC")) {
        if (const auto configuration = HevcStream::configuration(hvcC->payload)) {
            image.configuration = *configuration;
            image.configured = true;
        }
    }
    return image;
}

// The properties of the HEVC-coded items: "ipma" names each item's
// properties by their place in "ipco" (from 1), in 7 or 15 bits behind an
// "essential" bit.
QHash<quint32, CodedImage> codedImages(const IsoBoxes::Box& iprp)
{
    QHash<quint32, CodedImage> coded;
    const QList<IsoBoxes::Box> children = IsoBoxes::split(iprp.payload);
    const auto ipco = IsoBoxes::find(children, "ipco");
    if (!ipco)
        return coded;
    const QList<IsoBoxes::Box> all = IsoBoxes::split(ipco->payload);
    for (const IsoBoxes::Box& ipma : children) {
        if (ipma.type != "ipma")
            continue;
        const FullBox box = fullBox(ipma.payload);
        const int idBytes = box.fieldBytes();
        const int indexBytes = (box.flags & 1) ? 2 : 1;
        const quint64 indexMask = indexBytes == 2 ? 0x7FFF : 0x7F;
        const quint64 entries = readUnsigned(box.body, 0, 4).value_or(0);
        qsizetype at = 4;
        for (quint64 entry = 0; entry < entries; ++entry) {
            const auto id = readUnsigned(box.body, at, idBytes);
            const auto count = readUnsigned(box.body, at + idBytes, 1);
            if (!id || !count || at + idBytes + 1 + qsizetype(*count) * indexBytes > box.body.size())
                break;
            at += idBytes + 1;
            const qsizetype end = at + qsizetype(*count) * indexBytes;
            QList<IsoBoxes::Box> properties;
            for (; at < end; at += indexBytes) {
                const quint64 index = *readUnsigned(box.body, at, indexBytes) & indexMask;
                if (index >= 1 && index <= quint64(all.size()))
                    properties.append(all[qsizetype(index - 1)]);
            }
            coded.insert(quint32(*id), codedImage(properties));
        }
    }
    return coded;
}

std::optional<Items> readItems(QByteArrayView meta)
{
    const QList<IsoBoxes::Box> children = IsoBoxes::split(fullBox(meta).body);
    const auto pitm = IsoBoxes::find(children, "pitm");
    const auto iinf = IsoBoxes::find(children, "iinf");
    if (!pitm || !iinf)
        return std::nullopt;
    Items items;
    items.primary = primaryItem(*pitm);
    items.types = itemTypes(*iinf);
    if (const auto iref = IsoBoxes::find(children, "iref")) {
        items.derivedFrom = references(*iref, "dimg");
        const QMultiHash<quint32, quint32> auxiliary = references(*iref, "auxl"); // alpha -> its image
        for (auto it = auxiliary.cbegin(); it != auxiliary.cend(); ++it)
            items.auxiliaries.insert(it.value(), it.key());
    }
    if (const auto iprp = IsoBoxes::find(children, "iprp"))
        items.coded = codedImages(*iprp);
    if (const auto iloc = IsoBoxes::find(children, "iloc"))
        items.locations = locations(*iloc);
    if (const auto idat = IsoBoxes::find(children, "idat"))
        items.idat = idat->payload.toByteArray();
    return items;
}

// Counts of decoded images stop here: far above any bound, and sums of
// them cannot overflow.
constexpr qint64 countCap = qint64(1) << 40;

qint64 cappedSum(qint64 a, qint64 b)
{
    return std::min(countCap, std::min(a, countCap) + std::min(b, countCap));
}

// What an image is made of: whether only of HEVC-coded images, and those
// images as HeifItems::Primary describes them (all but `whole`).
struct Made {
    bool hevc = false;
    HeifItems::Primary primary;
    // The largest picture libheif makes of it before cutting it to
    // `shown`: a coded image's as coded, padding included.
    QSize extent;
};

// What the decoder makes of a coded image's data, and whether the data is
// whole; read once however often a grid names the image.
struct Coding {
    HevcStream::Decoding decoding;
    bool whole = false;
};

// The walk through an image's derivations, and the coded items met.
struct Walk {
    QIODevice& file;
    const Items& items;
    // Answers already found, by item and depth: a file may name the same
    // inputs many times over at every level, and walking them afresh would
    // take time that grows with the fan-out to the fourth power.
    QHash<quint64, Made> answers;
    QHash<quint32, Coding> codings;
};

const Coding& codingOf(Walk& walk, quint32 id)
{
    auto known = walk.codings.find(id);
    if (known == walk.codings.end()) {
        const CodedImage image = walk.items.coded.value(id);
        const QByteArray data = itemData(walk.file, walk.items, id);
        known = walk.codings.insert(id, {HevcStream::decoding(image.configuration, data),
                                         image.configured
                                             && HevcStream::isWhole(data, image.configuration.lengthBytes)});
    }
    return *known;
}

// `size` with each side rounded up to whole coding blocks: what an encoder
// may code for a picture of `size`.
QSize padded(QSize size)
{
    constexpr int codingBlock = 64; // the largest HEVC coding tree block
    const auto up = [](int side) { return int((qint64(side) + codingBlock - 1) / codingBlock * codingBlock); };
    return QSize(up(size.width()), up(size.height()));
}

// Whether `coded` fits within `declared` and its padding.
bool fits(QSize coded, QSize declared)
{
    const QSize most = padded(declared);
    return !coded.isEmpty() && !declared.isEmpty() && coded.width() <= most.width()
           && coded.height() <= most.height();
}

Made madeOfCoded(Walk& walk, quint32 id)
{
    const CodedImage image = walk.items.coded.value(id);
    const HevcStream::Decoding& decoding = codingOf(walk, id).decoding;
    Made made;
    made.hevc = true;
    made.primary = {.codedImages = 1,
                    .smallestPixels = image.pixels(),
                    .grey = image.grey(),
                    .covered = true,
                    .shown = image.configuration.sequence ? image.configuration.sequence->shown : QSize(),
                    .codedPixels = decoding.codedPixels(),
                    .pictureBytes = decoding.pictureBytes(),
                    .sized = decoding.largest.has_value()};
    made.extent = decoding.largest ? decoding.largest->coded : QSize();
    return made;
}

// A derived image of `type` made of `inputs`: every input must be HEVC-coded.
Made derived(const QByteArray& type, const QList<Made>& inputs)
{
    Made made;
    made.hevc = !inputs.isEmpty();
    made.primary = {.smallestPixels = std::numeric_limits<qint64>::max(),
                    .grey = type != "iovl",
                    .covered = true,
                    .sized = true};
    for (const Made& input : inputs) {
        made.hevc = made.hevc && input.hevc;
        made.primary.codedImages = cappedSum(made.primary.codedImages, input.primary.codedImages);
        made.primary.smallestPixels = std::min(made.primary.smallestPixels, input.primary.smallestPixels);
        made.primary.grey = made.primary.grey && input.primary.grey;
        made.primary.covered = made.primary.covered && input.primary.covered;
        made.primary.overlapping = made.primary.overlapping || input.primary.overlapping;
        made.primary.codedPixels = cappedSum(made.primary.codedPixels, input.primary.codedPixels);
        made.primary.pictureBytes = cappedSum(made.primary.pictureBytes, input.primary.pictureBytes);
        made.primary.sized = made.primary.sized && input.primary.sized;
    }
    return made;
}

// A grid's rows, columns and output size, from its data.
struct GridLayout {
    int rows = 0;
    int columns = 0;
    QSize output;
};

std::optional<GridLayout> gridLayout(QByteArrayView data)
{
    const auto flags = readUnsigned(data, 1, 1);
    const auto rows = readUnsigned(data, 2, 1), columns = readUnsigned(data, 3, 1);
    const int sizeBytes = flags && (*flags & 1) ? 4 : 2;
    const auto width = readUnsigned(data, 4, sizeBytes), height = readUnsigned(data, 4 + sizeBytes, sizeBytes);
    if (!rows || !columns || !width || !height || *width > 65535 || *height > 65535)
        return std::nullopt;
    return GridLayout{int(*rows) + 1, int(*columns) + 1, QSize(int(*width), int(*height))};
}

// The canvas of an overlay, from its data: after the version, the flags
// and four 16-bit colour channels, a width and a height of 16 or 32 bits.
QSize overlayCanvas(QByteArrayView data)
{
    const auto flags = readUnsigned(data, 1, 1);
    const int sizeBytes = flags && (*flags & 1) ? 4 : 2;
    const auto width = readUnsigned(data, 10, sizeBytes), height = readUnsigned(data, 10 + sizeBytes, sizeBytes);
    if (!width || !height || *width > 65535 || *height > 65535)
        return {};
    return QSize(int(*width), int(*height));
}

// How the tiles `inputs` of grid `id` lie on it, as HeifItems::Primary
// tells: whether they cover every pixel, whether they overlap, and whether
// they are sized as the grid declares them. Tiles must be coded images of
// one declared size, each coded at least that large.
struct Tiling {
    bool covered = false;
    bool overlapping = false;
    bool sized = false;
};

Tiling gridTiling(Walk& walk, quint32 id, const QList<quint32>& inputs)
{
    const auto layout = gridLayout(itemData(walk.file, walk.items, id));
    if (!layout || qint64(layout->rows) * layout->columns != inputs.size())
        return {};
    const QSize tile = walk.items.coded.value(inputs.first()).declared;
    if (tile.isEmpty() || qint64(tile.width()) * layout->columns < layout->output.width()
        || qint64(tile.height()) * layout->rows < layout->output.height())
        return {};
    // Every column and row of tiles shows part of the output: larger tiles
    // than that are no tiles of this grid.
    Tiling tiling{true, false,
                  qint64(tile.width()) * (layout->columns - 1) < layout->output.width()
                      && qint64(tile.height()) * (layout->rows - 1) < layout->output.height()};
    for (const quint32 input : inputs) {
        const auto coded = walk.items.coded.constFind(input);
        if (walk.items.types.value(input) != "hvc1" || coded == walk.items.coded.cend() || coded->declared != tile
            || !coded->configuration.sequence)
            return {};
        const QSize shown = coded->configuration.sequence->shown;
        if (shown.width() < tile.width() || shown.height() < tile.height())
            return {};
        tiling.overlapping = tiling.overlapping || shown != tile;
        const auto& largest = codingOf(walk, input).decoding.largest;
        tiling.sized = tiling.sized && largest && fits(largest->coded, tile);
    }
    return tiling;
}

Made madeOf(Walk& walk, quint32 id, int depth);

Made madeOfDerived(Walk& walk, quint32 id, const QByteArray& type, int depth)
{
    const quint64 key = (quint64(id) << 8) | quint64(depth);
    if (const auto known = walk.answers.constFind(key); known != walk.answers.cend())
        return *known;
    const QList<quint32> inputIds = walk.items.derivedFrom.values(id);
    QList<Made> inputs;
    for (const quint32 input : inputIds) {
        inputs.append(madeOf(walk, input, depth + 1));
        if (!inputs.back().hevc)
            break;
    }
    Made made = derived(type, inputs);
    if (made.hevc && type == "grid") {
        const Tiling tiling = gridTiling(walk, id, inputIds);
        made.primary.covered = made.primary.covered && tiling.covered;
        made.primary.overlapping = made.primary.overlapping || tiling.overlapping;
        made.primary.sized = made.primary.sized && tiling.sized;
        const auto layout = gridLayout(itemData(walk.file, walk.items, id));
        made.primary.shown = made.extent = layout ? layout->output : QSize();
    } else if (made.hevc && type == "iovl") {
        made.primary.shown = made.extent = overlayCanvas(itemData(walk.file, walk.items, id));
    } else if (made.hevc) { // an identity shows its one input
        made.primary.shown = inputs.first().primary.shown;
        made.extent = inputs.first().extent;
    }
    walk.answers.insert(key, made);
    return made;
}

// `made` with the alpha channels of image `id`, which libheif decodes with
// it (tile by tile for a grid's tiles) and no other auxiliary image, such
// as a depth map: each must be coded at the image's size.
void addAlpha(Walk& walk, quint32 id, int depth, Made& made)
{
    for (const quint32 auxiliary : walk.items.auxiliaries.values(id)) {
        if (!walk.items.coded.value(auxiliary).alpha)
            continue;
        const Made alpha = madeOf(walk, auxiliary, depth + 1);
        HeifItems::Primary& primary = made.primary;
        made.hevc = made.hevc && alpha.hevc;
        primary.codedImages = cappedSum(primary.codedImages, alpha.primary.codedImages);
        primary.smallestPixels = std::min(primary.smallestPixels, alpha.primary.smallestPixels);
        primary.covered = primary.covered && alpha.primary.covered;
        primary.overlapping = primary.overlapping || alpha.primary.overlapping;
        primary.codedPixels = cappedSum(primary.codedPixels, alpha.primary.codedPixels);
        primary.pictureBytes = cappedSum(primary.pictureBytes, alpha.primary.pictureBytes);
        primary.sized = primary.sized && alpha.primary.sized && fits(alpha.extent, primary.shown);
    }
}

Made madeOf(Walk& walk, quint32 id, int depth)
{
    // Derived images of derived images, and alpha channels of alpha
    // channels, end here (a reference cycle too).
    if (depth > maxDerivationDepth)
        return {};
    const QByteArray type = walk.items.types.value(id);
    Made made;
    if (type == "hvc1")
        made = madeOfCoded(walk, id);
    else if ((type == "grid" || type == "iovl" || type == "iden") && depth < maxDerivationDepth)
        made = madeOfDerived(walk, id, type, depth);
    else
        return {};
    addAlpha(walk, id, depth, made);
    return made;
}

// Whether each coded item's data is whole.
bool codingsAreWhole(const Walk& walk)
{
    return std::all_of(walk.codings.cbegin(), walk.codings.cend(), [](const Coding& coding) { return coding.whole; });
}

} // namespace

namespace HeifItems {

std::optional<Primary> hevcStill(QIODevice& file)
{
    const auto ftyp = IsoBoxes::readTopLevel(file, "ftyp", 4096);
    if (!ftyp || !claimsHeifBrand(*ftyp))
        return std::nullopt;
    const auto meta = IsoBoxes::readTopLevel(file, "meta", maxMetaBytes);
    if (!meta)
        return std::nullopt;
    const auto items = readItems(*meta);
    if (!items || !items->primary)
        return std::nullopt;
    Walk walk{file, *items, {}, {}};
    const Made made = madeOf(walk, *items->primary, 0);
    if (!made.hevc)
        return std::nullopt;
    Primary primary = made.primary;
    primary.whole = codingsAreWhole(walk);
    return primary;
}

} // namespace HeifItems
