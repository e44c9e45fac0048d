/*
 * Builds ICC profile bytes field by field for tests, writing every number big-endian into space
 * already allocated. sharedGridProfile writes a whole profile whose tag entries and element
 * entries all point at one shared 'clut'. withTag adds tag entries to an existing profile and
 * shifts the old offsets to make room. multiProcess, gridElement, curveSetElement and lut16 build
 * tag bodies that can be passed to withTag or nested in one another. placeTable writes the offset
 * and size lists shared by 'mpet' and 'cvst'.
 */
#include "imaging/ProfileFixtures.h"

#include <QtEndian>

namespace ProfileFixtures {

namespace {

void put16(QByteArray& bytes, qsizetype at, quint16 value)
{
    // The array does not grow, so the caller must already have room for two bytes at `at`.
    qToBigEndian(value, bytes.data() + at);
}

// `bytes` padded with zeros to a multiple of four, as ICC aligns tags.
QByteArray aligned(QByteArray bytes)
{
    // For example, 13 bytes gain (4 - 1) % 4 = 3 zeros and become 16; 12 bytes gain (4 - 0) % 4 =
    // 0.
    bytes.append(QByteArray((4 - bytes.size() % 4) % 4, '\0'));
    return bytes;
}

// A list of `count` places (offset, size) from `start`, as multiProcess tags
// and curve sets list their parts, each place `at(i)`.
template <typename At>
QByteArray placeTable(int count, const At& at)
{
    QByteArray table(8 * qsizetype(count), '\0');
    for (int i = 0; i < count; ++i) {
        // `at` returns an (offset, size) pair, written as two 32-bit words in an 8-byte entry.
        const auto [offset, size] = at(i);
        put32(table, 8 * i, quint32(offset));
        put32(table, 8 * i + 4, quint32(size));
    }
    return table;
}

} // namespace

void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

qsizetype multiProcessAt(int tagEntries)
{
    // A 128-byte header, a 4-byte tag count, then 12 bytes per entry; for example, 2 entries put
    // the tag at 156.
    return 128 + 4 + 12 * qsizetype(tagEntries);
}

QByteArray sharedGridProfile(int tagEntries, int elements, int inputs)
{
    // `element` is the clut's offset from the tag's start: a 16-byte 'mpet' header plus 8 bytes
    // per element entry. For example, (1, 2, 3) gives tag 144, element 32 and size 144 + 32 + 12 +
    // 3 + 16 = 207.
    const qsizetype tag = multiProcessAt(tagEntries), element = 16 + 8 * qsizetype(elements);
    const qsizetype size = tag + element + 12 + inputs + 16;
    QByteArray icc(size, '\0');
    put32(icc, 0, quint32(size));
    put32(icc, 8, 0x04300000);
    // Fills the ICC header's device class, colour space and connection space fields, which sit
    // side by side.
    icc.replace(12, 12, "mntrRGB XYZ ");
    icc.replace(36, 4, "acsp");
    put32(icc, 128, quint32(tagEntries));
    for (int i = 0; i < tagEntries; ++i) {
        // Every entry repeats the same signature, offset and size.
        icc.replace(132 + 12 * i, 4, "D2B0");
        put32(icc, 136 + 12 * i, quint32(tag));
        put32(icc, 140 + 12 * i, quint32(size - tag));
    }
    icc.replace(tag, 4, "mpet");
    // The low bytes of the 16-bit input and output channel counts at offsets 8 and 10, giving 3 in
    // and 3 out.
    icc[tag + 9] = 3, icc[tag + 11] = 3;
    put32(icc, tag + 12, quint32(elements));
    for (int e = 0; e < elements; ++e) {
        put32(icc, tag + 16 + 8 * e, quint32(element));
        put32(icc, tag + 20 + 8 * e, quint32(size - tag - element));
    }
    icc.replace(tag + element, 4, "clut");
    qToBigEndian(quint16(inputs), icc.data() + tag + element + 8);
    icc[tag + element + 11] = 3;
    // One grid point on each axis, so the grid holds a single point.
    icc.replace(tag + element + 12, inputs, QByteArray(inputs, '\1'));
    return icc;
}

QByteArray withTag(const QByteArray& icc, const QList<QByteArray>& signatures, const QByteArray& data)
{
    constexpr qsizetype table = 128, entry = 12;
    const quint32 count = qFromBigEndian<quint32>(icc.constData() + table);
    const qsizetype grown = entry * signatures.size();
    const qsizetype tablesEnd = table + 4 + entry * count;
    QByteArray out = icc.left(tablesEnd);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = table + 4 + entry * i + 4;
        // The second word of each old entry is its offset; it moves by the bytes the new entries
        // add to the table.
        put32(out, at, qFromBigEndian<quint32>(icc.constData() + at) + quint32(grown));
    }
    // Aligned so that the appended data starts on a four-byte boundary.
    const QByteArray body = aligned(icc.mid(tablesEnd));
    const qsizetype dataAt = tablesEnd + grown + body.size();
    for (qsizetype i = 0; i < signatures.size(); ++i) {
        QByteArray added(entry, '\0');
        added.replace(0, 4, signatures[i]);
        put32(added, 4, quint32(dataAt));
        put32(added, 8, quint32(data.size() - i));
        out += added;
    }
    out += body + aligned(data);
    // Written last, once `out` is complete, so the size covers everything appended.
    put32(out, 0, quint32(out.size()));
    put32(out, table, count + quint32(signatures.size()));
    return out;
}

