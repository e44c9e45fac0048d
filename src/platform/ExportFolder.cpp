#include "platform/ExportFolder.h"

#include "platform/ExportTarget.h"
#include "platform/FileSystemError.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// More numbered names than any folder holds; past it something is wrong.
constexpr int lastNumber = 100000;

// Every name of ours starts so: hidden, and never a name ExportTarget makes.
const QByteArray ourPrefix = ".tavelo-export-";
const QByteArray stagedSuffix = ".part";
const QByteArray recordSuffix = ".batch";
constexpr qint64 maxRecordBytes = 1 << 20;
// A batch record's format field (ExportFormats::storedPngFlag).
const QString recordFormatKey = QStringLiteral("png");

QByteArray newName(const QByteArray& suffix)
{
    QRandomGenerator* random = QRandomGenerator::system();
    return ourPrefix + QByteArray::number(random->generate64(), 36) + QByteArray::number(random->generate(), 36)
           + suffix;
}

bool isOurs(const QByteArray& name)
{
    return name.startsWith(ourPrefix) && !name.contains('/');
}

// Copies all of `from` into `to` and syncs it; 0 or the errno of the failure.
int copyAll(const RegularFile& from, int to)
{
    char buffer[1 << 16];
    for (qint64 offset = 0;;) {
        const qint64 n = from.read(offset, buffer, sizeof buffer);
        if (n == 0)
            return offset == from.size() ? (::fsync(to) == 0 ? 0 : errno) : EIO;
        if (!writeAll(to, QByteArrayView(buffer, n)))
            return errno;
        offset += n;
    }
}

// Renames within `folder` without ever replacing an entry: renameat2 where
// the file system has it, else a hard link and an unlink, else (file
// systems with neither, such as FAT) a look first. 0 or -1 with errno,
// EEXIST when the name is taken.
int moveWithoutReplacing(int folder, const char* from, const char* to)
{
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    if (::linkat(folder, from, folder, to, 0) == 0) {
        ::unlinkat(folder, from, 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
        return -1;
    struct stat info {};
    if (::fstatat(folder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return errno == ENOENT ? ::renameat(folder, from, folder, to) : -1;
}

QList<QByteArray> entries(int folder)
{
    QList<QByteArray> names;
    const int listing = ::dup(folder);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir))
        names << QByteArray(entry->d_name);
    ::closedir(dir);
    return names;
}

// One of our files, old enough for a clean-up to take it. A file just
// written can be stamped a second ahead of time() (the kernel may stamp files
// from a finer clock than the one time() reads), so a clean-up that need not
// wait takes it whatever its time says.
bool isTakeable(int folder, const QByteArray& name, std::chrono::seconds settled)
{
    struct stat info {};
    if (!isOurs(name) || ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return settled.count() <= 0 || std::time(nullptr) - info.st_mtim.tv_sec >= settled.count();
}

} // namespace

ExportFolder::ExportFolder(const QString& path)
    : folder_(openFolder(path))
    , openedPath_(path)
{
    if (!folder_.valid())
        throw FileSystemError::fromErrno(path, errno);
    FolderLock::holdShared(folder_.get());
}

QString ExportFolder::path() const
{
    // The descriptor follows the folder wherever it was moved; a folder
    // that was removed is named where it was opened.
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder_.get());
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n <= 0 || target[0] != '/' || isGone())
        return openedPath_;
    return QFile::decodeName(QByteArray(target, n));
}

bool ExportFolder::isGone() const
{
    struct stat info {};
    return ::fstat(folder_.get(), &info) == 0 && info.st_nlink == 0;
}

