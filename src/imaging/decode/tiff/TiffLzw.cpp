#include "imaging/decode/tiff/TiffLzw.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int clearCode = 256;
constexpr int endCode = 257;
constexpr int firstString = 258;
constexpr int narrowest = 9;
constexpr int widest = 12;
// The entries libtiff's table holds: a writer may go on past 4,095
// entries before its Clear; codes cannot name those, but past these
// libtiff refuses the stream.
constexpr int tableSize = (1 << widest) - 1 + 1024;

// The stream's codes, most significant bit first. `bits_` holds `count_`
// bits at its top; below them, bits of the stream already counted or none.
class Codes {
public:
    Codes(const uint8_t* data, qsizetype size) : data_(data), size_(size) {}

    // The next code of `width` bits; false when fewer are left.
    bool next(int width, int& code)
    {
        if (count_ < width) {
            refill();
            if (count_ < width)
                return false;
        }
        code = int(bits_ >> (64 - width));
        bits_ <<= width;
        count_ -= width;
        return true;
    }

private:
    void refill()
    {
        if (at_ + 8 <= size_) {
            uint64_t word;
            std::memcpy(&word, data_ + at_, 8);
            bits_ |= qFromBigEndian(word) >> count_;
            at_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        for (; count_ <= 56 && at_ < size_; count_ += 8)
            bits_ |= uint64_t(data_[at_++]) << (56 - count_);
    }

    const uint8_t* data_;
    qsizetype size_;
    qsizetype at_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;
};

// Every byte, each a literal code's string, and room to read 16 past the last.
const uint8_t* literals()
{
    static const auto bytes = [] {
        std::array<uint8_t, 256 + 16> all{};
        for (int i = 0; i < 256; ++i)
            all[size_t(i)] = uint8_t(i);
        return all;
    }();
    return bytes.data();
}

// The string of `length` bytes at `from` written at `at`, cut at `end`,
// byte by byte, front to back: the last bytes of the block, or a string
// that ends in its own first byte (a code naming the entry it adds), whose
// source runs into what is being written.
inline void repeatBytes(const uint8_t* from, int length, uint8_t* at, const uint8_t* end)
{
    const qsizetype count = std::min<qsizetype>(length, end - at);
    for (qsizetype i = 0; i < count; ++i)
        at[i] = from[i];
}

} // namespace

namespace TiffLzw {

bool decode(QByteArrayView stored, uint8_t* out, qint64 size)
{
    if (size <= 0)
        return false;
    Codes codes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
    // A code's string: a literal's in literals(), an entry's where it was
    // written (the string of the code before it plus a byte).
    const uint8_t* from[tableSize];
    uint16_t length[tableSize];
    for (int i = 0; i < 256; ++i)
        from[i] = literals() + i, length[i] = 1;
    uint8_t* at = out;
    uint8_t* const end = out + size;
    // Before this, a string of any length may be copied sixteen bytes at a
    // time: bytes copied past its end are written over by the strings that
    // follow, and none past the block's.
    constexpr qint64 longest = tableSize + 1;
    const uint8_t* const roomy = size > longest + 16 ? end - (longest + 16) : out;
    int code;
    if (!codes.next(narrowest, code) || code != clearCode)
        return false;
    for (;;) {
        // After a Clear: the table as it starts, and a code that is a byte.
        int width = narrowest;
        int widerAfter = (1 << narrowest) - 2; // a code wider once the next entry passes this
        int next = firstString;
        do {
            if (!codes.next(width, code))
                return false;
        } while (code == clearCode);
        if (code > 255)
            return false;
        const uint8_t* previous = at; // where the last string was written
        int previousLength = 1;
        *at++ = uint8_t(code);
        if (at == end)
            return true;
        // The codes up to the next Clear, each adding the string before it
        // plus its own first byte.
        for (;;) {
            if (!codes.next(width, code))
                return false;
            if (code == clearCode)
                break;
            // A code past the table, the end before the block is full, or
            // any code but a Clear once libtiff's table is full.
            if (code > next || code == endCode || next == tableSize)
                return false;
            const int added = next;
            from[added] = previous, length[added] = uint16_t(previousLength + 1);
            if (++next > widerAfter && width < widest)
                widerAfter = (1 << ++width) - 2;
            previous = at, previousLength = length[code];
            const uint8_t* source = from[code];
            if (at < roomy && code != added) {
                for (int i = 0; i < previousLength; i += 16)
                    std::memcpy(at + i, source + i, 16);
            } else {
                repeatBytes(source, previousLength, at, end);
            }
            at += previousLength;
            if (at >= end)
                return true;
        }
    }
}

} // namespace TiffLzw
