#pragma once

#include <QtGlobal>

#include <functional>

// The colours a costly conversion gave lately on this thread, kept by the
// samples they came from, so that only samples not met lately are
// converted. A photo repeats its colours far more often than not (a sky, a
// wall, the noise of one tone), and a CMYK profile's table costs tens of
// nanoseconds a pixel where finding a kept colour costs a few. Exact: a
// colour is only ever reused for the very samples it was converted from.
namespace RecentColours {

// A number no other conversion has, to know one by.
quint64 newId();

// Converts `count` pixels of `channels` (1 to 4) 16-bit samples into 3
// 16-bit samples each, through `convert(in, out, n)`, the conversion known
// by `id` (from newId()).
using Convert = std::function<void(const quint16* in, quint16* out, int count)>;
void convert(quint64 id, int channels, const quint16* in, quint16* out, int count, const Convert& convert);

} // namespace RecentColours
