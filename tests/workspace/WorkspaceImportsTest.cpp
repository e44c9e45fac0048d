/*
 * Tests importing files into the workspace: photos, backgrounds and logos read through
 * `WorkspaceImports`, and the file dialog and the view's `openFiles`. Test files are written into
 * a temporary source folder, and copies land in a `ScopedLibrary`. Each test waits for the model's
 * busy flag to clear, then checks photo names, settings, the message and which files remain in the
 * library. The tests also cover cancelling, a new pick replacing a running one, the 50-photo
 * limit, and the wording of import messages in several languages. The last test starts this
 * program again as a child process that quits in the middle of an import and must still exit
 * normally.
 */
#include "WorkspaceFixture.h"

#include "document/LibraryPaths.h"
#include "imaging/ImagingFixtures.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "imaging/pipeline/PipelinePreviewSource.h"
#include "support/ChildProcess.h"
#include "ui/controls/TaveloButton.h"
#include "ui/WorkspaceState.h"
#include "workspace/editor/ImportMessages.h"
#include "workspace/editor/ImportStatus.h"
#include "workspace/editor/WorkspaceImports.h"

#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class WorkspaceImportsTest : public WorkspaceFixture {
protected:
    // A small JPEG with camera data, in the source folder.
    QString photo(const QString& name, int width = 64, int height = 48, const QString& make = QStringLiteral("Kestrel"))
    {
        // Each file is written as a noisy JPEG first; the EXIF Make and Model are added
        // afterwards, so the import reads `make` as the brand caption.
        const QString path = sources.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImagingFixtures::encode(ImagingFixtures::noisyImage(width, height), "JPEG"));
        file.close();
        ImagingFixtures::writeExif(path, {{"Exif.Image.Make", make}, {"Exif.Image.Model", QStringLiteral("K-1")}});
        return path;
    }
    QString garbage(const QString& name)
    {
        const QString path = sources.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // 3000 bytes with no image header; the file is closed when `file` goes out of scope on
        // return.
        file.write(QByteArray(3000, 'x'));
        return path;
    }
    static QList<QUrl> urls(const QStringList& paths)
    {
        QList<QUrl> list;
        for (const QString& p : paths)
            list << QUrl::fromLocalFile(p);
        return list;
    }
    WorkspaceImports& imports() { return view->imports(); }
    // An import counts as finished once busy clears; `waitUntil` gives up and returns false if it
    // never does.
    bool finished() { return waitUntil([&] { return !model->busy(); }); }
    // `QDir::System` is included so that entries which are not plain files, such as symlinks, are
    // listed too and cannot hide from the count.
    QStringList libraryFiles() const { return QDir(library.path()).entryList(QDir::Files | QDir::System); }
    QStringList names() const
    {
        QStringList list;
        for (const PhotoItem& p : model->photos())
            list << p.name;
        return list;
    }

    ScopedLibrary library;
    QTemporaryDir sources;
};

} // namespace

