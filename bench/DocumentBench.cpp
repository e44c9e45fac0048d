#include "document/BuiltInTemplate.h"
#include "document/DocumentJson.h"

#include <benchmark/benchmark.h>

namespace {

// A full 50-photo session, as a busy set looks on disk.
Session fiftyPhotoSession()
{
    Session session;
    const auto templates = BuiltInTemplate::allCases();
    for (int i = 0; i < 50; ++i) {
        PhotoItem photo;
        photo.id = QUuid::createUuid();
        photo.file = DocumentJson::uuidString(QUuid::createUuid()) + QStringLiteral(".jpg");
        photo.name = QStringLiteral("DSC_%1").arg(i);
        photo.width = 6000;
        photo.height = 4000;
        photo.settings = templates[i % templates.size()].make(FrameSettings{}, {});
        session.photos.append(photo);
    }
    session.selected = session.photos.first().id;
    session.lastStyle = session.photos.first().settings;
    return session;
}

void encodeSession(benchmark::State& state)
{
    const Session session = fiftyPhotoSession();
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentJson::encodeSession(session));
}
BENCHMARK(encodeSession)->Unit(benchmark::kMicrosecond);

void decodeSession(benchmark::State& state)
{
    const QByteArray json = *DocumentJson::encodeSession(fiftyPhotoSession());
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentJson::decodeSession(json));
}
BENCHMARK(decodeSession)->Unit(benchmark::kMicrosecond);

} // namespace
