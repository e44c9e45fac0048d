#include "imaging/colour/MatrixConversion.h"

#include "imaging/base/ProcessorFeatures.h"
#include "imaging/colour/SampleLanes.h"
#include "imaging/colour/SrgbEncoding.h"

#include <algorithm>
#include <cmath>

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// Little CMS carries XYZ between profiles scaled by this, the largest
// value its 16-bit XYZ encoding holds; the stage it leaves out as doing
// nothing is judged on offsets so scaled.
constexpr double maxEncodableXyz = 1.0 + 32767.0 / 32768.0;

// Pixels converted at once, in buffers on the stack.
constexpr int run = 256;

Matrix3 product(const Matrix3& a, const Matrix3& b)
{
    Matrix3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[r][c] += a[r][k] * b[k][c];
    return m;
}

bool invert(const Matrix3& m, Matrix3& inverse)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                       - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                       + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

// The three colorants of a matrix-shaper RGB profile, as columns.
bool colorants(cmsHPROFILE profile, std::array<cmsCIEXYZ, 3>& columns)
{
    const cmsTagSignature tags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int i = 0; i < 3; ++i) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[i]));
        if (!xyz)
            return false;
        columns[size_t(i)] = *xyz;
    }
    return true;
}

Matrix3 asMatrix(const std::array<cmsCIEXYZ, 3>& columns)
{
    Matrix3 m{};
    for (int c = 0; c < 3; ++c) {
        m[0][c] = columns[size_t(c)].X;
        m[1][c] = columns[size_t(c)].Y;
        m[2][c] = columns[size_t(c)].Z;
    }
    return m;
}

// Black-point compensation as Little CMS computes it for the photo's
// intent: a scaling in XYZ that takes the source's black to the
// destination's and keeps D50 white; nothing (identity) when the black
// points are equal or the scaling is too small for Little CMS to apply.
void blackPointCompensation(cmsHPROFILE source, cmsHPROFILE srgb, Matrix3& scale, std::array<double, 3>& offset)
{
    scale = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    offset = {0, 0, 0};
    cmsCIEXYZ in, out;
    cmsDetectBlackPoint(&in, source, INTENT_PERCEPTUAL, 0);
    cmsDetectDestinationBlackPoint(&out, srgb, INTENT_PERCEPTUAL, 0);
    if (in.X == out.X && in.Y == out.Y && in.Z == out.Z)
        return;
    const cmsCIEXYZ* white = cmsD50_XYZ();
    const double blackIn[] = {in.X, in.Y, in.Z}, blackOut[] = {out.X, out.Y, out.Z};
    const double d50[] = {white->X, white->Y, white->Z};
    Matrix3 m = scale;
    std::array<double, 3> o{};
    double change = 0;
    for (int i = 0; i < 3; ++i) {
        const double span = blackIn[i] - d50[i];
        m[i][i] = (blackOut[i] - d50[i]) / span;
        o[size_t(i)] = -d50[i] * (blackOut[i] - blackIn[i]) / span;
        change += std::abs(m[i][i] - 1) + std::abs(o[size_t(i)] / maxEncodableXyz);
    }
    if (change < 0.002)
        return;
    scale = m;
    offset = o;
}

// XYZ from CIELab relative to D50, as Little CMS computes it.
inline float labInverse(float t)
{
    constexpr float limit = 24.0f / 116.0f;
    return t <= limit ? (108.0f / 841.0f) * (t - 16.0f / 116.0f) : t * t * t;
}

} // namespace

MatrixConversion::MatrixConversion(Input input, int channels, const Matrix& matrix,
                                   const std::array<float, 3>& offset)
    : input_(input), channels_(channels), matrix_(matrix), offset_(offset)
{
}

