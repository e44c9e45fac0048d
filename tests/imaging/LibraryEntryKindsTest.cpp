// A session names its files; what stands under such a name in the library
// may be anything. A FIFO, a folder, a socket or a symbolic link out of the
// library, in any role a file plays (the photo, its background, its logo,
// its signature), is an unreadable image at once: no read ever waits on it,
// and nothing outside the library is read through it.
#include "document/LibraryPaths.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>

using namespace ImagingFixtures;
using SpecialFiles::Kind;

namespace {

// A real photo in the library, with every other role a file can play.
PhotoItem photoWithFiles(ImagePipeline& pipeline, const ScopedLibrary& library)
{
    library.write(QStringLiteral("photo.jpg"), encode(noisyImage(64, 48), "JPEG"));
    PhotoItem item = pipeline.inspectNow(ImportedFile{library.filePath(QStringLiteral("photo.jpg"))});
    item.settings.background = Backdrop::solid;
    return item;
}

ExportOptions smallExport()
{
    ExportOptions options;
    options.longEdge = 720;
    return options;
}

struct Role {
    const char* label;
    // Reads the entry `name` in this role.
    std::function<void(ImagePipeline&, PhotoItem, const QString& name)> read;
};

const Role roles[] = {
    {"photoThumbnail", [](ImagePipeline& p, PhotoItem, const QString& name) { p.thumbnailNow(name, 1400); }},
    {"photoPalette", [](ImagePipeline& p, PhotoItem, const QString& name) { p.primaryColorsNow(name); }},
    {"inspection",
     [](ImagePipeline& p, PhotoItem, const QString& name) {
         p.inspectNow(ImportedFile{*LibraryPaths::resolve(name)});
     }},
    {"photoExport",
     [](ImagePipeline& p, PhotoItem item, const QString& name) {
         item.file = name;
         p.exportPhotoNow(item, smallExport());
     }},
    {"blurredBackground",
     [](ImagePipeline& p, PhotoItem item, const QString& name) {
         item.file = name;
         item.settings.background = Backdrop::blur;
         p.backgroundPreviewNow(item, 1200);
     }},
    {"backgroundExport",
     [](ImagePipeline& p, PhotoItem item, const QString& name) {
         item.settings.background = Backdrop::image;
         item.settings.backgroundFile = name;
         p.exportPhotoNow(item, smallExport());
     }},
    {"logoExport",
     [](ImagePipeline& p, PhotoItem item, const QString& name) {
         TextLayer& logo = item.settings.layers[LayerIndex::watermark];
         logo.visible = true;
         logo.imageFile = name;
         p.exportPhotoNow(item, smallExport());
     }},
    {"signatureExport",
     [](ImagePipeline& p, PhotoItem item, const QString& name) {
         item.settings.handwritingFile = name;
         p.exportPhotoNow(item, smallExport());
     }},
};

class LibraryEntryKinds : public testing::TestWithParam<std::tuple<Kind, int>> {};

TEST_P(LibraryEntryKinds, AreUnreadableAtOnceInEveryRole)
{
    const auto [kind, roleIndex] = GetParam();
    const Role& role = roles[roleIndex];
    ScopedLibrary library;
    QTemporaryDir outside;
    const QString outsidePhoto = outside.filePath(QStringLiteral("outside.jpg"));
    {
        QFile file(outsidePhoto);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encode(noisyImage(64, 48), "JPEG"));
    }
    // A library name, as a session would give it.
    const QString name = QStringLiteral("0B7C3D8E-2A41-4F5B-9C6D-7E8F9A0B1C2D.jpg");
    ASSERT_TRUE(SpecialFiles::make(library.filePath(name), kind, outsidePhoto));

    ImagePipeline pipeline;
    const PhotoItem item = photoWithFiles(pipeline, library);
    auto reading = std::async(std::launch::async, [&] { expectUnreadable([&] { role.read(pipeline, item, name); }); });
    // A read that waits on the entry is the fault; it is let go so the test ends.
    const bool returned = reading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    while (reading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        SpecialFiles::releaseReaders(library.filePath(name));
    EXPECT_TRUE(returned) << "the read waited on the " << SpecialFiles::label(kind);
    reading.get();
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndRoles, LibraryEntryKinds,
    testing::Combine(testing::ValuesIn(SpecialFiles::allKinds), testing::Range(0, int(std::size(roles)))),
    [](const testing::TestParamInfo<std::tuple<Kind, int>>& info) {
        return std::string(SpecialFiles::label(std::get<0>(info.param))) + "_"
               + roles[std::get<1>(info.param)].label;
    });

TEST(LibraryEntryKinds, ARegularFileBesideThemStillReads)
{
    // The same roles work for an ordinary library file: only the entry's kind is refused.
    ScopedLibrary library;
    ImagePipeline pipeline;
    PhotoItem item = photoWithFiles(pipeline, library);
    library.write(QStringLiteral("logo.png"), encode(noisyImage(40, 20), "PNG"));
    TextLayer& logo = item.settings.layers[LayerIndex::watermark];
    logo.visible = true;
    logo.imageFile = QStringLiteral("logo.png");
    item.settings.background = Backdrop::blur;
    EXPECT_FALSE(pipeline.thumbnailNow(QStringLiteral("logo.png"), 600).isNull());
    EXPECT_TRUE(pipeline.backgroundPreviewNow(item, 1200).has_value());
    const QString exported = pipeline.exportPhotoNow(item, smallExport());
    EXPECT_FALSE(QImage(exported).isNull());
    QFile::remove(exported);
}

} // namespace
