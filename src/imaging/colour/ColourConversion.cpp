#include "imaging/colour/ColourConversion.h"

#include "imaging/base/ParallelStrips.h"
#include "imaging/colour/BuildBudget.h"
#include "imaging/colour/CmykTable.h"
#include "imaging/colour/MatrixConversion.h"
#include "imaging/colour/ProfileBounds.h"
#include "imaging/colour/SampledConversion.h"
#include "imaging/colour/SrgbEncoding.h"

#include <lcms2.h>

#include <QCryptographicHash>
#include <QRgb>
#include <QtEndian>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ColourConversion {

// Nothing when the profile converts sRGB to itself. `exact`, `cmyk` or
// `sampled`, when there is one, converts in Little CMS's place.
struct Transform {
    cmsHTRANSFORM handle = nullptr;
    std::unique_ptr<const MatrixConversion> exact;
    std::unique_ptr<const CmykTable> cmyk;
    std::unique_ptr<const SampledConversion> sampled;
    explicit Transform(cmsHTRANSFORM h, std::unique_ptr<const MatrixConversion> e = nullptr)
        : handle(h), exact(std::move(e))
    {
    }
    explicit Transform(std::unique_ptr<const CmykTable> table) : cmyk(std::move(table)) {}
    bool converts() const { return handle || exact || cmyk; }
    ~Transform()
    {
        if (handle)
            cmsDeleteTransform(handle);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
};

} // namespace ColourConversion

namespace {

// Distinct profiles kept at once: a set usually comes from one or two
// cameras; more only costs rebuilding a transform now and then.
constexpr size_t keptTransforms = 8;

using ColourConversion::Samples;

// QImage's 32-bit formats hold B, G, R, A in memory on little-endian machines.
constexpr cmsUInt32Number rgb32Type = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
// Grey held in such a pixel's three equal channels: the blue byte is read
// as the grey and the other three are passed over.
constexpr cmsUInt32Number grey32Type = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3)
                                       | DOSWAP_SH(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : 1);

cmsColorSpaceSignature spaceOf(Samples samples)
{
    switch (samples) {
    case Samples::grey:
    case Samples::grey16:
        return cmsSigGrayData;
    case Samples::rgb:
    case Samples::rgb16:
        return cmsSigRgbData;
    case Samples::cmyk:
    case Samples::cmyk16:
        return cmsSigCmykData;
    }
    return cmsSigRgbData;
}

cmsUInt32Number inputType(Samples samples)
{
    switch (samples) {
    case Samples::grey:
        return grey32Type;
    case Samples::rgb:
        return rgb32Type;
    case Samples::cmyk:
        return TYPE_CMYK_8;
    case Samples::cmyk16:
        return TYPE_CMYK_16;
    case Samples::rgb16:
        return TYPE_RGB_16;
    case Samples::grey16:
        return TYPE_GRAY_16;
    }
    return rgb32Type;
}

using SrgbEncoding::level8;

// 16-bit RGB and grey are converted exactly: the table Little CMS would
// build in place of their curves and matrix is tens of levels off where
// a wide gamut's colours are clipped to sRGB's. Those of a matrix-shaper
// profile, nearly all, are converted by our own arithmetic, several times
// as fast as Little CMS's unoptimised transform; the others are sampled
// from that transform (SampledConversion), which converts only what no
// sampling comes close enough to.
cmsUInt32Number extraFlags(Samples samples)
{
    return samples == Samples::rgb16 || samples == Samples::grey16 ? cmsFLAGS_NOOPTIMIZE : 0;
}

// Grey of 8 bits too: Little CMS's table for a linear grey profile is ten
// levels off in the shadows. 8-bit RGB keeps Little CMS's own, which is
// exact for matrix profiles.
std::unique_ptr<const MatrixConversion> exactConversion(cmsHPROFILE source, cmsHPROFILE srgb, Samples samples)
{
    const bool exact = samples == Samples::rgb16 || samples == Samples::grey16 || samples == Samples::grey;
    return exact ? MatrixConversion::of(source, srgb) : nullptr;
}

