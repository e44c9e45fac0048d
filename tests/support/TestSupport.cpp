#include "support/TestSupport.h"

#include "document/LibraryPaths.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

ScopedLanguage::ScopedLanguage(const QString& code)
{
    if (Preferences::shared().contains(PreferenceKey::language))
        previous_ = Preferences::shared().string(PreferenceKey::language);
    Preferences::shared().setValue(PreferenceKey::language, code);
}

ScopedLanguage::~ScopedLanguage()
{
    if (previous_)
        Preferences::shared().setValue(PreferenceKey::language, *previous_);
    else
        Preferences::shared().remove(PreferenceKey::language);
}

ScopedLibrary::ScopedLibrary()
{
    LibraryPaths::setRootForTesting(dir_.path());
}

ScopedLibrary::~ScopedLibrary()
{
    LibraryPaths::setRootForTesting(QString());
}

QString ScopedLibrary::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

void expectSameSession(const Session& expected, const Session& actual)
{
    ASSERT_EQ(expected.photos.size(), actual.photos.size());
    for (int i = 0; i < expected.photos.size(); ++i) {
        const PhotoItem& e = expected.photos[i];
        const PhotoItem& a = actual.photos[i];
        EXPECT_EQ(e.id, a.id);
        EXPECT_EQ(e.file, a.file);
        EXPECT_EQ(e.name, a.name);
        EXPECT_EQ(e.width, a.width);
        EXPECT_EQ(e.height, a.height);
        EXPECT_TRUE(e.settings == a.settings) << "photo " << i;
    }
    EXPECT_EQ(expected.selected, actual.selected);
    ASSERT_EQ(expected.presets.size(), actual.presets.size());
    for (int i = 0; i < expected.presets.size(); ++i) {
        EXPECT_EQ(expected.presets[i].id, actual.presets[i].id);
        EXPECT_EQ(expected.presets[i].name, actual.presets[i].name);
        EXPECT_TRUE(expected.presets[i].settings == actual.presets[i].settings);
        EXPECT_EQ(expected.presets[i].lastUsed, actual.presets[i].lastUsed);
    }
    EXPECT_EQ(expected.lastStyle.has_value(), actual.lastStyle.has_value());
    if (expected.lastStyle && actual.lastStyle) {
        EXPECT_TRUE(*expected.lastStyle == *actual.lastStyle);
    }
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList brokenSessionCopies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("session.broken-*.json")}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

void backdate(const QString& path, int seconds)
{
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    const timespec times[2] = {{info.st_mtim.tv_sec - seconds, 0}, {info.st_mtim.tv_sec - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}
