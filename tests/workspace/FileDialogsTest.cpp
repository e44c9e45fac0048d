#include "WorkspaceFixture.h"

#include "collage/studio/CollageStudio.h"
#include "collage/studio/CollageStudioState.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

// Every file and folder dialog of the window, opened the way a person opens
// it. Each must let a platform theme show the desktop's own chooser (no
// DontUseNativeDialog), stay window-modal without blocking the event loop,
// and hand a native chooser the very filter Qt's own dialog shows.

namespace {

class FileDialogs : public WorkspaceFixture {
protected:
    // The one file dialog open in the window, or null.
    QFileDialog* openDialog() const
    {
        QFileDialog* shown = nullptr;
        for (QFileDialog* dialog : view->findChildren<QFileDialog*>()) {
            if (!dialog->isVisible())
                continue;
            EXPECT_EQ(shown, nullptr) << "two file dialogs at once";
            shown = dialog;
        }
        return shown;
    }

    void closeDialog(QFileDialog* dialog)
    {
        dialog->reject();
        flushDeletes();
        EXPECT_EQ(openDialog(), nullptr);
    }

    // Opens the collage studio on the current set and returns it.
    QWidget* openStudio()
    {
        state->setCollageStudio(true);
        QWidget* studio = find(QStringLiteral("collage-studio"));
        EXPECT_TRUE(waitUntil([&] { return studio && studio->isVisible(); }));
        return studio;
    }
};

// What a native chooser reads from a filter: "label (pattern pattern ...)".
struct ParsedFilter {
    QString label;
    QStringList patterns;
};

std::optional<ParsedFilter> parseAsNativeChooser(const QString& filter)
{
    // The pattern characters a portal file chooser accepts.
    static const QRegularExpression form(QStringLiteral(R"(^(.*)\(([a-zA-Z0-9_.,*? +;#\-\[\]@\{\}/!<>\$%&=^~:\|]*)\)$)"));
    const QRegularExpressionMatch match = form.match(filter);
    if (!match.hasMatch())
        return std::nullopt;
    return ParsedFilter{match.captured(1).trimmed(), match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)};
}

// A file name matched as GTK's chooser matches it: case-sensitively.
bool matchesCaseSensitively(const QStringList& patterns, const QString& name)
{
    for (const QString& pattern : patterns) {
        const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
        if (glob.match(name).hasMatch())
            return true;
    }
    return false;
}

void expectSameFilterEitherWay(QFileDialog* dialog)
{
    ASSERT_EQ(dialog->nameFilters().size(), 1);
    const std::optional<ParsedFilter> native = parseAsNativeChooser(dialog->nameFilters().constFirst());
    ASSERT_TRUE(native) << dialog->nameFilters().constFirst().toStdString();
    EXPECT_FALSE(native->label.isEmpty());

    // Without a platform theme this is Qt's own dialog: it names the filter
    // by its label alone and lists the same patterns.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0).trimmed(), native->label);
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->nameFilters(), native->patterns);

    for (const char* name : {"IMG_0001.JPG", "beach.jpg", "scan.jpeg", "Scan.JPEG", "shot.png", "SHOT.PNG",
                             "phone.heic", "PHONE.HEIC", "still.heif", "web.webp", "WEB.WEBP", "film.tif",
                             "FILM.TIFF", "scan.bmp", "SCAN.BMP", "anim.gif", "ANIM.GIF"})
        EXPECT_TRUE(matchesCaseSensitively(native->patterns, QString::fromLatin1(name))) << name;
    for (const char* name : {"notes.txt", "clip.mov", "jpg", "icon.ico", "drawing.svg", "map.ppm"})
        EXPECT_FALSE(matchesCaseSensitively(native->patterns, QString::fromLatin1(name))) << name;
}

void expectNativeWindowModal(QFileDialog* dialog, QWidget* window)
{
    // A native chooser has no title of its own: it shows the dialog's.
    EXPECT_FALSE(dialog->windowTitle().isEmpty());
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    ASSERT_NE(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->parentWidget()->window(), window);
}

} // namespace

TEST_F(FileDialogs, PhotoLogoAndBackgroundDialogsAreNativeWindowModalWithOneFilter)
{
    addPhotos({QStringLiteral("A")});
    for (const char* language : {"zh", "en", "fr"}) {
        ScopedLanguage scoped{QString::fromLatin1(language)};
        for (ImportMode mode : {ImportMode::photos, ImportMode::background, ImportMode::logo}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(static_cast<int>(mode)));
            state->setImportMode(mode);
            state->setFilePicker(true);
            QFileDialog* dialog = openDialog();
            ASSERT_NE(dialog, nullptr);
            expectNativeWindowModal(dialog, view.get());
            expectSameFilterEitherWay(dialog);
            closeDialog(dialog);
        }
    }
}

TEST_F(FileDialogs, ExportFolderDialogIsNativeAndWindowModal)
{
    addPhotos({QStringLiteral("A")});
    auto* exportButton = find<QAbstractButton>(QStringLiteral("export-button"));
    ASSERT_NE(exportButton, nullptr);
    exportButton->click();
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    expectNativeWindowModal(dialog, view.get());
    closeDialog(dialog);
}

TEST_F(FileDialogs, CollageFileDialogsAreNativeWindowModalAndHandOnTheFiles)
{
    addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    auto* studio = qobject_cast<CollageStudio*>(openStudio());
    ASSERT_NE(studio, nullptr);
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("Harbour.jpg"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(photo));
    // The chooser's "choose files" and the strip's add button. The dialog
    // returns at once, so the test goes on while it is open.
    const auto imported = [&] {
        return waitUntil([&] {
            const QList<PhotoItem> photos = model->photos();
            return std::any_of(photos.begin(), photos.end(),
                               [](const PhotoItem& p) { return p.name == QStringLiteral("Harbour"); });
        });
    };
    // The chooser lists the file to bring in; the strip brings it in at once.
    const struct {
        const char* button;
        std::function<bool()> handedOn;
    } cases[] = {{"collage-choose-files", [&] { return studio->state().albumItems().contains(photo); }},
                 {"collage-strip-add", imported}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* opener = studio->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(opener, nullptr);
        ASSERT_TRUE(opener->isEnabled());
        opener->click();
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        expectNativeWindowModal(dialog, studio);
        expectSameFilterEitherWay(dialog);
        dialog->selectFile(photo);
        static_cast<QDialog*>(dialog)->accept(); // as its Open button does
        flushDeletes();
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_TRUE(c.handedOn());
    }
}
