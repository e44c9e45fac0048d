#include "imaging/ImagePipeline.h"
#include "imaging/ImagingFixtures.h"
#include "platform/TemporaryFolder.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>

using namespace ImagingFixtures;

namespace {

// Points the temporary folder at another place for the life of the object.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const QString& path) : previous_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~ScopedTemporaryFolder()
    {
        if (previous_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous_);
    }

private:
    QByteArray previous_;
};

TEST(ExportOnAFullDisk, FailsAndLeavesNoCutShortFile)
{
    SmallDisk disk(1024 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    ScopedLibrary library;
    const QString source = library.write(QStringLiteral("photo.jpg"), encode(noisyImage(1600, 1200), "jpeg", 95));
    ImagePipeline pipeline;
    const PhotoItem item = pipeline.inspectNow(ImportedFile{source});

    const ScopedTemporaryFolder temporary(disk.path());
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
