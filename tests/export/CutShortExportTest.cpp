#include "export/ExportFixtures.h"
#include "export/runs/FolderExportRun.h"
#include "export/runs/LibraryExportRun.h"
#include "imaging/base/PipelineError.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/PhotoLibrary.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A library photo whose file lost the end of its image data after it was
// imported (a sync that stopped, a card pulled mid-copy): it must fail its
// export by name, never come out framed with a grey lower part.
class CutShortExport : public testing::Test {
protected:
    void SetUp() override
    {
        ExportFixtures::clearTemporaryFiles();
        PhotoLibrary::setFolderForTesting(pictures.filePath(QStringLiteral("Tavelo")));
        batch = ExportFixtures::photos(pipeline, library, 3);
        QFile file(library.filePath(batch[1].file));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray jpeg = file.readAll();
        const qsizetype scan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2)); // where the image data starts
        ASSERT_GT(scan, 0);
        ASSERT_TRUE(file.resize(scan + (jpeg.size() - scan) / 2));
    }
    void TearDown() override
    {
        pipeline.waitForIdle();
        PhotoLibrary::setFolderForTesting(QString());
    }
    static QString unreadable() { return PipelineError(PipelineError::unreadable).errorDescription(); }

    ScopedLanguage language{QStringLiteral("en")};
    ScopedLibrary library;
    QTemporaryDir pictures;
    ImagePipeline pipeline;
    QList<PhotoItem> batch;
    ExportOptions options{false, 720, ExportFormat::jpeg, 0};
};

} // namespace

TEST_F(CutShortExport, AFolderExportStopsAtThePhotoAndNamesIt)
{
    QTemporaryDir folder;
    FolderExportRun run(pipeline);
    ASSERT_TRUE(run.start(folder.path(), batch, options));
    ASSERT_TRUE(waitUntil([&] { return !run.working(); }, 30000));

    EXPECT_EQ(run.error(), QStringLiteral("Export of “photo 2” failed: ") + unreadable());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("photo 1-framed.jpg")})
        << "the photo before it stays, nothing of the cut one is written";
}

TEST_F(CutShortExport, APicturesExportSavesNothingAndNamesThePhoto)
{
    LibraryExportRun run(pipeline);
    ASSERT_TRUE(run.start(batch, options));
    ASSERT_TRUE(waitUntil([&] { return !run.working(); }, 30000));

    EXPECT_EQ(run.error(),
              QStringLiteral("Could not process “photo 2”. The batch has not been saved to Pictures: ") + unreadable());
    EXPECT_FALSE(run.saved());
    EXPECT_TRUE(QDir(PhotoLibrary::folder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(ExportFixtures::temporaryFiles().isEmpty());
}