std::unique_ptr<const MatrixConversion> MatrixConversion::of(cmsHPROFILE source, cmsHPROFILE srgb)
{
    if (cmsGetPCS(source) != cmsSigXYZData || !cmsIsMatrixShaper(source)
        || cmsIsCLUT(source, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT))
        return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source);
    std::array<cmsCIEXYZ, 3> columns{};
    std::vector<const cmsToneCurve*> curves;
    if (space == cmsSigGrayData) {
        columns[0] = *cmsD50_XYZ(); // grey is a share of D50 white
        curves.push_back(static_cast<const cmsToneCurve*>(cmsReadTag(source, cmsSigGrayTRCTag)));
    } else if (space == cmsSigRgbData && colorants(source, columns)) {
        for (const cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag})
            curves.push_back(static_cast<const cmsToneCurve*>(cmsReadTag(source, tag)));
    } else {
        return nullptr;
    }
    if (std::find(curves.begin(), curves.end(), nullptr) != curves.end())
        return nullptr;
    auto conversion = build(Input::curves, source, srgb, columns, int(curves.size()));
    if (!conversion)
        return nullptr;
    // Every 16-bit level's value, as Little CMS evaluates the curve for it.
    conversion->curves_.resize(curves.size() * 65536);
    for (size_t c = 0; c < curves.size(); ++c)
        for (int v = 0; v < 65536; ++v) {
            const float linear = cmsEvalToneCurveFloat(curves[c], float(v) / 65535.0f);
            conversion->curves_[c * 65536 + size_t(v)] = std::isfinite(linear) ? linear : 0.0f;
        }
    return conversion;
}

std::unique_ptr<const MatrixConversion> MatrixConversion::fromLab(cmsHPROFILE lab, cmsHPROFILE srgb)
{
    const cmsCIEXYZ* white = cmsD50_XYZ();
    // XYZ itself: the X, Y and Z columns of a matrix scaled by D50's white.
    std::array<cmsCIEXYZ, 3> columns{};
    columns[0] = {white->X, 0, 0};
    columns[1] = {0, white->Y, 0};
    columns[2] = {0, 0, white->Z};
    return build(Input::lab, lab, srgb, columns, 3);
}

std::unique_ptr<MatrixConversion> MatrixConversion::build(Input input, cmsHPROFILE source, cmsHPROFILE srgb,
                                                                const std::array<cmsCIEXYZ, 3>& columns,
                                                                int channels)
{
    std::array<cmsCIEXYZ, 3> srgbColumns{};
    Matrix3 toSrgb;
    if (!colorants(srgb, srgbColumns) || !invert(asMatrix(srgbColumns), toSrgb))
        return nullptr;
    Matrix3 scale;
    std::array<double, 3> offset;
    blackPointCompensation(source, srgb, scale, offset);
    const Matrix3 m = product(toSrgb, product(scale, asMatrix(columns)));
    Matrix matrix{};
    std::array<float, 3> shift{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!std::isfinite(m[r][c]))
                return nullptr;
            matrix[size_t(r)][size_t(c)] = float(m[r][c]);
        }
        double o = 0;
        for (int k = 0; k < 3; ++k)
            o += toSrgb[r][k] * offset[size_t(k)];
        shift[size_t(r)] = float(o);
    }
    return std::unique_ptr<MatrixConversion>(new MatrixConversion(input, channels, matrix, shift));
}

// Runs of `count` pixels made linear sRGB in a buffer on the stack, each
// handed to `encode(linear, done, n)`.
template <typename Encode>
void MatrixConversion::inRuns(const quint16* in, int count, const Encode& encode) const
{
    float linear[run * 3];
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        if (input_ == Input::lab)
            linearFromLab(in + qsizetype(done) * 3, linear, n);
        else
            linearFromCurves(in + qsizetype(done) * channels_, linear, n);
        encode(linear, done, n);
    }
}

void MatrixConversion::toSrgb16(const quint16* in, quint16* out, int count) const
{
    inRuns(in, count, [out](const float* linear, int done, int n) {
        SrgbEncoding::toSamples16(linear, out + qsizetype(done) * 3, n);
    });
}

void MatrixConversion::toSrgb(const quint16* in, QRgb* out, int count) const
{
    inRuns(in, count,
           [out](const float* linear, int done, int n) { SrgbEncoding::toPixels(linear, out + done, n); });
}

