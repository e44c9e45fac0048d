#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// An ICC profile as the colour library is to see it, read from its tag table
// before the library opens it.
//
// Little CMS reads every reference a profile makes on its own and evaluates
// every stage of a table for every colour it samples, so what a profile costs
// is what its counts multiply to, not its bytes. Rather than estimate that
// product, the profile is given a shape a photo's profile has:
// - its floating-point element tags (D2B0-D2B3, B2D0-B2D3, lists of curves,
//   matrices and grids of any channel count, which no camera, phone or editor
//   writes into a photo) are taken out of its tag table, so that its ordinary
//   tables or its matrix and curves convert;
// - every ordinary table it converts with joins its colour spaces: as many
//   inputs and outputs as they have channels, so no stage between them is
//   wider;
// - no table's grid takes more than `maxTableBytes` once read;
// - entries naming one tag state one size, so the library reads it once.
// A conversion reads a few tags, each once (the library keeps what it read),
// curves cost their bytes, and each colour sampled costs a grid of at most
// four inputs.
namespace ProfileBounds {

// A photo's embedded profile larger than this is refused: real ones stay far below.
inline constexpr qint64 maxProfileBytes = qint64(16) << 20;

// More than any real profile's grid (a 33-point CMYK table takes 7 MB).
inline constexpr qint64 maxTableBytes = qint64(16) << 20;

// Little CMS reads no profile of more tag entries, and no table of more
// channels (its grids take at most 15 input axes).
inline constexpr quint32 maxTags = 100;
inline constexpr quint32 maxChannels = 15;

struct Survey {
    // The bytes the largest colour grid of the profile's table tags (lut8,
    // lut16, lutAtoB, lutBtoA) takes once read; 0 when it has none; nothing
    // when the profile states more than its bytes hold or than the colour
    // library takes, or a table that does not join its colour spaces.
    // Floating-point element tags are not counted: the library never sees them.
    std::optional<qint64> largestTable;
    // The tables measured to find it: one per distinct tag, however many
    // entries name it.
    qint64 measured = 0;
};
Survey survey(QByteArrayView icc);

// Whether the profile is readable within these bounds and every table of it
// stays within `maxTableBytes`.
bool isAcceptable(QByteArrayView icc);

// The profile with its floating-point element tags taken out of its tag
// table, and every entry naming the offset of one before it stating that
// one's size (so the library reads each table once; an entry the library
// drops for reaching past the data does not count), the data left where it
// is; nothing when the result is not acceptable: what is checked is what
// the library reads.
std::optional<QByteArray> forColourLibrary(const QByteArray& icc);

} // namespace ProfileBounds
