#include "imaging/decode/webp/WebpChunks.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

namespace {

QByteArray u32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// A chunk of `type` holding `payload`, padded to an even size; `declared`
// states another length.
QByteArray chunk(const char* type, const QByteArray& payload, std::optional<quint32> declared = std::nullopt)
{
    const QByteArray pad = payload.size() % 2 ? QByteArray(1, '\0') : QByteArray();
    return QByteArray(type, 4) + u32(declared.value_or(quint32(payload.size()))) + payload + pad;
}

// A WebP of `chunks`, its RIFF size stated as `riffSize` (by default, what
// the chunks take).
QByteArray webp(const QList<QByteArray>& chunks, std::optional<quint32> riffSize = std::nullopt)
{
    QByteArray body = "WEBP";
    for (const QByteArray& c : chunks)
        body += c;
    return "RIFF" + u32(riffSize.value_or(quint32(body.size()))) + body;
}

// VP8X flags declaring an ICC profile and EXIF, and a 1x1 canvas.
const QByteArray extended = chunk("VP8X", QByteArray("\x28\0\0\0\0\0\0\0\0\0", 10));
// An ANMF's header: its offset, then a 3 x 2 frame (sides less one).
const QByteArray frame = chunk("ANMF", QByteArray("\0\0\0\0\0\0\x02\0\0\x01\0\0\0\0\0\0", 16));

QByteArray viewed(std::optional<QByteArrayView> view)
{
    return view ? view->toByteArray() : QByteArray("(none)");
}

} // namespace

// Every question about a WebP's chunks is answered from one walk: the image
// the decoder takes and the check of its coded data, the profile, the EXIF
// and the first frame read the same chunks, none past the RIFF size or the
// file, none after a chunk that runs past them.
TEST(WebpChunks, OneWalkWithinTheRiffSizeAndTheFile)
{
    const QByteArray vp8 = chunk("VP8 ", "lossy"), vp8l = chunk("VP8L", "lossless");
    const QByteArray icc = chunk("ICCP", "icc"), exif = chunk("EXIF", "exif");
    const struct {
        const char* name;
        QByteArray file;
        QByteArray image; // empty: none
        bool lossy;
        QByteArray icc, exif;
        std::optional<QSize> firstFrame;
    } cases[] = {
        {"a simple lossy file", webp({vp8}), "lossy", true, "(none)", "(none)", {}},
        {"a simple lossless file", webp({vp8l}), "lossless", false, "(none)", "(none)", {}},
        {"an extended file with its profile and EXIF", webp({extended, icc, vp8, exif}), "lossy", true, "icc",
         "exif", {}},
        {"only the first profile and EXIF count", webp({extended, icc, chunk("ICCP", "b"), vp8, exif,
                                                        chunk("EXIF", "b")}),
         "lossy", true, "icc", "exif", {}},
        {"a profile and EXIF the flags do not declare", webp({chunk("VP8X", QByteArray(10, '\0')), icc, vp8, exif}),
         "lossy", true, "(none)", "(none)", {}},
        {"no VP8X first: no profile or EXIF", webp({vp8, icc, exif}), "lossy", true, "(none)", "(none)", {}},
        {"the image is the first coded chunk", webp({extended, vp8l, vp8}), "lossless", false, "(none)", "(none)",
         {}},
        {"an animation: no still image, its first frame", webp({extended, chunk("ANIM", "xxxxxx"), frame, vp8, exif}),
         "", false, "(none)", "exif", QSize(3, 2)},
        {"chunks past the RIFF size are not read", webp({extended, icc, vp8, exif}, 4 + 18 + 12 + 14), "lossy", true,
         "icc", "(none)", {}},
        {"an image chunk running past the RIFF size", webp({extended, vp8}, 4 + 18 + 12), "", false, "(none)",
         "(none)", {}},
        {"a chunk running past the file ends the walk", webp({extended, chunk("ICCP", "icc", 400), vp8, exif}), "",
         false, "(none)", "(none)", {}},
        {"a file cut inside a chunk header", webp({vp8}).first(12 + 6), "", false, "(none)", "(none)", {}},
        {"no WebP", QByteArray("RIFF\4\0\0\0WAVE", 12) + vp8, "", false, "(none)", "(none)", {}},
        {"fewer bytes than a RIFF header", QByteArray("RIFF"), "", false, "(none)", "(none)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WebpChunks found = WebpChunks::of(c.file);
        EXPECT_EQ(found.image.toByteArray(), c.image);
        EXPECT_EQ(found.lossy, c.lossy);
        EXPECT_EQ(viewed(found.icc), c.icc);
        EXPECT_EQ(viewed(found.exif), c.exif);
        EXPECT_EQ(found.firstFrame, c.firstFrame);
    }
}