namespace {

// Three planes of values.
struct Planes {
    float* r;
    float* g;
    float* b;
};

using MatrixF = std::array<std::array<float, 3>, 3>;
using OffsetF = std::array<float, 3>;

// The loops of a conversion over pixels `first` to `count`, with the matrix
// and offsets as values of their own, which stay in registers.
void curvesLoop(const float* curves, int channels, const MatrixF m, const OffsetF o, const quint16* in, Planes out,
                int first, int count)
{
    if (channels == 1) {
        for (int x = first; x < count; ++x) {
            const float v = curves[in[x]];
            out.r[x] = m[0][0] * v + o[0];
            out.g[x] = m[1][0] * v + o[1];
            out.b[x] = m[2][0] * v + o[2];
        }
        return;
    }
    for (int x = first; x < count; ++x) {
        const float c0 = curves[in[x * 3]], c1 = curves[65536 + in[x * 3 + 1]], c2 = curves[2 * 65536 + in[x * 3 + 2]];
        out.r[x] = m[0][0] * c0 + m[0][1] * c1 + m[0][2] * c2 + o[0];
        out.g[x] = m[1][0] * c0 + m[1][1] * c1 + m[1][2] * c2 + o[1];
        out.b[x] = m[2][0] * c0 + m[2][1] * c1 + m[2][2] * c2 + o[2];
    }
}

void labLoop(const MatrixF m, const OffsetF o, const quint16* in, Planes out, int first, int count)
{
    for (int x = first; x < count; ++x) {
        const float l = float(in[x * 3]) * (100.0f / 65535.0f);
        const float a = float(in[x * 3 + 1]) * (255.0f / 65535.0f) - 128.0f;
        const float bb = float(in[x * 3 + 2]) * (255.0f / 65535.0f) - 128.0f;
        const float fy = (l + 16.0f) / 116.0f;
        const float xs = labInverse(fy + 0.002f * a), ys = labInverse(fy), zs = labInverse(fy - 0.005f * bb);
        out.r[x] = m[0][0] * xs + m[0][1] * ys + m[0][2] * zs + o[0];
        out.g[x] = m[1][0] * xs + m[1][1] * ys + m[1][2] * zs + o[1];
        out.b[x] = m[2][0] * xs + m[2][1] * ys + m[2][2] * zs + o[2];
    }
}

#if defined(__x86_64__) || defined(__i386__)

// The same loops on eight pixels at once up to `last`, a multiple of 8, in
// the same arithmetic step by step (products, then sums: never fused), so
// that they give the same bits.
struct MatrixLanes {
    __m256 m[3][3];
    __m256 o[3];

    __attribute__((target("avx2"))) MatrixLanes(const MatrixF& matrix, const OffsetF& offset)
    {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                m[r][c] = _mm256_set1_ps(matrix[size_t(r)][size_t(c)]);
            o[r] = _mm256_set1_ps(offset[size_t(r)]);
        }
    }

    __attribute__((target("avx2"))) void apply(__m256 c0, __m256 c1, __m256 c2, Planes out, int x) const
    {
        float* planes[] = {out.r, out.g, out.b};
        for (int r = 0; r < 3; ++r) {
            const __m256 sum = _mm256_add_ps(_mm256_mul_ps(m[r][0], c0), _mm256_mul_ps(m[r][1], c1));
            _mm256_storeu_ps(planes[r] + x, _mm256_add_ps(_mm256_add_ps(sum, _mm256_mul_ps(m[r][2], c2)), o[r]));
        }
    }
};

