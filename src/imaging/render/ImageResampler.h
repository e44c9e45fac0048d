#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <functional>

// One high-quality resample from any size to any size: a separable Lanczos
// filter (three lobes, widened by the reduction factor, so large reductions
// do not alias), in fixed point, over strips of rows on several cores.
// Sources are 32-bit (RGB32, premultiplied ARGB32, or their RGBA8888 byte
// orders); others are converted to the first two.
namespace ImageResampler {

// Fills `out`, whose size the caller chose and whose format has the
// source's byte order (after any conversion), with the part `region` of `source` (source
// pixels, fractional) stretched to `out`'s size.
void resample(const QImage& source, const QRectF& region, QImage& out);

// Row `y` of a source, 4 bytes a pixel in `out`'s byte order: a pointer into
// the source itself, or into `scratch` (the source's width x 4 bytes) where
// the row was built. Called from several threads at once.
using RowSource = std::function<const uint8_t*(int y, uint8_t* scratch)>;

// The same from a source that hands out rows (planar or converted data).
void resample(QSize sourceSize, const RowSource& rows, const QRectF& region, QImage& out);

// The same resample fed with source rows in order, as a decoder produces
// them, so the whole source never has to be in memory: only a ring of
// filtered rows. Rows outside `neededRows()` may be skipped.
class RowStream {
public:
    RowStream(QSize sourceSize, const QRectF& region, QImage& out);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The memory it holds besides the output: its ring of rows and its filter weights.
    qint64 workingBytes() const;

    // The source rows the output depends on: [first, end).
    int firstNeededRow() const;
    int endNeededRow() const;

    // Source rows [first, first + count), 4 bytes a pixel, `stride` apart;
    // `first` continues where the last call ended. Output rows complete
    // once their rows are in are written at once.
    void push(const uint8_t* rows, qsizetype stride, int first, int count);

private:
    struct Data;
    Data* d;
};

// The filter loops: plain C++ and, on x86, SSE2 and AVX2 forms, all giving
// the same bytes. A resample takes the widest the processor runs unless one
// is forced (tests force each in turn to compare them).
enum class Kernel { widest, scalar, sse2, avx2 };

// The kernels this build can run on this processor, plain first.
QList<Kernel> supportedKernels();

// Resamples started from now on use `kernel`; one the processor cannot run
// falls back to the widest.
void forceKernel(Kernel kernel);

// The whole of `source` at `size`, in the pipeline's formats.
QImage resampled(const QImage& source, QSize size);

} // namespace ImageResampler
