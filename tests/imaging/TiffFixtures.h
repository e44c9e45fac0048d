#pragma once

#include "imaging/decode/common/DecodeWork.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// What TIFF tests share: a directory's entries edited in place, libtiff's
// own decode of a file, a decode counting its work, and the committed files
// real writers made.
namespace TiffFixtures {

// The first directory's entries of a little-endian TIFF (classic or
// BigTIFF), as libtiff writes them on this machine.
class Entries {
public:
    explicit Entries(QByteArray& tiff);

    // Value `k` of the entry for `tag` set to `value`.
    void setValue(quint16 tag, quint64 k, quint64 value);
    quint64 value(quint16 tag, quint64 k) const;
    quint64 count(quint16 tag) const;
    // The entry's count set; its values stay where they are.
    void setCount(quint16 tag, quint64 count);
    bool has(quint16 tag) const;
    // The entry for `tag` renamed `to`, the entries sorted again.
    void rename(quint16 tag, quint16 to);
    // The entry for `tag` taken out (the directory keeps its place; its
    // last bytes are left unused).
    void remove(quint16 tag);

private:
    struct Entry {
        qsizetype at;
        quint64 count;
        int valueBytes;
        qsizetype values;
    };
    quint64 number(qsizetype at, int bytes) const;
    void setNumber(qsizetype at, int bytes, quint64 value);
    qsizetype directory() const;
    quint64 entries() const;
    qsizetype entryAt(quint64 i) const;
    qsizetype entryBytes() const { return big_ ? 20 : 12; }
    std::optional<Entry> find(quint16 tag) const;
    Entry found(quint16 tag) const;

    QByteArray& tiff_;
    bool big_;
};

// libtiff's own decode of the first image (TIFFReadRGBAImageOriented, rows
// as stored), in Format_ARGB32; null when it does not decode it.
QImage libtiffDecoded(const QByteArray& tiff);

// A file decoded whole as a photo is, in Format_RGB32, with what the decode
// spent (nothing when it never began one).
struct Counted {
    QImage image;
    DecodeWork::Tally work;
};
Counted decodedCounting(const QByteArray& bytes);

// A file of tests/data/tiff, as its writer made it.
QByteArray written(const QString& name);

} // namespace TiffFixtures
