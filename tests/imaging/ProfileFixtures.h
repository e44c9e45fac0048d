#pragma once

#include <QByteArray>
#include <QList>

// ICC profiles written byte by byte in the forms hostile files take, for
// the tests and the bench alike (no test framework here).
namespace ProfileFixtures {

// `value` big-endian at `at`, as ICC stores numbers.
void put32(QByteArray& bytes, qsizetype at, quint32 value);

// Where the one multiProcess tag of a sharedGridProfile starts.
qsizetype multiProcessAt(int tagEntries);

// A profile whose `tagEntries` tag entries all name one multiProcess tag,
// whose `elements` elements all name one grid of `inputs` axes of one point
// each, the points written out: as a hostile file states it, a few
// kilobytes that compress to a few hundred bytes.
QByteArray sharedGridProfile(int tagEntries, int elements, int inputs);

// `icc` with a tag entry for each of `signatures`, all naming `data`, put
// after its other tags (which move past the grown table). Each entry states
// a size of its own (one byte less than the one before), so that the colour
// library reads each on its own.
QByteArray withTag(const QByteArray& icc, const QList<QByteArray>& signatures, const QByteArray& data);

// A multiProcess tag ('mpet') of `inputs` to `outputs` channels, whose list
// of elements names `elements[order[i]]` in turn; each distinct element is
// written once, however often it is named.
QByteArray multiProcess(int inputs, int outputs, const QList<QByteArray>& elements, const QList<int>& order);

// A multiProcess grid element ('clut') of `points` a side, of zeros.
QByteArray gridElement(int inputs, int outputs, int points);

// A multiProcess curve set element ('cvst') of `channels` curves, all naming
// one curve of `segments` formula segments, in which every segment is
// looked at before the first one matches.
QByteArray curveSetElement(int channels, int segments);

// A lut16 table ('mft2') of `points` a side, with its matrix, curves and
// grid written out (an identity matrix, straight curves, a grid of zeros).
QByteArray lut16(int inputs, int outputs, int points);

} // namespace ProfileFixtures
