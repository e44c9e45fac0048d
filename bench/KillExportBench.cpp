// tavelo-bench command that kills real exports at the worst moment: a child
// tavelo-bench runs a folder export (or a save to Pictures) and is killed
// with SIGKILL the instant its first visible file appears in the folder.
// Afterwards every visible file must be a whole image; then the clean-up a
// next start runs (ExportFolder::cleanUp, TemporaryRenders::cleanUp) must
// leave a Pictures batch there whole or not at all, none of our hidden
// staged files, and no render in the child's temporary folder.
#include "BenchArgs.h"
#include "BenchCommand.h"

#include "platform/ExportFolder.h"
#include "platform/TemporaryRenders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Whether `path` holds a whole JPEG or PNG: its end marker is there.
bool isWholeImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    const QByteArray head = file.read(8);
    file.seek(file.size() - 12);
    const QByteArray tail = file.read(12);
    if (head.startsWith("\xFF\xD8\xFF"))
        return tail.endsWith("\xFF\xD9");
    if (head == QByteArray("\x89PNG\r\n\x1a\n", 8))
        return tail.mid(4) == QByteArray("IEND\xAE\x42\x60\x82", 8);
    return false;
}

// Waits until a file whose name does not start with "." is created or
// moved into the folder; false after `seconds` or when the child ended.
bool waitForFirstVisibleFile(int watch, QProcess& child, int seconds)
{
    alignas(inotify_event) char buffer[4096];
    for (int waited = 0; waited < seconds * 10;) {
        pollfd poller{watch, POLLIN, 0};
        const int ready = ::poll(&poller, 1, 100);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0) {
            ++waited;
            if (child.state() == QProcess::NotRunning || child.waitForFinished(0))
                return false;
            continue;
        }
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && event->name[0] != '.')
                return true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

struct Outcome {
    bool killed = false;
    int visible = 0;
    int partial = 0; // visible files that are not whole images
    int hidden = 0;  // names starting with "." (staged files of a run)
    int renders = 0; // left in the child's temporary folder
};

// The child's temporary "Exports" folder when its TMPDIR is `temporary`.
QString exportsUnder(const QString& temporary)
{
    return QDir(temporary).filePath(QStringLiteral("tavelo-%1/Exports").arg(::getuid()));
}

int rendersIn(const QString& folder)
{
    int n = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        n += TemporaryRenders::isRenderName(name);
    return n;
}

struct Run {
    Outcome killed;       // right after the kill
    Outcome afterCleanUp; // after the clean-up of the next start
};

Outcome inspect(const QString& folder)
{
    Outcome outcome;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(u'.')) {
            ++outcome.hidden;
            continue;
        }
        ++outcome.visible;
        if (!isWholeImage(dir.filePath(name)))
            ++outcome.partial;
    }
    return outcome;
}

Run killOnce(const QString& folder, const QString& temporary, const QStringList& exportArgs)
{
    QDir().mkpath(folder);
    QDir().mkpath(temporary);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    Outcome outcome;
    if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO) < 0) {
        std::fprintf(stderr, "kill-export: cannot watch %s\n", qPrintable(folder));
        return {};
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), exportArgs);
    if (child.waitForStarted(10000) && waitForFirstVisibleFile(watch, child, 300)) {
        outcome.killed = ::kill(pid_t(child.processId()), SIGKILL) == 0;
    }
    child.waitForFinished(60000);
    ::close(watch);
    const Outcome seen = inspect(folder);
    outcome.visible = seen.visible;
    outcome.partial = seen.partial;
    outcome.hidden = seen.hidden;
    outcome.renders = rendersIn(exportsUnder(temporary));
    // The killed process is gone: nothing of ours there is anyone's any more.
    ExportFolder::cleanUp(folder, std::chrono::seconds(0));
    TemporaryRenders::cleanUp(exportsUnder(temporary), std::chrono::seconds(0));
    Outcome after = inspect(folder);
    after.renders = rendersIn(exportsUnder(temporary));
    return {outcome, after};
}

