#include "imaging/decode/HeifItems.h"

#include "imaging/decode/IsoBoxes.h"

#include <QHash>
#include <QIODevice>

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

// The version byte of a full box and the bytes after its version and flags
// (none when it is cut short).
struct FullBox {
    int version = 0;
    QByteArrayView body;
    // Item ids and counts are 16 bits wide in version 0 of pitm, iinf and iref.
    int fieldBytes() const { return version == 0 ? 2 : 4; }
};

FullBox fullBox(QByteArrayView payload)
{
    if (payload.size() < 4)
        return {};
    return {quint8(payload[0]), payload.sliced(4)};
}

struct Items {
    std::optional<quint32> primary;
    QHash<quint32, QByteArray> types;
    QMultiHash<quint32, quint32> derivedFrom; // image -> its inputs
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

QMultiHash<quint32, quint32> derivations(const IsoBoxes::Box& iref)
{
    QMultiHash<quint32, quint32> inputs;
    const FullBox box = fullBox(iref.payload);
    const int idBytes = box.fieldBytes();
    for (const IsoBoxes::Box& reference : IsoBoxes::split(box.body)) {
        if (reference.type != "dimg")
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
    if (const auto iref = IsoBoxes::find(children, "iref"))
        items.derivedFrom = derivations(*iref);
    return items;
}

// Answers already found, by item and depth: a file may name the same inputs
// many times over at every level, and walking them afresh would take time
// that grows with the fan-out to the fourth power.
using Answers = QHash<quint64, bool>;

bool isHevcCoded(const Items& items, quint32 id, int depth, Answers& answers)
{
    const QByteArray type = items.types.value(id);
    if (type == "hvc1")
        return true;
    if ((type != "grid" && type != "iovl" && type != "iden") || depth >= maxDerivationDepth)
        return false;
    const quint64 key = (quint64(id) << 8) | quint64(depth);
    if (const auto known = answers.constFind(key); known != answers.cend())
        return *known;
    const QList<quint32> inputs = items.derivedFrom.values(id);
    const bool hevc = !inputs.isEmpty() && std::all_of(inputs.begin(), inputs.end(), [&](quint32 input) {
        return isHevcCoded(items, input, depth + 1, answers);
    });
    answers.insert(key, hevc);
    return hevc;
}

} // namespace

namespace HeifItems {

bool primaryIsHevcStill(QIODevice& file)
{
    const auto ftyp = IsoBoxes::readTopLevel(file, "ftyp", 4096);
    if (!ftyp || !claimsHeifBrand(*ftyp))
        return false;
    const auto meta = IsoBoxes::readTopLevel(file, "meta", maxMetaBytes);
    if (!meta)
        return false;
    const auto items = readItems(*meta);
    Answers answers;
    return items && items->primary && isHevcCoded(*items, *items->primary, 0, answers);
}

} // namespace HeifItems