bool ExportFolder::holds(const QString& name) const
{
    struct stat info {};
    return ::fstatat(folder_.get(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
           && S_ISREG(info.st_mode);
}

QString ExportFolder::pathOf(const QByteArray& name) const
{
    return QDir(path()).filePath(QFile::decodeName(name));
}

void ExportFolder::remove(const QByteArray& name) const
{
    ::unlinkat(folder_.get(), name.constData(), 0);
}

// A new hidden file of ours holding all of `source`, on disk; its name.
QByteArray ExportFolder::stage(const QString& source) const
{
    int openError = 0;
    const std::optional<RegularFile> input = RegularFile::open(source, &openError);
    if (!input)
        throw FileSystemError::fromErrno(source, openError != 0 ? openError : EINVAL);
    QByteArray name;
    FileDescriptor output;
    for (int attempt = 0; attempt < 16 && !output.valid(); ++attempt) {
        name = newName(stagedSuffix);
        output = FileDescriptor(
            ::openat(folder_.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!output.valid() && errno != EEXIST)
            break;
    }
    if (!output.valid()) {
        const int error = errno;
        throw FileSystemError::fromErrno(path(), error);
    }
    int error = copyAll(*input, output.get());
    if (!output.close() && error == 0)
        error = errno;
    if (error != 0) {
        remove(name);
        throw FileSystemError::fromErrno(pathOf(name), error);
    }
    return name;
}

// Gives the staged file the first free name for the photo; that name.
QByteArray ExportFolder::publish(const QByteArray& staged, const QString& photoName, ExportFormat format) const
{
    for (int n = 1; n <= lastNumber; ++n) {
        const QByteArray name = QFile::encodeName(ExportTarget::candidate(photoName, format, n));
        if (moveWithoutReplacing(folder_.get(), staged.constData(), name.constData()) == 0)
            return name;
        if (errno != EEXIST) {
            const int error = errno;
            throw FileSystemError::fromErrno(pathOf(name), error);
        }
    }
    throw FileSystemError::fromErrno(pathOf(QFile::encodeName(ExportTarget::candidate(photoName, format, lastNumber))), EEXIST);
}

QString ExportFolder::write(const QString& source, const QString& photoName, ExportFormat format) const
{
    const QByteArray staged = stage(source);
    if (stagedHook_)
        stagedHook_();
    QByteArray name;
    try {
        name = publish(staged, photoName, format);
    } catch (...) {
        remove(staged);
        throw;
    }
    // The new name reaches the disk with its folder.
    ::fsync(folder_.get());
    return pathOf(name);
}

// The batch's record: which staged file becomes which photo's file. It
// appears whole (written aside, then renamed), and once it is there the
// batch goes in even if this process dies. Its name.
QByteArray ExportFolder::writeRecord(const QList<QByteArray>& staged, const QStringList& photoNames,
                                     ExportFormat format) const
{
    QJsonArray files;
    for (qsizetype i = 0; i < staged.size(); ++i)
        files.append(QJsonObject{{"staged", QString::fromLatin1(staged[i])}, {"name", photoNames.value(i)}});
    const QByteArray bytes = QJsonDocument(QJsonObject{{recordFormatKey, ExportFormats::storedPngFlag(format)}, {"files", files}}).toJson();
    const QByteArray name = newName(recordSuffix);
    const QByteArray aside = name + stagedSuffix;
    FileDescriptor output(
        ::openat(folder_.get(), aside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    const bool written = output.valid() && writeAll(output.get(), bytes) && ::fsync(output.get()) == 0 && output.close()
                         && ::renameat(folder_.get(), aside.constData(), folder_.get(), name.constData()) == 0;
    if (!written) {
        const int error = errno;
        remove(aside);
        throw FileSystemError::fromErrno(pathOf(name), error);
    }
    ::fsync(folder_.get());
    return name;
}

QStringList ExportFolder::writeBatch(const QStringList& sources, const QStringList& photoNames,
                                     ExportFormat format) const
{
    QList<QByteArray> staged;
    QStringList written;
    QByteArray record;
    qsizetype inHand = 0;
    // Nothing of the batch stays: what went in goes, then the record.
    const auto takeBack = [&] {
        for (const QString& name : written)
            remove(QFile::encodeName(name));
        for (const QByteArray& name : staged)
            remove(name);
        if (!record.isEmpty())
            remove(record);
    };
    try {
        for (; inHand < sources.size(); ++inHand)
            staged << stage(sources[inHand]);
        // The record is written once the last file is in: a record that no
        // longer fits is that file's to blame.
        inHand = sources.size() - 1;
        record = writeRecord(staged, photoNames, format);
        if (stagedHook_)
            stagedHook_();
        for (inHand = 0; inHand < staged.size(); ++inHand)
            written << QFile::decodeName(publish(staged[inHand], photoNames.value(inHand), format));
    } catch (const FileSystemError& error) {
        takeBack();
        throw BatchError(error, inHand);
    } catch (...) {
        takeBack();
        throw;
    }
    ::fsync(folder_.get());
    remove(record);
    ::fsync(folder_.get());
    QStringList paths;
    for (const QString& name : written)
        paths << QDir(path()).filePath(name);
    return paths;
}

bool ExportFolder::cleanUp(const QString& path, std::chrono::seconds settled)
{
    FileDescriptor folder = openFolder(path);
    if (!folder.valid())
        return errno == ENOENT; // a folder that is gone holds nothing of ours
    // A batch whose record is there was staged whole by a run that is gone
    // (it would hold the lock): it goes in at once, as the person asked.
    std::chrono::seconds recordAge{0};
    switch (FolderLock::tryExclusive(folder.get())) {
    case FolderLock::Exclusive::taken:
        break;
    case FolderLock::Exclusive::busy:
        return false; // an export is writing there now
    case FolderLock::Exclusive::unsupported:
        settled = std::max<std::chrono::seconds>(settled, FolderLock::unlockedAge);
        recordAge = settled;
        break;
    }
    ExportFolder tidy(std::move(folder), path);
    const int fd = tidy.folder_.get();

    for (const QByteArray& name : entries(fd)) {
        if (!name.endsWith(recordSuffix) || !isTakeable(fd, name, recordAge))
            continue;
        const std::optional<RegularFile> file = RegularFile::openAt(fd, name);
        const QJsonObject record = file && file->size() <= maxRecordBytes
                                       ? QJsonDocument::fromJson(file->readAll()).object()
                                       : QJsonObject();
        const ExportFormat format = ExportFormats::fromStoredPngFlag(record.value(recordFormatKey).toBool());
        for (const QJsonValue& entry : record.value(QStringLiteral("files")).toArray()) {
            const QByteArray staged = entry.toObject().value(QStringLiteral("staged")).toString().toLatin1();
            if (!isOurs(staged) || !staged.endsWith(stagedSuffix) || !isTakeable(fd, staged, std::chrono::seconds(0)))
                continue;
            try {
                tidy.publish(staged, entry.toObject().value(QStringLiteral("name")).toString(), format);
            } catch (const FileSystemError&) {
                // Left staged: removed below with the rest.
            }
        }
        ::fsync(fd);
        tidy.remove(name);
    }
    bool clean = true;
    for (const QByteArray& name : entries(fd)) {
        if (!isOurs(name))
            continue;
        if (isTakeable(fd, name, settled))
            tidy.remove(name);
        else
            clean = false;
    }
    ::fsync(fd);
    return clean;
}