// 8-bit grey (the blue of each pixel) through `exact`, alpha kept; colours
// multiplied by it are divided back first, as profiles describe colour.
void greyToSrgb(QRgb* pixels, int width, const MatrixConversion& exact, bool premultiplied)
{
    constexpr int run = 256;
    quint16 grey[run];
    QRgb srgb[run];
    for (int done = 0; done < width; done += run) {
        const int n = std::min(run, width - done);
        QRgb* p = pixels + done;
        for (int x = 0; x < n; ++x)
            grey[x] = quint16(qBlue(premultiplied ? qUnpremultiply(p[x]) : p[x]) * 257);
        exact.toSrgb(grey, srgb, n);
        for (int x = 0; x < n; ++x) {
            const QRgb c = (srgb[x] & 0x00FFFFFFu) | (p[x] & 0xFF000000u); // the pixel's own alpha
            p[x] = premultiplied ? qPremultiply(c) : c;
        }
    }
}

// Samples of 16 bits come out as 16-bit RGB, which SampleConversion rounds
// to 8 bits or hands over as they are.
cmsUInt32Number outputType(Samples samples)
{
    const bool wide = samples == Samples::cmyk16 || samples == Samples::rgb16 || samples == Samples::grey16;
    return wide ? TYPE_RGB_16 : rgb32Type;
}

using ColourConversion::Transform;
using TransformPtr = std::shared_ptr<const Transform>;

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// A damaged profile is an ordinary case here, not worth a line on stderr.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

bool fitsSamples(cmsHPROFILE profile, Samples samples)
{
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
    if (space != spaceOf(samples))
        return false;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    return kind != cmsSigLinkClass && kind != cmsSigAbstractClass && kind != cmsSigNamedColorClass;
}

// Whether the conversion leaves every colour within a level of itself: an
// sRGB profile, as most camera JPEGs carry, or a grey one with sRGB's curve.
// Grey samples are tried on the grey ramp alone.
bool isIdentity(cmsHTRANSFORM transform, Samples samples)
{
    std::vector<QRgb> colours;
    for (int r = 0; samples == Samples::rgb && r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17)
                colours.push_back(qRgb(r, g, b));
    for (int v = 0; v < 256; ++v)
        colours.push_back(qRgb(v, v, v));
    std::vector<QRgb> out(colours.size(), 0xFF000000);
    cmsDoTransform(transform, colours.data(), out.data(), cmsUInt32Number(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i) {
        const QRgb a = colours[i], b = out[i];
        if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1
            || std::abs(qBlue(a) - qBlue(b)) > 1)
            return false;
    }
    return true;
}

// A profile whose header states more bytes than it has was cut short or
// lies about itself: nothing it says can be trusted.
bool isWhole(const QByteArray& icc)
{
    constexpr qsizetype header = 128;
    return icc.size() >= header && qFromBigEndian<quint32>(icc.constData()) >= header
           && qFromBigEndian<quint32>(icc.constData()) <= quint32(icc.size());
}

// Whether the profile's header says its data is CMYK: the field the colour
// library reads for it.
bool statesCmyk(const QByteArray& icc)
{
    constexpr qsizetype spaceField = 16;
    return icc.size() >= 128 && QByteArrayView(icc).sliced(spaceField, 4) == QByteArrayView("CMYK");
}

// Linear light in sRGB's primaries and white, as Little CMS's own sRGB
// profile states them.
Profile linearSrgb(cmsContext context)
{
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> linear(cmsBuildGamma(context, 1.0), cmsFreeToneCurve);
    cmsToneCurve* curves[3] = {linear.get(), linear.get(), linear.get()};
    return Profile(linear ? cmsCreateRGBProfileTHR(context, &d65, &primaries, curves) : nullptr, cmsCloseProfile);
}

