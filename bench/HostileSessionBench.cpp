// tavelo-bench command that opens the editor window on a swollen session, as
// a start does, in a process of its own: the library's "session.json" holds a
// set of photos whose caption texts make it MB megabytes long. Reports the
// time until the window is drawn, the time from SIGTERM to the end of the
// process (the session is written on the way out, as on every quit), the
// peak memory of that process, and what became of the session.
//
//   hostile-session PHOTO [--mb 56] [--photos 50] [--one-text] [--styles N] [--runs 3]
//
// The texts are spread over every caption of every photo, or with
// --one-text all go into the first photo's title. --styles adds N saved
// styles (a session that stays under the size limit by count, not length).
#include "BenchArgs.h"
#include "BenchCommand.h"
#include "BenchSession.h"

#include "document/DocumentJson.h"
#include "document/EditorModel.h"
#include "document/Session.h"
#include "platform/TerminationSignals.h"
#include "workspace/app/TaveloApp.h"
#include "workspace/editor/EditorView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray placeholder = "@@swollen-text@@";

// Caption-like text of exactly `bytes` bytes (ASCII).
QByteArray filler(qint64 bytes)
{
    static const QByteArray words = "Golden hour on the quay, boats coming in, gulls over the harbour wall. ";
    QByteArray text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += words.left(bytes - text.size());
    return text;
}

