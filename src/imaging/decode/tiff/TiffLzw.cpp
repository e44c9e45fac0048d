#include "imaging/decode/tiff/TiffLzw.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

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

// The string of `length` bytes at `from` written at `at`, cut at `end`.
// Sixteen bytes at a time where the string lies wholly before `at` and
// there is room: bytes copied past its end are written over by the
// strings that follow. Otherwise (a string that ends in its own first
// byte, as a code naming the entry it adds does, or the block's last
// bytes) byte by byte, front to back.
inline void repeat(const uint8_t* from, int length, uint8_t* at, const uint8_t* end)
{
    if (from + length <= at && at + length + 16 <= end) {
        for (int i = 0; i < length; i += 16)
            std::memcpy(at + i, from + i, 16);
        return;
    }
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
    const uint8_t* const end = out + size;
    int width = narrowest;
    int next = firstString;
    bool cleared = false;
    const uint8_t* previous = nullptr; // where the last string was written; none after a Clear
    int previousLength = 0;
    while (at < end) {
        int code;
        if (!codes.next(width, code))
            return false;
        if (code == clearCode) {
            width = narrowest, next = firstString, previous = nullptr, cleared = true;
            continue;
        }
        if (!cleared || code == endCode)
            return false;
        if (previous) {
            if (code > next || next >= tableSize)
                return false;
            from[next] = previous, length[next] = uint16_t(previousLength + 1);
            // A code wider as the next entry would not fit, one entry early.
            if (++next > (1 << width) - 2 && width < widest)
                ++width;
        } else if (code > 255) {
            return false;
        }
        previous = at;
        previousLength = length[code];
        repeat(from[code], previousLength, at, end);
        at += previousLength;
    }
    return true;
}

} // namespace TiffLzw
