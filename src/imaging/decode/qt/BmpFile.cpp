#include "imaging/decode/qt/BmpFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr qsizetype fileHeaderBytes = 14;

enum Compression { uncompressed = 0, rle8 = 1, rle4 = 2, bitFields = 3, alphaBitFields = 6 };

struct Layout {
    qint64 width = 0;
    qint64 height = 0; // negative: rows stored top first
    int bits = 0;
    int compression = uncompressed;
    qint64 dataOffset = 0;
};

quint32 u32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

quint16 u16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

// The file and info headers; nothing for a form other than the Windows
// (40 bytes or more) and OS/2 (12 bytes) ones.
std::optional<Layout> layoutOf(QByteArrayView bmp)
{
    if (bmp.size() < fileHeaderBytes + 16 || bmp.first(2) != QByteArrayView("BM"))
        return std::nullopt;
    Layout layout;
    layout.dataOffset = u32(bmp, 10);
    const quint32 infoBytes = u32(bmp, fileHeaderBytes);
    if (infoBytes == 12) {
        layout.width = u16(bmp, 18);
        layout.height = u16(bmp, 20);
        layout.bits = u16(bmp, 24);
    } else if (infoBytes >= 40 && bmp.size() >= fileHeaderBytes + 40) {
        layout.width = qint32(u32(bmp, 18));
        layout.height = qint32(u32(bmp, 22));
        layout.bits = u16(bmp, 28);
        layout.compression = int(u32(bmp, 30));
    } else {
        return std::nullopt;
    }
    return layout;
}

// The undrawn areas of run-length coded pixel data, walking its codes as a
// decoder does. Rows count from the bottom, as the file stores them.
class RunWalk {
public:
    RunWalk(const Layout& layout, QByteArrayView data)
        : width_(layout.width), height_(layout.height), four_(layout.compression == rle4), data_(data)
    {
    }

    std::optional<QList<QRect>> undrawn()
    {
        while (at_ + 1 < data_.size()) {
            const uchar count = uchar(data_[at_]);
            const uchar code = uchar(data_[at_ + 1]);
            at_ += 2;
            if (count > 0) { // a run of one value (two alternating ones in 4 bits)
                if (!draws(count))
                    return std::nullopt;
            } else if (code == 0) { // end of line
                skipTo(0, y_ + 1);
            } else if (code == 1) { // end of picture
                skipTo(0, height_);
                return areas_;
            } else if (code == 2) { // delta: move right and up
                if (at_ + 1 >= data_.size())
                    return std::nullopt;
                const qint64 x = x_ + uchar(data_[at_]);
                const qint64 y = y_ + uchar(data_[at_ + 1]);
                at_ += 2;
                if (x > width_ || y >= height_)
                    return std::nullopt;
                skipTo(x, y);
            } else { // `code` values written as they are, padded to two bytes
                const qsizetype bytes = four_ ? (code + 1) / 2 : code;
                if (!draws(code) || at_ + bytes > data_.size())
                    return std::nullopt;
                at_ += (bytes + 1) / 2 * 2;
            }
        }
        // The data ends without its end code: whole only once every row is drawn.
        if (y_ < height_)
            return std::nullopt;
        return areas_;
    }

private:
    // A run past the end of its row is cut there, as readers draw it:
    // writers pad runs to the row's stored width. Only rows above the
    // picture are refused.
    bool draws(qint64 pixels)
    {
        if (y_ >= height_)
            return false;
        x_ = std::min(x_ + pixels, width_);
        return true;
    }

    // Moves to (x, y), noting the pixels passed over: the rest of this row,
    // the rows between, the start of row y.
    void skipTo(qint64 x, qint64 y)
    {
        y = std::min(y, height_);
        if (y == y_) {
            note(x_, y_, x - x_, 1);
        } else {
            note(x_, y_, width_ - x_, 1);
            note(0, y_ + 1, width_, y - y_ - 1);
            if (y < height_)
                note(0, y, x, 1);
        }
        x_ = x;
        y_ = y;
    }

    // Notes `rows` rows from the bottom's row `y`, in the image's top-first rows.
    void note(qint64 x, qint64 y, qint64 columns, qint64 rows)
    {
        if (columns > 0 && rows > 0 && y < height_)
            areas_.append(QRect(int(x), int(height_ - y - rows), int(columns), int(rows)));
    }

    const qint64 width_;
    const qint64 height_;
    const bool four_;
    const QByteArrayView data_;
    qsizetype at_ = 0;
    qint64 x_ = 0;
    qint64 y_ = 0;
    QList<QRect> areas_;
};

} // namespace

namespace BmpFile {

std::optional<QList<QRect>> undrawnAreas(QByteArrayView bmp)
{
    const std::optional<Layout> layout = layoutOf(bmp);
    if (!layout || layout->width <= 0 || layout->height == 0)
        return QList<QRect>();
    if (layout->dataOffset > bmp.size())
        return std::nullopt;
    const QByteArrayView data = bmp.sliced(layout->dataOffset);
    switch (layout->compression) {
    case uncompressed:
    case bitFields:
    case alphaBitFields: {
        // Every row padded to 4 bytes but the last, whose padding some
        // writers leave out: it holds no pixels.
        const qint64 rowBytes = (layout->width * layout->bits + 31) / 32 * 4;
        const qint64 lastRowBytes = (layout->width * layout->bits + 7) / 8;
        if (rowBytes * (std::abs(layout->height) - 1) + lastRowBytes > data.size())
            return std::nullopt;
        return QList<QRect>();
    }
    case rle8:
    case rle4:
        if (layout->height < 0) // run-length coded rows are stored bottom first
            return std::nullopt;
        return RunWalk(*layout, data).undrawn();
    default:
        return QList<QRect>();
    }
}

} // namespace BmpFile
