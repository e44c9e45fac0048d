#include "export/FolderPicker.h"
#include "platform/DialogFolders.h"
#include "platform/Preferences.h"
#include "support/ChildProcess.h"
#include "ui/dialogs/PhotoChooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// The import, image and export dialogs each start in the folder last chosen
// for their own purpose, kept in the preferences across launches, and in the
// Pictures folder the first time. They all opened on Pictures every time.

namespace {

using Purpose = DialogFolders::Purpose;

const char* const childConfigVariable = "TAVELO_TEST_DIALOG_CONFIG";

// A new launch: reads the preferences file the test left and prints where
// each dialog would start, one line per purpose.
int printStartFolders()
{
    qputenv("XDG_CONFIG_HOME", qgetenv(childConfigVariable));
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    for (const Purpose purpose : {Purpose::import, Purpose::image, Purpose::exporting})
        out.write(DialogFolders::start(purpose).toUtf8() + '\n');
    return 0;
}
const ChildModeRegistration startFolders("dialog-start-folders", printStartFolders);

// The three dialogs, driven as a person would: opened, pointed at a folder
// and accepted.
struct Dialog {
    const char* name;
    Purpose purpose;
    std::function<QFileDialog*(QWidget* parent)> open;
};

QFileDialog* openedChild(QWidget* parent)
{
    const auto dialogs = parent->findChildren<QFileDialog*>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

const Dialog dialogs[] = {
    {"import", Purpose::import, [](QWidget* parent) { return PhotoChooser::create(parent, true); }},
    {"image", Purpose::image, [](QWidget* parent) { return PhotoChooser::create(parent, false); }},
    {"export", Purpose::exporting,
     [](QWidget* parent) {
         FolderPicker::shared().pick(parent, [](const QString&) {});
         return openedChild(parent);
     }},
};

class DialogFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(pictures()));
        // Where the desktop says Pictures is, in this test's own folder.
        ASSERT_TRUE(QDir().mkpath(configHome()));
        userDirs_.setFileName(QDir(configHome()).filePath(QStringLiteral("user-dirs.dirs")));
        ASSERT_TRUE(userDirs_.open(QIODevice::WriteOnly));
        userDirs_.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(pictures()) + "\"\n");
        userDirs_.close();
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), pictures());
        for (const Dialog& d : dialogs)
            Preferences::shared().remove(DialogFolders::preferenceKey(d.purpose));
    }
    void TearDown() override
    {
        userDirs_.remove();
        for (const Dialog& d : dialogs)
            Preferences::shared().remove(DialogFolders::preferenceKey(d.purpose));
    }

    static QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
    QString pictures() const { return root_.filePath(QStringLiteral("Pictures")); }
    QString folder(const QString& name) const
    {
        const QString path = root_.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Opens `d`, chooses in `where` (a photo there, or the folder itself) and accepts.
    void chooseIn(const Dialog& d, const QString& where)
    {
        QFileDialog* dialog = d.open(&parent_);
        ASSERT_NE(dialog, nullptr) << d.name;
        dialog->setDirectory(where);
        if (d.purpose != Purpose::exporting) {
            QFile photo(QDir(where).filePath(QStringLiteral("Harbour.jpg")));
            ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
            photo.close();
            dialog->selectFile(QStringLiteral("Harbour.jpg"));
        }
        QMetaObject::invokeMethod(dialog, "accept"); // its Open or Choose button
        delete dialog;
    }

    QString startOf(const Dialog& d)
    {
        QFileDialog* dialog = d.open(&parent_);
        EXPECT_NE(dialog, nullptr) << d.name;
        const QString start = dialog ? QDir::cleanPath(dialog->directory().absolutePath()) : QString();
        if (dialog)
            dialog->reject();
        delete dialog;
        return start;
    }

    QTemporaryDir root_;
    QFile userDirs_;
    QWidget parent_;
};

} // namespace

TEST_F(DialogFoldersTest, EachDialogStartsInPicturesTheFirstTime)
{
    for (const Dialog& d : dialogs)
        EXPECT_EQ(startOf(d), pictures()) << d.name;
}

TEST_F(DialogFoldersTest, EachDialogStartsWhereTheLastOneOfItsPurposeChose)
{
    const QString trip = folder(QStringLiteral("Trips/Île de Ré"));
    const QString logos = folder(QStringLiteral("Logos"));
    const QString out = folder(QStringLiteral("Framed for print"));
    const QString chosen[] = {trip, logos, out};
    for (int i = 0; i < 3; ++i) {
        chooseIn(dialogs[i], chosen[i]);
        EXPECT_EQ(Preferences::shared().string(DialogFolders::preferenceKey(dialogs[i].purpose)), chosen[i])
            << dialogs[i].name;
    }
    // Each purpose keeps its own folder.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(startOf(dialogs[i]), chosen[i]) << dialogs[i].name;

    // A later choice replaces the earlier one; a cancelled dialog changes nothing.
    const QString later = folder(QStringLiteral("Trips/Lisbon"));
    chooseIn(dialogs[0], later);
    QFileDialog* cancelled = dialogs[1].open(&parent_);
    cancelled->setDirectory(later);
    cancelled->reject();
    delete cancelled;
    EXPECT_EQ(startOf(dialogs[0]), later);
    EXPECT_EQ(startOf(dialogs[1]), logos);
}

TEST_F(DialogFoldersTest, TheFoldersAreKeptForTheNextLaunch)
{
    const QString chosen[] = {folder(QStringLiteral("Imports")), folder(QStringLiteral("Images")),
                              folder(QStringLiteral("Exports"))};
    for (int i = 0; i < 3; ++i)
        chooseIn(dialogs[i], chosen[i]);
    Preferences::shared().sync();

    QProcess child;
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(childConfigVariable), configHome());
    startChild(child, QStringLiteral("dialog-start-folders"), environment);
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList(std::begin(chosen), std::end(chosen)));
}

TEST_F(DialogFoldersTest, AFolderThatIsGoneStartsInPicturesAgain)
{
    const QString card = folder(QStringLiteral("Card"));
    chooseIn(dialogs[0], card);
    ASSERT_EQ(startOf(dialogs[0]), card);
    ASSERT_TRUE(QDir(card).removeRecursively());
    EXPECT_EQ(startOf(dialogs[0]), pictures());
}
