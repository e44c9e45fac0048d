// A stand-in for the XDG desktop portal on a private session bus: its
// settings (the desktop's colour scheme) and, when asked for, its file
// chooser. The chooser opens nothing: it notes each request in a log and
// answers it when the driver inside the program says so (org.tavelo.FakePortal
// Answer), with the file to pick, or the folder when a folder was asked for.
//
// Usage: tavelo-fake-portal --log FILE [--dark] [--file-chooser --pick FILE --folder DIR]
// It prints "ready" once it owns the portal's name, and runs until killed.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QUrl>

#include <cstdio>

namespace {

// main turns the command line into Options, builds one Portal and registers it at two object
// paths: the portal path and the driver's control path. It then claims the portal's service name.
// Every call to either path goes through handleMessage, which picks a handler by object path and
// by the joined interface.member name, and sends exactly one reply. OpenFile queues a Request with
// a fresh request path and replies with that path. Pending shows the path at the head of the
// queue, and Answer, given that same path, removes it and signals the caller that opened it, so
// requests are answered first in, first out.
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");

struct Options {
    bool dark = false;
    bool chooser = false;
    QString pick;
    QString folder;
};

struct Request {
    QString sender;
    QString path;
    bool directory = false;
};

// "label: pattern pattern; label: ..." from the a(sa(us)) filter list.
QString describeFilters(const QDBusArgument& argument)
{
    // The a(sa(us)) value is read in signature order, so each begin call is matched by its end
    // call at the same nesting level.
    QStringList filters;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString label;
        QStringList patterns;
        argument.beginStructure();
        argument >> label;
        argument.beginArray();
        while (!argument.atEnd()) {
            uint kind = 0;
            QString pattern;
            argument.beginStructure();
            argument >> kind >> pattern;
            argument.endStructure();
            // Kind 0 is a glob and any other kind is written with a mime: prefix, so [("Images",
            // [(0, "*.jpg"), (1, "image/png")])] gives "Images: *.jpg mime:image/png".
            patterns << (kind == 0 ? pattern : QStringLiteral("mime:") + pattern);
        }
        argument.endArray();
        argument.endStructure();
        filters << label + QStringLiteral(": ") + patterns.join(QLatin1Char(' '));
    }
    argument.endArray();
    return filters.join(QStringLiteral("; "));
}

// A single object serves both registered paths, so the queue of open requests and the request
// counter are shared by the portal and control calls.
class Portal : public QDBusVirtualObject {
public:
    Portal(Options options, const QString& logPath)
        : options_(std::move(options))
        , log_(logPath)
    {
        // Append mode keeps the lines of earlier runs that write to the same log file, and the
        // file stays open for the object's lifetime.
        log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }

    // No introspection data is offered, so callers must already know the methods that
    // handleMessage matches by name.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Joining interface and member lets one comparison check both, e.g.
        // "org.freedesktop.portal.Settings.Read".
        const QString member = message.interface() + QLatin1Char('.') + message.member();
        const QVariantList in = message.arguments();
        QDBusMessage reply;
        // The control path is tried first, whatever the interface. The version property (3) and
        // OpenFile answer only with --file-chooser; without it they fall through to UnknownMethod,
        // so the program finds no file chooser. The colour scheme is 1 (prefer dark) with --dark
        // and 2 (prefer light) without it.
        if (message.path() == QStringLiteral("/org/tavelo/FakePortal"))
            reply = control(message, member, in);
        else if (member == QStringLiteral("org.freedesktop.DBus.Properties.Get") && in.size() == 2
                 && in[0].toString() == fileChooser && in[1].toString() == QStringLiteral("version") && options_.chooser)
            reply = message.createReply(QVariant::fromValue(QDBusVariant(uint(3))));
        else if (member == QStringLiteral("org.freedesktop.portal.Settings.Read") && in.size() == 2
                 && in[0].toString() == QStringLiteral("org.freedesktop.appearance")
                 && in[1].toString() == QStringLiteral("color-scheme"))
            // The portal wraps the value in a second variant.
            reply = message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(options_.dark ? 1 : 2))))));
        else if (member == fileChooser + QStringLiteral(".OpenFile") && options_.chooser && in.size() == 3)
            reply = openFile(message, in);
        else
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             QStringLiteral("not offered by this portal: ") + member);
        // Every branch ends here, errors included, and returning true marks the message as
        // handled.
        connection.send(reply);
        return true;
    }

