/*
 * Tests that DurableFile::replace swaps a file's whole content for new bytes, leaving no extra
 * file beside it, and that on a disk filled by SmallDisk a replace fails with an error mentioning
 * space while the old content and the folder's listing stay as they were.
 */
#include "platform/DurableFile.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

TEST(DurableFile, ReplacesTheContentAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(DurableFile::replace(path, "first"));
    ASSERT_TRUE(DurableFile::replace(path, "second"));
    EXPECT_EQ(fileBytes(path), "second");
    // Hidden entries are listed too, so a leftover temporary file is caught even under a dot name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.json")});
}

TEST(DurableFile, OnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    SmallDisk disk;
    SKIP_UNLESS_MOUNTED(disk);
    const QString path = disk.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(DurableFile::replace(path, "old content"));
    disk.fill();

    // Larger than any space a full disk could still have, and a small one
    // that only fits a page that is no longer there.
    for (const QByteArray& bytes : {QByteArray(512 * 1024, 'n'), QByteArray(5000, 'n')}) {
        QString error;
        // The size goes into the failure message, so a failure shows which of the two payloads it
        // was.
        EXPECT_FALSE(DurableFile::replace(path, bytes, &error)) << bytes.size();
        EXPECT_TRUE(error.contains(QStringLiteral("space"))) << error.toStdString();
        EXPECT_EQ(fileBytes(path), "old content");
    }
    // Besides the data file, only the filler written by fill() may remain: a failed replace leaves
    // nothing of its own.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("data.json"), QStringLiteral("filler")}));
}

} // namespace