int killExport(const QStringList& args)
{
    const QStringList photos = BenchArgs::positional(args, {QStringLiteral("--png"), QStringLiteral("--pictures")});
    const QString out = BenchArgs::option(args, QStringLiteral("--out"));
    const int runs = BenchArgs::option(args, QStringLiteral("--runs"), QStringLiteral("20")).toInt();
    const int copies = BenchArgs::option(args, QStringLiteral("--copies"), QStringLiteral("4")).toInt();
    const QString longEdge = BenchArgs::option(args, QStringLiteral("--long-edge"), QStringLiteral("4096"));
    const bool pictures = args.contains(QStringLiteral("--pictures"));
    if (photos.isEmpty() || out.isEmpty() || runs < 1 || copies < 1) {
        std::fprintf(stderr, "kill-export: --out DIR and at least one PHOTO required\n");
        return 2;
    }
    int killed = 0;
    int partialFiles = 0;
    int runsWithPartialFiles = 0;
    int splitBatches = 0;
    int splitAfterCleanUp = 0;
    int partialAfterCleanUp = 0;
    int hiddenAfterCleanUp = 0;
    int renders = 0;
    int rendersAfterCleanUp = 0;
    for (int run = 1; run <= runs; ++run) {
        const QString folder = QDir(out).filePath(QStringLiteral("run-%1").arg(run));
        const QString temporary = QDir(out).filePath(QStringLiteral("tmp-%1").arg(run));
        QDir(folder).removeRecursively();
        QDir(temporary).removeRecursively();
        QStringList exportArgs{pictures ? QStringLiteral("pictures-export") : QStringLiteral("folder-export"),
                               QStringLiteral("--out"), folder, QStringLiteral("--copies"), QString::number(copies),
                               QStringLiteral("--long-edge"), longEdge};
        if (args.contains(QStringLiteral("--png")))
            exportArgs << QStringLiteral("--png");
        const Run result = killOnce(folder, temporary, exportArgs + photos);
        const Outcome& atKill = result.killed;
        const Outcome& after = result.afterCleanUp;
        // A Pictures batch is whole or absent; a folder export keeps what it finished.
        const auto split = [&](const Outcome& o) { return pictures && o.visible != 0 && o.visible != copies; };
        killed += atKill.killed;
        partialFiles += atKill.partial;
        runsWithPartialFiles += atKill.partial > 0;
        splitBatches += split(atKill);
        splitAfterCleanUp += split(after);
        partialAfterCleanUp += after.partial;
        hiddenAfterCleanUp += after.hidden;
        renders += atKill.renders;
        rendersAfterCleanUp += after.renders;
        std::printf("run %2d: %s, %d visible, %d partial, %d hidden, %d temporary renders%s; after clean-up %d "
                    "visible, %d partial, %d hidden, %d temporary renders%s\n",
                    run, atKill.killed ? "killed at the first file" : "NOT killed (export ended first)",
                    atKill.visible, atKill.partial, atKill.hidden, atKill.renders, split(atKill) ? ", batch split" : "",
                    after.visible, after.partial, after.hidden, after.renders, split(after) ? ", batch split" : "");
        std::fflush(stdout);
    }
    std::printf("%s: %d runs, %d killed; at the kill: partial files %d (in %d runs)", pictures ? "pictures" : "folder",
                runs, killed, partialFiles, runsWithPartialFiles);
    if (pictures)
        std::printf(", split batches %d", splitBatches);
    std::printf(", temporary renders %d", renders);
    std::printf("; after the clean-up: partial files %d, hidden files %d, temporary renders %d", partialAfterCleanUp,
                hiddenAfterCleanUp, rendersAfterCleanUp);
    if (pictures)
        std::printf(", split batches %d", splitAfterCleanUp);
    std::printf("\n");
    const bool sound = killed == runs && partialFiles == 0 && partialAfterCleanUp == 0 && hiddenAfterCleanUp == 0
                       && splitAfterCleanUp == 0 && rendersAfterCleanUp == 0;
    return sound ? 0 : 1;
}

BenchCommandRegistration killExportCommand(
    {"kill-export",
     "kill-export --out DIR [--runs 20] [--copies 4] [--long-edge N] [--png] [--pictures] PHOTO...",
     killExport, true});

} // namespace