// 16-bit grey or RGB that `unoptimised` converts, sampled from it; null
// when no sampling is close enough, or Little CMS was refused a block.
std::unique_ptr<const SampledConversion> sampledConversion(cmsContext context, cmsHPROFILE source,
                                                           cmsHTRANSFORM unoptimised, Samples samples,
                                                           const BuildBudget& budget)
{
    if (samples == Samples::grey16)
        return SampledConversion::grey(unoptimised);
    const Profile linear = linearSrgb(context);
    const cmsHTRANSFORM toLinear =
        linear ? cmsCreateTransformTHR(context, source, TYPE_RGB_16, linear.get(), TYPE_RGB_FLT, INTENT_PERCEPTUAL,
                                       cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE)
               : nullptr;
    if (!toLinear)
        return nullptr;
    std::unique_ptr<const SampledConversion> sampled =
        budget.refused() ? nullptr : SampledConversion::rgb(toLinear, unoptimised);
    cmsDeleteTransform(toLinear);
    return budget.refused() ? nullptr : std::move(sampled);
}

// CMYK of either depth, through a table sampled from Little CMS's
// unoptimised transform as pixels need it.
TransformPtr cmykTable(cmsContext context, cmsHPROFILE source, cmsHPROFILE srgb, const BuildBudget& budget)
{
    const cmsHTRANSFORM unoptimised =
        cmsCreateTransformTHR(context, source, TYPE_CMYK_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL,
                              cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    std::unique_ptr<const CmykTable> table = CmykTable::from(unoptimised);
    return table && !budget.refused() ? std::make_shared<const Transform>(std::move(table)) : nullptr;
}

// Null when the profile cannot be used for these samples. Little CMS reads
// the profile in the shape ProfileBounds gives it, and allocates within a
// budget: what a build costs is bounded whatever the profile states.
TransformPtr build(const QByteArray& icc, Samples samples)
{
    const BuildBudget budget;
    const std::optional<QByteArray> shaped = ProfileBounds::forColourLibrary(icc);
    static std::once_flag silenced;
    std::call_once(silenced, [] { cmsSetLogErrorHandler(quiet); });
    if (!shaped || !isWhole(*shaped))
        return nullptr;
    const cmsContext context = BuildBudget::context();
    const Profile source(cmsOpenProfileFromMemTHR(context, shaped->constData(), cmsUInt32Number(shaped->size())),
                         cmsCloseProfile);
    if (!source || !fitsSamples(source.get(), samples))
        return nullptr;
    const Profile srgb(cmsCreate_sRGBProfileTHR(context), cmsCloseProfile);
    if (samples == Samples::cmyk || samples == Samples::cmyk16)
        return cmykTable(context, source.get(), srgb.get(), budget);
    // No cache: the transform is shared by the threads converting strips.
    const cmsHTRANSFORM handle =
        cmsCreateTransformTHR(context, source.get(), inputType(samples), srgb.get(), outputType(samples),
                              INTENT_PERCEPTUAL,
                              cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | extraFlags(samples));
    // Little CMS goes on without some blocks it was refused: such a
    // transform may convert otherwise than the profile says.
    if (handle && budget.refused())
        cmsDeleteTransform(handle);
    if (!handle || budget.refused())
        return nullptr;
    if ((samples == Samples::grey || samples == Samples::rgb) && isIdentity(handle, samples)) {
        cmsDeleteTransform(handle);
        return std::make_shared<const Transform>(nullptr);
    }
    std::unique_ptr<const MatrixConversion> exact = exactConversion(source.get(), srgb.get(), samples);
    if (budget.refused()) // read through what Little CMS was refused: its own transform serves instead
        exact.reset();
    auto transform = std::make_shared<Transform>(handle, std::move(exact));
    if (!transform->exact && (samples == Samples::rgb16 || samples == Samples::grey16))
        transform->sampled = sampledConversion(context, source.get(), handle, samples, budget);
    return transform;
}

// The transforms of the profiles used last, most recent first; a profile
// that could not be used is remembered too, so it is not parsed again for
// every view of the same photo. Profiles are known by a digest of all their
// bytes, never kept: a camera's profile can take megabytes. The ID a profile
// states is no digest of them: a profile edited by hand keeps its old one.
class Transforms {
public:
    TransformPtr find(const QByteArray& icc, Samples samples)
    {
        const std::shared_ptr<Entry> entry = entryFor(digest(icc), samples);
        // Checked and built outside the lock, once an entry: the photos of a
        // set that ask for one profile at once share one build, and a
        // profile slow to check holds up only the photos that carry it.
        std::call_once(entry->built, [&] { entry->transform = build(icc, samples); });
        return entry->transform;
    }

private:
    struct Entry {
        std::once_flag built;
        TransformPtr transform;
    };
    struct Kept {
        QByteArray key;
        Samples samples;
        std::shared_ptr<Entry> entry;
    };

    // The entry of `key`, made (yet unbuilt) when new, moved to the front.
    std::shared_ptr<Entry> entryFor(const QByteArray& key, Samples samples)
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(kept_.begin(), kept_.end(),
                                        [&](const Kept& kept) { return kept.samples == samples && kept.key == key; });
        if (found != kept_.end()) {
            Kept kept = *found;
            kept_.erase(found);
            kept_.push_front(std::move(kept));
        } else {
            kept_.push_front({key, samples, std::make_shared<Entry>()});
            if (kept_.size() > keptTransforms)
                kept_.pop_back();
        }
        return kept_.front().entry;
    }

    static QByteArray digest(const QByteArray& icc)
    {
        return QCryptographicHash::hash(icc, QCryptographicHash::Blake2b_256);
    }

    std::mutex mutex_;
    std::deque<Kept> kept_;
};