TEST_F(WorkspaceImportsTest, ChosenFilesBecomePhotosWithTheirCaptionsAndHostileOnesAreCounted)
{
    const QString real = photo(QStringLiteral("Beach.jpg"));
    const QString target = photo(QStringLiteral("target.jpg"), 40, 30, QStringLiteral("Linked"));
    const QString link = sources.filePath(QStringLiteral("Harbour.jpg"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString fifo = sources.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QDir(sources.path()).mkdir(QStringLiteral("Folder.jpg"));
    // Six inputs: a photo, garbage, a symlink to another photo, a FIFO, a directory named like a
    // photo, and a path that does not exist. Only the first and third can be read, which leaves 4
    // failures.
    const QStringList given{real, garbage(QStringLiteral("Broken.jpg")), link, fifo,
                            sources.filePath(QStringLiteral("Folder.jpg")), sources.filePath(QStringLiteral("gone.jpg"))};

    imports().importFiles(urls(given), ImportMode::photos);
    EXPECT_TRUE(model->busy());
    ASSERT_TRUE(finished());

    // The linked photo takes the link's name ("Harbour") but the target's content: width 40 and
    // maker "Linked".
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Beach"), QStringLiteral("Harbour")}));
    EXPECT_EQ(model->current()->name, QStringLiteral("Beach")) << "the first new photo is selected";
    EXPECT_EQ(model->photos()[0].settings.layers[LayerIndex::brand].text, QStringLiteral("Kestrel"));
    EXPECT_EQ(model->photos()[1].settings.layers[LayerIndex::brand].text, QStringLiteral("Linked"));
    EXPECT_EQ(model->photos()[1].width, 40);
    EXPECT_EQ(model->message(), QStringLiteral("4 files could not be read."));
    EXPECT_TRUE(state->editing());
    // Only the two photos were kept in the library, each as a plain file.
    EXPECT_EQ(libraryFiles().size(), 2);
    for (const QString& name : libraryFiles())
        EXPECT_FALSE(QFileInfo(library.filePath(name)).isSymLink()) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(real)) << "originals stay where they were";
}

TEST_F(WorkspaceImportsTest, NamesAndCameraWordsFromAFileAreKeptOnOneLine)
{
    // A file name may hold line breaks and control characters, and so may a
    // camera's EXIF strings: neither may reach a text drawn on one line.
    const QString given = photo(QStringLiteral("Night\nHarbour\x01.jpg"), 64, 48, QStringLiteral("Kes\ttrel\x7F 2"));

    imports().importFiles(urls({given}), ImportMode::photos);
    ASSERT_TRUE(finished());

    EXPECT_EQ(names(), QStringList{QStringLiteral("Night Harbour")});
    EXPECT_EQ(model->photos()[0].settings.layers[LayerIndex::brand].text, QStringLiteral("Kes trel 2"));
}

TEST_F(WorkspaceImportsTest, PhotosCutShortAreCountedAsUnreadableAndWholeOnesComeIn)
{
    const QImage picture = ImagingFixtures::noisyImage(320, 240);
    const QByteArray jpeg = ImagingFixtures::encode(picture, "jpeg", 90);
    const QByteArray png = ImagingFixtures::encode(picture, "png", 0);
    const QByteArray webp = ImagingFixtures::encode(picture, "webp", 80);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(sources.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A JPEG cut to two thirds, a PNG cut in half and a WebP cut in half must all be refused. A
    // whole JPEG followed by 2000 zero bytes still decodes and is imported.
    const QStringList given{write(QStringLiteral("Whole.jpg"), jpeg),
                            write(QStringLiteral("Card.jpg"), jpeg.left(jpeg.size() * 2 / 3)),
                            write(QStringLiteral("Trailing.jpg"), jpeg + QByteArray(2000, '\0')),
                            write(QStringLiteral("Download.png"), png.left(png.size() / 2)),
                            write(QStringLiteral("Download.webp"), webp.left(webp.size() / 2))};

    imports().importFiles(urls(given), ImportMode::photos);
    ASSERT_TRUE(finished());

    EXPECT_EQ(names(), (QStringList{QStringLiteral("Whole"), QStringLiteral("Trailing")}));
    EXPECT_EQ(model->message(), QStringLiteral("3 files could not be read."));
    // A copy made before its file was refused must be removed from the library, leaving only the
    // two accepted photos.
    EXPECT_EQ(libraryFiles().size(), 2) << "no copy of a refused file stays";
}

TEST_F(WorkspaceImportsTest, FilesChosenInTheDialogAreImported)
{
    const QStringList files{photo(QStringLiteral("First.jpg")), photo(QStringLiteral("Second.JPG"))};
    state->setImportMode(ImportMode::photos);
    state->setFilePicker(true);
    auto* dialog = find<QFileDialog>(QStringLiteral("photo-picker"));
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(sources.path());
    dialog->selectFile(QStringLiteral("\"First.jpg\" \"Second.JPG\""));
    ASSERT_EQ(dialog->selectedFiles().size(), 2);
    QMetaObject::invokeMethod(dialog, "accept"); // what its Open button does
    flushDeletes();
    EXPECT_FALSE(state->filePicker());
    ASSERT_TRUE(finished());
    EXPECT_EQ(names(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
}

TEST_F(WorkspaceImportsTest, FailureMessagesSayWhenNothingWasRead)
{
    const struct {
        const char* language;
        QStringList files;
        bool picker;
        QString message;
    } cases[] = {
        {"en", {QStringLiteral("a.jpg")}, false, QStringLiteral("The file could not be read.")},
        {"en", {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, false, QStringLiteral("None of the 2 files could be read.")},
        {"fr", {QStringLiteral("a.jpg")}, true, QStringLiteral("La photo n’a pas pu être lue.")},
        {"zh", {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}, true,
         QStringLiteral("3 张照片都无法读取。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The language applies only for this case; the scope ends with the iteration.
        ScopedLanguage language{QString::fromLatin1(c.language)};
        QStringList paths;
        for (const QString& name : c.files)
            paths << garbage(name);
        bool called = false;
        // Picker cases go through `importPhotos` with a completion callback, which must still be
        // called, with no IDs, when every file fails. The other cases go through `importFiles`.
        if (c.picker)
            imports().importPhotos(paths, std::nullopt, [&](const QList<QUuid>& ids) {
                called = true;
                EXPECT_TRUE(ids.isEmpty());
            });
        else
            imports().importFiles(urls(paths), ImportMode::photos);
        ASSERT_TRUE(finished());
        EXPECT_EQ(model->message(), c.message);
        EXPECT_EQ(called, c.picker) << "an import where everything failed still reports back";
        EXPECT_TRUE(model->photos().isEmpty());
        EXPECT_FALSE(state->editing());
        // The message is cleared and deferred deletes run so that the next case starts with no
        // message and no leftover widgets.
        model->setMessage(std::nullopt);
        flushDeletes();
    }
    EXPECT_TRUE(libraryFiles().isEmpty()) << "failed copies are removed at once";
}

TEST_F(WorkspaceImportsTest, CancelMidImportKeepsTheSetAsItWasAndNothingLateLands)
{
    addPhotos({QStringLiteral("Old")});
    const QStringList files{photo(QStringLiteral("1.jpg")), photo(QStringLiteral("2.jpg")), photo(QStringLiteral("3.jpg"))};
    int handled = 0;
    // `itemHandled` passes a zero-based index; Cancel is clicked while the second item is handled,
    // so `handled` must stop at 2.
    QObject::connect(&imports(), &WorkspaceImports::itemHandled, [&](int index) {
        handled = index + 1;
        if (index == 1)
            QTest::mouseClick(find<TaveloButton>(QStringLiteral("import-cancel")), Qt::LeftButton);
    });
    imports().importFiles(urls(files), ImportMode::photos);
    EXPECT_TRUE(find<ImportStatus>(QStringLiteral("import-status"))->isPresented());
    ASSERT_TRUE(waitUntil([&] { return handled == 2; }));
    EXPECT_FALSE(model->busy()) << "Cancel ends busy at once";
    EXPECT_FALSE(imports().isRunning());
    // Waiting for the pipeline to go idle and then settling gives any late result from the
    // cancelled task the chance to arrive; the set must still hold only "Old".
    ImagePipeline::shared().waitForIdle();
    settle();
    EXPECT_EQ(names(), QStringList{QStringLiteral("Old")});
    EXPECT_EQ(handled, 2) << "the cancelled task handles no further item";
    EXPECT_TRUE(libraryFiles().isEmpty()) << "copies of photos never handed over are removed";
    EXPECT_FALSE(model->message().has_value());

    // The next import runs as if nothing had happened.
    imports().importFiles(urls({files[2]}), ImportMode::photos);
    ASSERT_TRUE(finished());
    // The new photo is listed before the photo that was already there.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("3"), QStringLiteral("Old")}));
}

TEST_F(WorkspaceImportsTest, ANewPickReplacesTheRunningImport)
{
    const QStringList first{photo(QStringLiteral("A1.jpg")), photo(QStringLiteral("A2.jpg"))};
    const QStringList second{photo(QStringLiteral("B1.jpg"))};
    bool firstCalled = false;
    QList<QUuid> secondIds;
    imports().importPhotos(first, std::nullopt, [&](const QList<QUuid>&) { firstCalled = true; });
    // Starting a second pick must raise the generation, so the first pick's results and its
    // callback are dropped.
    const quint64 generation = imports().generation();
    imports().importPhotos(second, std::nullopt, [&](const QList<QUuid>& ids) { secondIds = ids; });
    EXPECT_GT(imports().generation(), generation);
    // A file import does not start while the pick runs.
    imports().importFiles(urls(first), ImportMode::photos);
    ASSERT_TRUE(finished());
    ImagePipeline::shared().waitForIdle();
    settle();
    EXPECT_FALSE(firstCalled);
    EXPECT_EQ(names(), QStringList{QStringLiteral("B1")});
    ASSERT_EQ(secondIds.size(), 1);
    EXPECT_EQ(secondIds.first(), model->photos().first().id);
    EXPECT_EQ(libraryFiles().size(), 1);
}

TEST_F(WorkspaceImportsTest, AFullSetTakesOnlyItsFreePlaces)
{
    QStringList many;
    for (int i = 0; i < 48; ++i)
        many << QStringLiteral("P%1").arg(i);
    // 48 photos leave 2 free places below the 50 limit; of the 3 files, the first 2 are added and
    // the message reports it. The second attempt on a full set adds none.
    addPhotos(many);
    const QStringList files{photo(QStringLiteral("x.jpg")), photo(QStringLiteral("y.jpg")), photo(QStringLiteral("z.jpg"))};
    imports().importFiles(urls(files), ImportMode::photos);
    ASSERT_TRUE(finished());
    EXPECT_EQ(model->photos().size(), 50);
    EXPECT_EQ(model->message(), QStringLiteral("Up to 50 photos per session. Added the first 2."));
    model->setMessage(std::nullopt);
    flushDeletes();

    imports().importFiles(urls(files), ImportMode::photos);
    ASSERT_TRUE(finished());
    EXPECT_EQ(model->message(), QStringLiteral("Up to 50 photos per session. No photo was added."));
}

TEST_F(WorkspaceImportsTest, BackgroundAndLogoTakeTheFirstFileAsOneStep)
{
    addPhotos({QStringLiteral("A")});
    const FrameSettings before = model->current()->settings;
    const auto undo = model->undoStack().size();

    // In background mode only the first file is copied and used; it becomes an image backdrop as
    // one undo step, and the photo count is unchanged.
    imports().importFiles(urls({photo(QStringLiteral("bg.jpg")), photo(QStringLiteral("other.jpg"))}),
                             ImportMode::background);
    ASSERT_TRUE(finished());
    FrameSettings settings = model->current()->settings;
    EXPECT_EQ(settings.background, Backdrop::image);
    ASSERT_TRUE(settings.backgroundFile.has_value());
    EXPECT_TRUE(QFileInfo::exists(library.filePath(*settings.backgroundFile)));
    EXPECT_EQ(model->undoStack().size(), undo + 1);
    EXPECT_EQ(model->photos().size(), 1);
    EXPECT_EQ(libraryFiles().size(), 1) << "only the first file is copied";

    imports().importFiles(urls({photo(QStringLiteral("logo.png"), 400, 200)}), ImportMode::logo);
    ASSERT_TRUE(finished());
    const TextLayer logo = model->current()->settings.layers[LayerIndex::watermark];
    EXPECT_TRUE(logo.visible);
    // A 400x200 logo gives an image aspect of 400/200 = 2.0 on the watermark layer.
    EXPECT_DOUBLE_EQ(logo.imageAspect.value_or(0), 2.0);
    EXPECT_TRUE(logo.imageFile.has_value());

    // One undo for the background and one for the logo bring back the settings as they were before
    // either import.
    model->undo();
    model->undo();
    EXPECT_EQ(model->current()->settings, before);

    // A logo that cannot be read leaves the settings and the history alone.
    const auto steps = model->undoStack().size();
    // An unreadable logo must add no undo step and must report the single-file failure message.
    imports().importFiles(urls({garbage(QStringLiteral("logo.jpg"))}), ImportMode::logo);
    ASSERT_TRUE(finished());
    EXPECT_EQ(model->undoStack().size(), steps);
    EXPECT_EQ(model->message(), QStringLiteral("The file could not be read."));
}

TEST_F(WorkspaceImportsTest, UseMyStyleAppliesThePreferredStyleToOneImport)
{
    addPhotos({QStringLiteral("A")});
    edit([](FrameSettings& s) {
        s.style = FrameStyle::instant;
        s.border = 0.04;
    });
    ASSERT_TRUE(model->savePreset(QStringLiteral("Paper")));
    // The time the preset was last used is kept, so the later use can be shown to move it forward.
    const double savedAt = model->presets().first().lastUsed.value_or(0);
    model->removePhotos({model->photos().first().id});

    state->setUseMyStyle(true);
    QTest::qWait(5); // a later use, on a millisecond clock
    imports().importFiles(urls({photo(QStringLiteral("new.jpg"))}), ImportMode::photos);
    // The "use my style" request is consumed as soon as the import starts, so it applies to that
    // one import only.
    EXPECT_FALSE(state->useMyStyle());
    ASSERT_TRUE(finished());
    const PhotoItem imported = model->photos().first();
    EXPECT_EQ(imported.settings.style, FrameStyle::instant);
    EXPECT_DOUBLE_EQ(imported.settings.border, 0.04);
    // The saved style gives the frame and the border, but the brand caption still comes from the
    // new photo's EXIF maker.
    EXPECT_EQ(imported.settings.layers[LayerIndex::brand].text, QStringLiteral("Kestrel")) << "own captions kept";
    EXPECT_GT(model->presets().first().lastUsed.value_or(0), savedAt);

    // The next import from the start screen takes the plain template again.
    model->removePhotos({imported.id});
    imports().importFiles(urls({photo(QStringLiteral("next.jpg"))}), ImportMode::photos);
    ASSERT_TRUE(finished());
    // Without the request, a later import takes the plain "simple" style again.
    EXPECT_EQ(model->photos().first().settings.style, FrameStyle::simple);
}

TEST_F(WorkspaceImportsTest, OpenedFilesWaitForARunningImportAndTheFileDialog)
{
    imports().importFiles(urls({photo(QStringLiteral("A1.jpg")), photo(QStringLiteral("A2.jpg"))}),
                             ImportMode::photos);
    ASSERT_TRUE(model->busy());
    // Handed over while the import runs: a drop now would be refused, these wait.
    const QString original = photo(QStringLiteral("B.jpg"));
    // The two `openFiles` calls arrive while an import is busy; they wait and then run together as
    // one import of three files. That is why the message is `filesUnreadable(1, 2)`, and why B and
    // C are listed before A1 and A2.
    view->openFiles(urls({original, garbage(QStringLiteral("Broken.jpg"))}));
    view->openFiles(urls({photo(QStringLiteral("C.jpg"))}));
    ASSERT_TRUE(waitUntil([&] { return model->photos().size() == 4 && !model->busy(); }));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(model->message(), ImportMessages::filesUnreadable(1, 2)) << "the message a drop of the same files gives";
    EXPECT_EQ(libraryFiles().size(), 4);
    EXPECT_TRUE(QFileInfo::exists(original)) << "copied, never moved";
    model->setMessage(std::nullopt);
    flushDeletes();

    // While the file dialog is open the files wait for it, and take none of its choices.
    state->setImportMode(ImportMode::background);
    state->setFilePicker(true);
    auto* dialog = find<QFileDialog>(QStringLiteral("photo-picker"));
    ASSERT_NE(dialog, nullptr);
    // While the picker is open the opened file waits: nothing becomes busy and no photo is added
    // until the dialog is closed.
    view->openFiles(urls({photo(QStringLiteral("D.jpg"))}));
    settle();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->photos().size(), 4);
    QMetaObject::invokeMethod(dialog, "reject");
    flushDeletes();
    // After the reject, the waiting file comes in as a photo, even though the dialog was in
    // background mode.
    ASSERT_TRUE(waitUntil([&] { return model->photos().size() == 5 && !model->busy(); }));
    EXPECT_EQ(names().first(), QStringLiteral("D")) << "a new photo, not a background";
    EXPECT_FALSE(model->message().has_value());
}

TEST(ImportMessages, CountsReadRightInEveryLanguage)
{
    const struct {
        const char* language;
        // Each row names the message function to call, so one loop checks both `photosUnreadable`
        // and `filesUnreadable` with their counts.
        QString (*make)(int, int);
        int failed;
        int imported;
        QString text;
    } cases[] = {
        {"en", ImportMessages::photosUnreadable, 1, 2, QStringLiteral("1 photo could not be read. The others were imported.")},
        {"en", ImportMessages::photosUnreadable, 2, 1, QStringLiteral("2 photos could not be read. The other one was imported.")},
        {"zh", ImportMessages::photosUnreadable, 2, 3, QStringLiteral("有 2 张照片无法读取，其余已导入。")},
        {"fr", ImportMessages::photosUnreadable, 3, 2,
         QStringLiteral("3 photos n’ont pas pu être lues. Les autres ont été importées.")},
        {"en", ImportMessages::filesUnreadable, 1, 3, QStringLiteral("1 file could not be read.")},
        {"fr", ImportMessages::filesUnreadable, 2, 3, QStringLiteral("2 fichiers illisibles.")},
        {"zh", ImportMessages::filesUnreadable, 1, 0, QStringLiteral("这个文件无法读取。")},
        {"fr", ImportMessages::filesUnreadable, 4, 0, QStringLiteral("Aucun des 4 fichiers n’a pu être lu.")},
    };
    for (const auto& c : cases) {
        ScopedLanguage language{QString::fromLatin1(c.language)};
        EXPECT_EQ(c.make(c.failed, c.imported), c.text);
    }
    const struct {
        const char* language;
        int added;
        QString text;
    } limits[] = {
        {"en", 5, QStringLiteral("Up to 50 photos per session. Added the first 5.")},
        {"en", 1, QStringLiteral("Up to 50 photos per session. Added the first one.")},
        {"zh", 5, QStringLiteral("一次最多编辑 50 张，已添加前 5 张。")},
        {"fr", 0, QStringLiteral("50 photos maximum par session. Aucune photo n’a été ajoutée.")},
    };
    for (const auto& c : limits) {
        ScopedLanguage language{QString::fromLatin1(c.language)};
        EXPECT_EQ(ImportMessages::limit(c.added), c.text);
    }
    ScopedLanguage french{QStringLiteral("fr")};
    EXPECT_EQ(ImportMessages::progress(3, 12), QStringLiteral("Importation 3/12"));
}

namespace {

// The child: an import of the files in TAVELO_TEST_SOURCES, and the
// application quitting as soon as the first item is in, with the next one
// being read on the image pipeline.
int quitDuringImport()
{
    // The child reads its library root and source folder from the environment that the parent test
    // sets.
    LibraryPaths::setRootForTesting(qEnvironmentVariable("TAVELO_TEST_LIBRARY"));
    QList<QUrl> files;
    const QDir sources(qEnvironmentVariable("TAVELO_TEST_SOURCES"));
    for (const QString& name : sources.entryList(QDir::Files))
        files << QUrl::fromLocalFile(sources.filePath(name));
    EditorModel model(false, EditorModelOptions{.previewSource = PipelinePreviewSource::shared()});
    WorkspaceState state;
    WorkspaceImports imports(model, state);
    // Quits on the first handled item; the import's later items are still being read on the
    // pipeline when the event loop ends.
    QObject::connect(&imports, &WorkspaceImports::itemHandled, [] { QCoreApplication::quit(); });
    imports.importFiles(files, ImportMode::photos);
    // The child's exit code is whatever `exec` returns; the parent expects 0.
    return QCoreApplication::exec();
}

// Registered under the name that `startChild` is given below.
const ChildModeRegistration quitDuringImportMode("quit-during-import", &quitDuringImport);

} // namespace

TEST(WorkspaceImportsQuitting, QuittingDuringAnImportEndsTheProcessCleanly)
{
    ScopedLibrary library;
    QTemporaryDir sources;
    // 3000x2000 photos take long enough to read that a following item is still in progress when
    // the child quits.
    const QByteArray jpeg = ImagingFixtures::encode(ImagingFixtures::noisyImage(3000, 2000), "JPEG");
    for (int i = 0; i < 8; ++i) {
        QFile file(sources.filePath(QStringLiteral("p%1.jpg").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TAVELO_TEST_LIBRARY"), library.path());
    environment.insert(QStringLiteral("TAVELO_TEST_SOURCES"), sources.path());
    // The fault was a race: several quits make it show.
    for (int run = 0; run < 10; ++run) {
        QProcess child;
        startChild(child, QStringLiteral("quit-during-import"), environment);
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "run " << run << ": " << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << "run " << run;
    }
}
