// tavelo-bench command for what colour profiles cost in memory: photos
// decoded one after another, then the heap still in use once their images
// are gone (what the kept transforms hold) and the peak.
#include "BenchArgs.h"
#include "BenchCommand.h"

#include "imaging/decode/ImageDecoder.h"

#include <QElapsedTimer>

#include <malloc.h>

#include <cstdio>

namespace {

double heapMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1 << 20);
}

int decodeProfiles(const QStringList& args)
{
    const QStringList photos = BenchArgs::positional(args, {});
    if (photos.isEmpty()) {
        std::fprintf(stderr, "decode-profiles: at least one PHOTO required\n");
        return 2;
    }
    const double heapBefore = heapMB();
    QElapsedTimer timer;
    timer.start();
    for (const QString& photo : photos) {
        const QImage image = ImageDecoder::read(photo, 1400);
        std::printf("%s: %dx%d\n", qPrintable(photo), image.width(), image.height());
    }
    std::printf("%lld photos in %.0f ms; heap in use after: %.1f MB more than before; peak RSS %.0f MB\n",
                qlonglong(photos.size()), timer.nsecsElapsed() / 1e6, heapMB() - heapBefore,
                BenchArgs::statusMB("VmHWM:"));
    return 0;
}

const BenchCommandRegistration registration{
    {"decode-profiles", "decode-profiles PHOTO...   decode photos; heap kept after and peak memory", decodeProfiles,
     true}};

} // namespace