Transforms& transforms()
{
    static Transforms instance;
    return instance;
}

// The kept transform of the CMYK profile `icc`, one for samples of either
// depth; null when it cannot be used. Asked of every tagged JPEG: an RGB
// profile is told apart by its header alone, without parsing it or taking
// a place among the kept transforms.
TransformPtr cmykTransform(const QByteArray& icc)
{
    if (!statesCmyk(icc))
        return nullptr;
    TransformPtr transform = transforms().find(icc, Samples::cmyk);
    return transform && transform->converts() ? transform : nullptr;
}

// The kept transform of `icc` for 16-bit `samples`; null when it cannot be
// used or when the same profile's `narrow` (8-bit) transform finds it
// converts sRGB to itself, so both depths agree on which profiles count.
TransformPtr wideTransform(const QByteArray& icc, Samples narrow, Samples samples)
{
    if (icc.isEmpty())
        return nullptr;
    const TransformPtr identity = transforms().find(icc, narrow);
    if (!identity || !identity->converts())
        return nullptr;
    TransformPtr transform = transforms().find(icc, samples);
    return transform && transform->converts() ? transform : nullptr;
}

// Runs `row(pixels, width)` on every row of `image`, on several cores.
template <typename Row>
void eachRow(QImage& image, const Row& row)
{
    uchar* bits = image.bits(); // detaches once, before the threads share it
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    ParallelStrips::run(image.height(), [&](int begin, int end) {
        std::vector<QRgb> scratch;
        for (int y = begin; y < end; ++y)
            row(reinterpret_cast<QRgb*>(bits + y * stride), width, scratch);
    });
}

} // namespace

namespace ColourConversion {

bool toSrgb(QImage& image, const QByteArray& icc, Samples samples)
{
    const QImage::Format format = image.format();
    if (icc.isEmpty() || image.isNull() || (samples != Samples::grey && samples != Samples::rgb)
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied))
        return false;
    const TransformPtr transform = transforms().find(icc, samples);
    if (!transform || !transform->converts())
        return false;
    if (transform->exact) {
        const MatrixConversion& exact = *transform->exact;
        const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
        eachRow(image, [&exact, premultiplied](QRgb* pixels, int width, std::vector<QRgb>&) {
            greyToSrgb(pixels, width, exact, premultiplied);
        });
        return true;
    }
    const cmsHTRANSFORM handle = transform->handle;
    if (format == QImage::Format_RGB32) {
        // Alpha is no colour channel: left as it is in place.
        eachRow(image, [handle](QRgb* pixels, int width, std::vector<QRgb>&) {
            cmsDoTransform(handle, pixels, pixels, cmsUInt32Number(width));
        });
        return true;
    }
    // Profiles describe colour, not colour times coverage.
    eachRow(image, [handle](QRgb* pixels, int width, std::vector<QRgb>& plain) {
        plain.resize(size_t(width));
        for (int x = 0; x < width; ++x)
            plain[size_t(x)] = qUnpremultiply(pixels[x]);
        cmsDoTransform(handle, plain.data(), plain.data(), cmsUInt32Number(width));
        for (int x = 0; x < width; ++x)
            pixels[x] = qPremultiply(plain[size_t(x)]);
    });
    return true;
}