private:
    void note(const QString& line)
    {
        // Flushing after each line lets a reader follow the log while the process is still
        // running, since it only stops when killed.
        log_.write((line + QLatin1Char('\n')).toUtf8());
        log_.flush();
    }

    QDBusMessage openFile(const QDBusMessage& message, const QVariantList& in)
    {
        // OpenFile takes a parent window, a title and an a{sv} of options, so in[1] is the title
        // and in[2] the options; handleMessage has already checked that there are three arguments.
        const QVariantMap options = qdbus_cast<QVariantMap>(in[2]);
        const bool directory = options.value(QStringLiteral("directory")).toBool();
        const QVariant filters = options.value(QStringLiteral("filters"));
        // When the options have no filters key, the filters field of the log line is left empty.
        note(QStringLiteral("open title=%1|multiple=%2|directory=%3|modal=%4|filters=%5")
                 .arg(in[1].toString())
                 .arg(options.value(QStringLiteral("multiple")).toBool())
                 .arg(directory)
                 .arg(options.value(QStringLiteral("modal")).toBool())
                 .arg(filters.isValid() ? describeFilters(filters.value<QDBusArgument>()) : QString()));
        // Request paths count up from 1 under the portal path, so the first is
        // /org/freedesktop/portal/desktop/request/1. The caller's bus name is kept so that the
        // answer reaches that caller alone.
        Request request{message.service(),
                        portalPath + QStringLiteral("/request/%1").arg(++requests_), directory};
        pending_ << request;
        // The reply carries only the request handle; the chosen file arrives later in the Response
        // signal.
        return message.createReply(QVariant::fromValue(QDBusObjectPath(request.path)));
    }

    QDBusMessage control(const QDBusMessage& message, const QString& member, const QVariantList& in)
    {
        // An empty string means nothing is waiting, so a driver can poll this until a path
        // appears.
        if (member == QStringLiteral("org.tavelo.FakePortal.Pending"))
            return message.createReply(pending_.isEmpty() ? QString() : pending_.constFirst().path);
        // Only the request at the head of the queue can be answered, and only by naming its path.
        // An empty queue or any other path gets InvalidArgs.
        if (member == QStringLiteral("org.tavelo.FakePortal.Answer") && !pending_.isEmpty() && in.size() == 1
            && in[0].toString() == pending_.constFirst().path) {
            const Request request = pending_.takeFirst();
            const QString chosen = QUrl::fromLocalFile(request.directory ? options_.folder : options_.pick).toString();
            QDBusMessage response = QDBusMessage::createTargetedSignal(
                request.sender, request.path, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            // Response code 0 means success in the portal's Request interface; the results map
            // holds the single URI under uris.
            response << uint(0) << QVariantMap{{QStringLiteral("uris"), QStringList{chosen}}};
            // The signal goes out on the session bus, the same connection main registered the
            // object on.
            QDBusConnection::sessionBus().send(response);
            note(QStringLiteral("answer ") + chosen);
            return message.createReply(true);
        }
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                        QStringLiteral("no such open request"));
    }

    Options options_;
    QFile log_;
    // Holds the open requests in arrival order. requests_ only grows, so no two requests share a
    // path.
    QList<Request> pending_;
    int requests_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Request log."), QStringLiteral("file"));
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("The desktop prefers dark."));
    const QCommandLineOption chooser(QStringLiteral("file-chooser"), QStringLiteral("Offer a file chooser."));
    const QCommandLineOption pick(QStringLiteral("pick"), QStringLiteral("File to pick."), QStringLiteral("file"));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Folder to pick."), QStringLiteral("dir"));
    parser.addOptions({log, dark, chooser, pick, folder});
    parser.process(app);

    // The braces follow the order of Options' members: dark, chooser, pick, folder.
    Portal portal({parser.isSet(dark), parser.isSet(chooser), parser.value(pick), parser.value(folder)},
                  parser.value(log));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Both paths are registered before the name is claimed, so a client that sees the name finds
    // them answering. If any step fails, the process exits with status 1 and never prints ready.
    if (!bus.registerVirtualObject(portalPath, &portal)
        || !bus.registerVirtualObject(QStringLiteral("/org/tavelo/FakePortal"), &portal)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "tavelo-fake-portal: cannot serve on the session bus\n");
        return 1;
    }
    // Flushed at once because a harness waits for this line, possibly through a pipe.
    std::printf("ready\n");
    std::fflush(stdout);
    // Runs the event loop; nothing here ever stops it.
    return app.exec();
}