// Writes the session: `photos` copies of `photo` whose caption texts (or,
// with `oneText`, the first title alone) hold `totalBytes` in all, and
// `styles` saved styles.
bool writeLibrary(const QString& library, const QString& photo, int photos, qint64 totalBytes, bool oneText,
                  int styles)
{
    Session session;
    for (int i = 0; i < photos; ++i) {
        std::optional<PhotoItem> item = copiedIntoLibrary(library, photo, i);
        if (!item)
            return false;
        for (TextLayer& layer : item->settings.layers) {
            if (!oneText || (i == 0 && layer.id == QLatin1String("title"))) {
                layer.text = QString::fromLatin1(placeholder);
                layer.visible = true;
            }
        }
        session.photos.append(*item);
    }
    session.selected = session.photos.value(0).id;
    for (int i = 0; i < styles; ++i)
        session.presets.append(SavedPreset{QUuid::createUuid(), QStringLiteral("style %1").arg(i + 1),
                                           FrameSettings{}, std::nullopt});
    const std::optional<QByteArray> form = DocumentJson::encodeSession(session);
    if (!form)
        return false;
    // The texts go where the placeholders are, written a piece at a time.
    QList<QByteArray> parts;
    for (qsizetype from = 0;;) {
        const qsizetype at = form->indexOf(placeholder, from);
        parts << form->mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            break;
        from = at + placeholder.size();
    }
    const qsizetype texts = parts.size() - 1;
    if (texts < 1)
        return false;
    const QByteArray text = filler(std::max<qint64>(1, totalBytes / texts));
    QFile file(QDir(library).filePath(QStringLiteral("session.json")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (file.write(parts[i]) != parts[i].size() || (i + 1 < parts.size() && file.write(text) != text.size()))
            return false;
    }
    return true;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The child: the window on the library of $XDG_DATA_HOME, as a start opens
// it; prints how long it took and the longest caption held, then runs until
// SIGTERM, writing the session on the way out.
int openSession(const QStringList&)
{
    QElapsedTimer clock;
    clock.start();
    TerminationSignals::install();
    TaveloApp::applyInterfaceStyle(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    EditorView window;
    window.resize(1440, 920);
    window.show();
    window.grab(); // drawn once, every panel laid out
    qsizetype longest = 0;
    for (const PhotoItem& photo : window.model().photos()) {
        for (const TextLayer& layer : photo.settings.layers)
            longest = std::max(longest, layer.text.size());
    }
    std::printf("shown %.3f %lld %lld\n", clock.nsecsElapsed() / 1e9, static_cast<long long>(window.model().photos().size()),
                static_cast<long long>(longest));
    std::fflush(stdout);
    return TaveloApp::afterEventLoop(QApplication::exec());
}

// Reads one line from `fd` within `timeoutSeconds`; empty when none came.
QByteArray readLine(int fd, int timeoutSeconds)
{
    QByteArray line;
    const auto start = std::chrono::steady_clock::now();
    while (!line.endsWith('\n') && seconds(start) < timeoutSeconds) {
        pollfd poller{fd, POLLIN, 0};
        if (::poll(&poller, 1, 100) <= 0)
            continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            break;
        line += c;
    }
    return line.trimmed();
}

struct Opening {
    bool shown = false;
    double untilShown = 0; // from the start of the process
    double inWindow = 0;   // building and drawing the window
    QByteArray photos;
    QByteArray longest;
    double untilEnd = 0; // from SIGTERM
    bool exited = false;
    double peakMB = 0;
};

// One start of the window on the library under `data`, ended by SIGTERM.
Opening openOnce(const QString& data, const QString& config)
{
    Opening opening;
    int out[2];
    if (::pipe(out) != 0)
        return opening;
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray dataHome = QFile::encodeName(data);
    const QByteArray configHome = QFile::encodeName(config);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("XDG_DATA_HOME", dataHome.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", configHome.constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(program.constData(), program.constData(), "hostile-session-open", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const QList<QByteArray> shown = readLine(out[0], 600).split(' ');
    opening.untilShown = seconds(started);
    const auto terminated = std::chrono::steady_clock::now();
    ::kill(child, SIGTERM);
    int status = 0;
    rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    opening.untilEnd = seconds(terminated);
    ::close(out[0]);
    opening.shown = shown.value(0) == "shown";
    opening.inWindow = shown.value(1).toDouble();
    opening.photos = shown.value(2);
    opening.longest = shown.value(3);
    opening.exited = WIFEXITED(status);
    opening.peakMB = usage.ru_maxrss / 1024.0;
    return opening;
}

int hostileSession(const QStringList& args)
{
    const QStringList photos = BenchArgs::positional(args, {QStringLiteral("--one-text")});
    const double mb = BenchArgs::option(args, QStringLiteral("--mb"), QStringLiteral("56")).toDouble();
    const int count = BenchArgs::option(args, QStringLiteral("--photos"), QStringLiteral("50")).toInt();
    const int runs = BenchArgs::option(args, QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    const bool oneText = args.contains(QStringLiteral("--one-text"));
    const int styles = BenchArgs::option(args, QStringLiteral("--styles"), QStringLiteral("0")).toInt();
    if (photos.size() != 1 || mb <= 0 || count < 1 || count > EditorModel::maxPhotos || runs < 1 || styles < 0) {
        std::fprintf(stderr,
                     "hostile-session: one PHOTO, --mb > 0, 1 <= --photos <= 50, --styles >= 0, --runs >= 1\n");
        return 2;
    }
    QList<double> untilShown, inWindow, untilEnd, peak;
    for (int run = 1; run <= runs; ++run) {
        // A fresh library each time: a start may set the session aside or rewrite it.
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("data"));
        const QString library = QDir(data).filePath(QStringLiteral("TaveloMac"));
        QDir().mkpath(library);
        if (!writeLibrary(library, photos.first(), count, qint64(mb * 1024 * 1024), oneText, styles)) {
            std::fprintf(stderr, "hostile-session: cannot write the library\n");
            return 1;
        }
        const QDir folder(library);
        const double sessionMB = QFileInfo(folder.filePath(QStringLiteral("session.json"))).size() / 1048576.0;
        const Opening o = openOnce(data, home.filePath(QStringLiteral("config")));
        if (!o.shown) {
            std::printf("run %d: session %.1f MB: the window never showed\n", run, sessionMB);
            return 1;
        }
        const bool setAside = !folder.entryList({QStringLiteral("session.broken-*.json")}, QDir::Files).isEmpty();
        const double writtenMB = QFileInfo(folder.filePath(QStringLiteral("session.json"))).size() / 1048576.0;
        std::printf("run %d: session %.1f MB (%d photos, %s): window drawn %.2f s after the start (%.2f s in the "
                    "window), %s photos, longest caption %s characters; SIGTERM to exit %.2f s (%s); peak memory "
                    "%.0f MB; session %s, %.2f MB on disk after\n",
                    run, sessionMB, count, oneText ? "one text" : "every caption", o.untilShown, o.inWindow,
                    o.photos.constData(), o.longest.constData(), o.untilEnd, o.exited ? "exited" : "killed", o.peakMB,
                    setAside ? "set aside as unreadable" : "opened", writtenMB);
        std::fflush(stdout);
        untilShown << o.untilShown;
        inWindow << o.inWindow;
        untilEnd << o.untilEnd;
        peak << o.peakMB;
    }
    std::printf("median of %d: window drawn %.2f s after the start (%.2f s in the window); SIGTERM to exit %.2f s; "
                "peak memory %.0f MB (highest %.0f MB)\n",
                runs, BenchArgs::median(untilShown), BenchArgs::median(inWindow), BenchArgs::median(untilEnd),
                BenchArgs::median(peak), *std::max_element(peak.cbegin(), peak.cend()));
    return 0;
}

BenchCommandRegistration hostileSessionCommand(
    {"hostile-session", "hostile-session PHOTO [--mb 56] [--photos 50] [--one-text] [--styles N] [--runs 3]",
     hostileSession});
BenchCommandRegistration openSessionCommand(
    {"hostile-session-open", "hostile-session-open (the window hostile-session measures; XDG_DATA_HOME set)",
     openSession});

} // namespace