CmykConversion::CmykConversion(std::shared_ptr<const Transform> transform) : transform_(std::move(transform)) {}

std::optional<CmykConversion> CmykConversion::of(const QByteArray& icc)
{
    TransformPtr transform = cmykTransform(icc);
    return transform ? std::optional(CmykConversion(std::move(transform))) : std::nullopt;
}

bool CmykConversion::toSrgb(QImage& image, bool inverted) const
{
    if (image.isNull() || image.format() != QImage::Format_RGB32)
        return false;
    const CmykTable& table = *transform_->cmyk;
    eachRow(image, [&table, inverted](QRgb* pixels, int width, std::vector<QRgb>&) {
        table.toSrgb8(pixels, width, inverted);
    });
    return true;
}

SampleConversion::SampleConversion(std::shared_ptr<const Transform> transform, int channels)
    : transform_(std::move(transform)), channels_(channels)
{
}

std::optional<SampleConversion> SampleConversion::cmyk16(const QByteArray& icc)
{
    TransformPtr transform = cmykTransform(icc);
    return transform ? std::optional(SampleConversion(std::move(transform), 4)) : std::nullopt;
}

std::optional<SampleConversion> SampleConversion::rgb16(const QByteArray& icc)
{
    TransformPtr transform = wideTransform(icc, Samples::rgb, Samples::rgb16);
    return transform ? std::optional(SampleConversion(std::move(transform), 3)) : std::nullopt;
}

std::optional<SampleConversion> SampleConversion::grey16(const QByteArray& icc)
{
    TransformPtr transform = wideTransform(icc, Samples::grey, Samples::grey16);
    return transform ? std::optional(SampleConversion(std::move(transform), 1)) : std::nullopt;
}

SampleConversion SampleConversion::lab16()
{
    // The same for every file: built once, kept for the program's life.
    // Lab is curves and matrices in Little CMS too (never failing for its
    // own profiles): our own arithmetic gives its unoptimised result, where
    // the table it would optimise them into is up to fifty levels off near
    // the edge of sRGB's gamut.
    static const TransformPtr lab = [] {
        const Profile source(cmsCreateLab4Profile(nullptr), cmsCloseProfile); // D50
        const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
        return std::make_shared<const Transform>(nullptr, MatrixConversion::fromLab(source.get(), srgb.get()));
    }();
    return SampleConversion(lab, 3);
}

void SampleConversion::toSrgb(const quint16* samples, QRgb* out, int count) const
{
    if (transform_->cmyk) {
        transform_->cmyk->toSrgb(samples, out, count);
        return;
    }
    if (transform_->exact) {
        transform_->exact->toSrgb(samples, out, count);
        return;
    }
    if (transform_->sampled) {
        transform_->sampled->toSrgb(samples, out, count);
        return;
    }
    // A run at a time through a buffer on the stack, rounded as Little CMS
    // rounds 16-bit results to 8 bits.
    constexpr int run = 256;
    quint16 wide[run * 3];
    const int perPixel = channels_;
    for (int done = 0; done < count; done += run) {
        const int n = std::min(run, count - done);
        toSrgb16(samples + qsizetype(done) * perPixel, wide, n);
        for (int x = 0; x < n; ++x) {
            const quint16* p = wide + x * 3;
            out[done + x] = qRgb(level8(p[0]), level8(p[1]), level8(p[2]));
        }
    }
}

void SampleConversion::toSrgb16(const quint16* samples, quint16* out, int count) const
{
    if (transform_->exact) {
        transform_->exact->toSrgb16(samples, out, count);
        return;
    }
    if (transform_->cmyk) {
        transform_->cmyk->toSrgb16(samples, out, count);
        return;
    }
    if (transform_->sampled) {
        transform_->sampled->toSrgb16(samples, out, count);
        return;
    }
    cmsDoTransform(transform_->handle, samples, out, cmsUInt32Number(count));
}

void SampleConversion::cmykBytesToSrgb(QRgb* pixels, int count) const
{
    transform_->cmyk->toSrgb8(pixels, count, false);
}

} // namespace ColourConversion