__attribute__((target("avx2"))) void curvesAvx2(const float* curves, int channels, const MatrixF& m,
                                                const OffsetF& o, const quint16* in, Planes out, int last)
{
    const MatrixLanes lanes(m, o);
    if (channels == 1) {
        for (int x = 0; x < last; x += 8) {
            const __m256i grey = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
            const __m256 v = _mm256_i32gather_ps(curves, grey, 4);
            _mm256_storeu_ps(out.r + x, _mm256_add_ps(_mm256_mul_ps(lanes.m[0][0], v), lanes.o[0]));
            _mm256_storeu_ps(out.g + x, _mm256_add_ps(_mm256_mul_ps(lanes.m[1][0], v), lanes.o[1]));
            _mm256_storeu_ps(out.b + x, _mm256_add_ps(_mm256_mul_ps(lanes.m[2][0], v), lanes.o[2]));
        }
        return;
    }
    for (int x = 0; x < last; x += 8) {
        const SampleLanes::Rgb s = SampleLanes::rgb(in + qsizetype(x) * 3);
        lanes.apply(_mm256_i32gather_ps(curves, s.r, 4), _mm256_i32gather_ps(curves + 65536, s.g, 4),
                    _mm256_i32gather_ps(curves + 2 * 65536, s.b, 4), out, x);
    }
}

__attribute__((target("avx2"))) inline __m256 labInverseAvx2(__m256 t)
{
    const __m256 straight =
        _mm256_mul_ps(_mm256_set1_ps(108.0f / 841.0f), _mm256_sub_ps(t, _mm256_set1_ps(16.0f / 116.0f)));
    const __m256 cube = _mm256_mul_ps(_mm256_mul_ps(t, t), t);
    return _mm256_blendv_ps(cube, straight, _mm256_cmp_ps(t, _mm256_set1_ps(24.0f / 116.0f), _CMP_LE_OQ));
}

__attribute__((target("avx2"))) void labAvx2(const MatrixF& m, const OffsetF& o, const quint16* in, Planes out,
                                             int last)
{
    const MatrixLanes lanes(m, o);
    const __m256 ab = _mm256_set1_ps(255.0f / 65535.0f), middle = _mm256_set1_ps(128.0f);
    for (int x = 0; x < last; x += 8) {
        const SampleLanes::Rgb s = SampleLanes::rgb(in + qsizetype(x) * 3);
        const __m256 l = _mm256_mul_ps(_mm256_cvtepi32_ps(s.r), _mm256_set1_ps(100.0f / 65535.0f));
        const __m256 a = _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(s.g), ab), middle);
        const __m256 b = _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(s.b), ab), middle);
        const __m256 fy = _mm256_div_ps(_mm256_add_ps(l, _mm256_set1_ps(16.0f)), _mm256_set1_ps(116.0f));
        const __m256 fx = _mm256_add_ps(fy, _mm256_mul_ps(_mm256_set1_ps(0.002f), a));
        const __m256 fz = _mm256_sub_ps(fy, _mm256_mul_ps(_mm256_set1_ps(0.005f), b));
        lanes.apply(labInverseAvx2(fx), labInverseAvx2(fy), labInverseAvx2(fz), out, x);
    }
}

#else

void curvesAvx2(const float*, int, const MatrixF&, const OffsetF&, const quint16*, Planes, int) {}
void labAvx2(const MatrixF&, const OffsetF&, const quint16*, Planes, int) {}

#endif

} // namespace

// Each channel through its curve, then the matrix, into linear sRGB
// (three planes of `count` values).
void MatrixConversion::linearFromCurves(const quint16* in, float* linear, int count) const
{
    const Planes out{linear, linear + count, linear + 2 * count};
    const int wide = ProcessorFeatures::avx2() ? count / 8 * 8 : 0;
    if (wide > 0)
        curvesAvx2(curves_.data(), channels_, matrix_, offset_, in, out, wide);
    curvesLoop(curves_.data(), channels_, matrix_, offset_, in, out, wide, count);
}

// ICC's 16-bit Lab (L 0...100, a and b -128...127) to XYZ over D50 white,
// then the matrix.
void MatrixConversion::linearFromLab(const quint16* in, float* linear, int count) const
{
    const Planes out{linear, linear + count, linear + 2 * count};
    const int wide = ProcessorFeatures::avx2() ? count / 8 * 8 : 0;
    if (wide > 0)
        labAvx2(matrix_, offset_, in, out, wide);
    labLoop(matrix_, offset_, in, out, wide, count);
}