QByteArray multiProcess(int inputs, int outputs, const QList<QByteArray>& elements, const QList<int>& order)
{
    // Element offsets count from the tag's start; with three entries in `order`, the first element
    // lies at 40.
    const qsizetype header = 16 + 8 * qsizetype(order.size());
    QList<qsizetype> offsets;
    qsizetype next = header;
    for (const QByteArray& element : elements) {
        offsets << next;
        next += aligned(element).size();
    }
    QByteArray tag(16, '\0');
    tag.replace(0, 4, "mpet");
    put16(tag, 8, quint16(inputs));
    put16(tag, 10, quint16(outputs));
    put32(tag, 12, quint32(order.size()));
    tag += placeTable(int(order.size()), [&](int i) {
        // Entries state each element's unpadded size; every index in `order` must fall within
        // `elements`.
        return std::pair(offsets[order[i]], elements[order[i]].size());
    });
    for (const QByteArray& element : elements)
        tag += aligned(element);
    return tag;
}

QByteArray gridElement(int inputs, int outputs, int points)
{
    // outputs × points^inputs values of 4 bytes each; for example, (3, 3, 2) gives 24 values and
    // 124 bytes.
    qsizetype values = outputs;
    for (int i = 0; i < inputs; ++i)
        values *= points;
    QByteArray element(12 + 16 + 4 * values, '\0');
    element.replace(0, 4, "clut");
    put16(element, 8, quint16(inputs));
    put16(element, 10, quint16(outputs));
    for (int i = 0; i < inputs; ++i)
        element[12 + i] = char(points);
    return element;
}

QByteArray curveSetElement(int channels, int segments)
{
    // Every break point past the range the curve is evaluated on: segments
    // are looked at from the last, and only the first one matches.
    QByteArray curve(12, '\0');
    curve.replace(0, 4, "curf");
    put16(curve, 8, quint16(segments));
    for (int i = 0; i + 1 < segments; ++i) {
        QByteArray breakPoint(4, '\0');
        put32(breakPoint, 0, 0x40000000); // 2.0f
        curve += breakPoint;
    }
    QByteArray segment(12 + 16, '\0'); // y = (1 x + 0)^1 + 0
    segment.replace(0, 4, "parf");
    put32(segment, 12, 0x3F800000);
    put32(segment, 16, 0x3F800000);
    for (int i = 0; i < segments; ++i)
        curve += segment;
    // Each channel's entry points at the same curve, which starts right after this header; three
    // channels put it at 36.
    const qsizetype header = 12 + 8 * qsizetype(channels);
    QByteArray element(12, '\0');
    element.replace(0, 4, "cvst");
    put16(element, 8, quint16(channels));
    put16(element, 10, quint16(channels));
    element += placeTable(channels, [&](int) { return std::pair(header, curve.size()); });
    return element + curve;
}

QByteArray lut16(int inputs, int outputs, int points)
{
    constexpr qsizetype curveEntries = 2;
    qsizetype gridValues = outputs;
    for (int i = 0; i < inputs; ++i)
        gridValues *= points;
    QByteArray tag(52, '\0');
    tag.replace(0, 4, "mft2");
    // Each count is stored in one byte.
    tag[8] = char(inputs);
    tag[9] = char(outputs);
    tag[10] = char(points);
    for (int i = 0; i < 3; ++i)
        put32(tag, 12 + 16 * i, 0x10000); // an identity matrix
    put16(tag, 48, curveEntries);
    put16(tag, 50, curveEntries);
    QByteArray straight(2 * curveEntries, '\0');
    put16(straight, 2, 0xFFFF);
    // The input curves, the 16-bit grid and the output curves follow in that order.
    tag += straight.repeated(inputs) + QByteArray(2 * gridValues, '\0') + straight.repeated(outputs);
    return tag;
}

} // namespace ProfileFixtures
