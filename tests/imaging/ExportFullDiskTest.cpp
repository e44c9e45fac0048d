/*
 * Fills a small mounted disk and points TMPDIR at it so the exports folder lands there. A PNG
 * export too large for the space left must then throw FileSystemError and leave no file in that
 * folder, hidden ones included.
 */
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/TemporaryFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

using namespace ImagingFixtures;

namespace {

TEST(ExportOnAFullDisk, FailsAndLeavesNoCutShortFile)
{
    SmallDisk disk(1024 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    ScopedLibrary library;
    const QString source = library.write(QStringLiteral("photo.jpg"), encode(noisyImage(1600, 1200), "jpeg", 95));
    ImagePipeline pipeline;
    // Inspected before TMPDIR moves, so only the export writes to the small disk.
    const PhotoItem item = pipeline.inspectNow(ImportedFile{source});

    const ScopedEnvironment temporary("TMPDIR", QFile::encodeName(disk.path()));
    ASSERT_TRUE(TemporaryFolder::exports().has_value());
    ASSERT_EQ(QFileInfo(*TemporaryFolder::exports()).absolutePath(), disk.filePath(QStringLiteral("tavelo-0")));
    disk.fill();

    ExportOptions options;
    options.longEdge = 1600;
    options.format = ExportFormat::png; // noise: far more than the disk has left
    EXPECT_THROW(pipeline.exportPhotoNow(item, options), FileSystemError);
    EXPECT_EQ(QDir(*TemporaryFolder::exports()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
