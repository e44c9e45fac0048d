// A Qt generic plug-in that uses the real program the way a person would,
// inside its own process, on whatever window system it runs: it waits for
// the photo given on the command line, adds another through the "Add
// photos" dialog, exports the current photo through the folder dialog,
// grabs the window and closes it. It reaches the program only through
// Qt and the widgets' object names.
//
// Loaded with QT_QPA_GENERIC_PLUGINS=tavelodriver and QT_PLUGIN_PATH; told
// what to do by environment variables:
//   TAVELO_DRIVER_REPORT  file the driver writes its findings to, "key=value" lines
//   TAVELO_DRIVER_ADD     photo to add through the "Add photos" dialog
//   TAVELO_DRIVER_EXPORT  folder to export into
//   TAVELO_DRIVER_SHOT    PNG file for a grab of the window once the photos show
//   TAVELO_DRIVER_HOLD    when set, the driver waits with the export success
//                         shown until this file exists (for a screenshot)
// A dialog of Qt's own is answered in place; a native one is answered by
// the stand-in portal (FakePortal), which the driver asks over D-Bus.

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

QString setting(const char* name)
{
    return qEnvironmentVariable(name);
}

QWidget* named(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            return top;
        if (QWidget* found = top->findChild<QWidget*>(name))
            return found;
    }
    return nullptr;
}

QFileDialog* openFileDialog()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The number of photos in the set, as the toolbar reads it ("2 / 3").
int photoCount()
{
    QWidget* index = named(QStringLiteral("position-index"));
    if (!index || !index->isVisible())
        return 0;
    const QString text = index->accessibleName();
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    return slash < 0 ? 0 : text.mid(slash + 1).trimmed().toInt();
}

QDBusMessage askPortal(const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/tavelo/FakePortal"),
                                                       QStringLiteral("org.tavelo.FakePortal"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

class Driver : public QObject {
public:
    Driver()
        : report_(setting("TAVELO_DRIVER_REPORT"))
    {
        report_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        steps_ = {
            [this] { return waitForPhotos(1); },
            [this] { return setting("TAVELO_DRIVER_ADD").isEmpty() || click(QStringLiteral("add-photos")); },
            [this] { return answerDialog(QStringLiteral("photo-dialog"), setting("TAVELO_DRIVER_ADD")); },
            [this] { return waitForPhotos(setting("TAVELO_DRIVER_ADD").isEmpty() ? 1 : 2); },
            [this] { return grab(); },
            [this] { return click(QStringLiteral("export-button")); },
            [this] { return answerDialog(QStringLiteral("folder-dialog"), setting("TAVELO_DRIVER_EXPORT")); },
            [this] { return shown(QStringLiteral("folder-export-success")); },
            [this] { return hold(); },
            [this] { return click(QStringLiteral("folder-export-done")); },
            [this] { return finish(); },
        };
        deadline_ = QDeadlineTimer(120 * 1000);
        connect(&timer_, &QTimer::timeout, this, &Driver::tick);
        timer_.start(100);
    }

private:
    void write(const QString& key, const QString& value)
    {
        report_.write((key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8());
        report_.flush();
    }

    void tick()
    {
        if (step_ >= steps_.size())
            return;
        if (deadline_.hasExpired()) {
            write(QStringLiteral("result"), QStringLiteral("timed out at step %1").arg(step_));
            timer_.stop();
            QCoreApplication::exit(3);
            return;
        }
        if (steps_[step_]())
            ++step_;
    }

    QWidget* window() const
    {
        QWidget* window = named(QStringLiteral("main-window"));
        return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()
                   ? window
                   : nullptr;
    }

    bool waitForPhotos(int count)
    {
        if (!window() || photoCount() != count)
            return false;
        write(QStringLiteral("photos"), QString::number(count));
        return true;
    }

    bool click(const QString& name)
    {
        auto* button = qobject_cast<QAbstractButton*>(named(name));
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

    bool shown(const QString& name)
    {
        QWidget* widget = named(name);
        return widget && widget->isVisible();
    }

    // Chooses `path` in the open file dialog. Qt's own dialog is answered in
    // place; a native one (shown by the platform, not by Qt's widgets) by the
    // stand-in portal: first asked which request is open, on a later turn
    // told to answer it, so that Qt has subscribed to the answer by then.
    bool answerDialog(const QString& key, const QString& path)
    {
        if (path.isEmpty())
            return true;
        QFileDialog* dialog = openFileDialog();
        if (!dialog)
            return false;
        if (!dialog->testAttribute(Qt::WA_DontShowOnScreen)) {
            if (answered_ != dialog) {
                answered_ = dialog;
                write(key, QStringLiteral("qt"));
                write(key + QStringLiteral("-modality"), dialog->windowModality() == Qt::WindowModal
                                                             ? QStringLiteral("window")
                                                             : QStringLiteral("other"));
            }
            // Typed into the name field, as a person does (selectFile leaves
            // a focused field alone); a refused name leaves the dialog open.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return false;
            name->setText(path);
            static_cast<QDialog*>(dialog)->accept();
            return !dialog->isVisible();
        }
        if (portalRequest_.isEmpty()) {
            const QDBusMessage reply = askPortal(QStringLiteral("Pending"));
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                portalRequest_ = reply.arguments().constFirst().toString();
            return false;
        }
        write(key, QStringLiteral("native"));
        const QDBusMessage reply = askPortal(QStringLiteral("Answer"), {portalRequest_});
        portalRequest_.clear();
        if (reply.type() != QDBusMessage::ReplyMessage)
            write(key + QStringLiteral("-error"), reply.errorMessage());
        return true;
    }

    bool grab()
    {
        QWidget* shownWindow = window();
        if (!shownWindow)
            return false;
        write(QStringLiteral("platform"), QGuiApplication::platformName());
        write(QStringLiteral("dpr"), QString::number(shownWindow->devicePixelRatioF()));
        const bool dark = shownWindow->palette().color(QPalette::Window).lightness() < 128;
        write(QStringLiteral("dark"), dark ? QStringLiteral("1") : QStringLiteral("0"));
        const QString shot = setting("TAVELO_DRIVER_SHOT");
        if (!shot.isEmpty()) {
            const QPixmap picture = shownWindow->grab();
            picture.save(shot);
            write(QStringLiteral("grab"), QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()));
            write(QStringLiteral("window"), QStringLiteral("%1x%2").arg(shownWindow->width()).arg(shownWindow->height()));
        }
        return true;
    }

    bool hold()
    {
        const QString until = setting("TAVELO_DRIVER_HOLD");
        if (until.isEmpty())
            return true;
        if (!holding_) {
            holding_ = true;
            write(QStringLiteral("holding"), QStringLiteral("1"));
        }
        return QFileInfo::exists(until);
    }

    bool finish()
    {
        if (shown(QStringLiteral("folder-export-success")))
            return false;
        // Not window(): Qt's Wayland platform counts a window whose frame
        // callbacks come late (a loaded compositor) as unexposed for a while,
        // and closing it must not be skipped then.
        QWidget* mainWindow = named(QStringLiteral("main-window"));
        if (!mainWindow || !mainWindow->isVisible())
            return false;
        write(QStringLiteral("result"), QStringLiteral("ok"));
        timer_.stop();
        // Closing the window quits the program, as a person closing it does.
        mainWindow->close();
        return true;
    }

    QFile report_;
    QList<std::function<bool()>> steps_;
    qsizetype step_ = 0;
    QDeadlineTimer deadline_;
    QTimer timer_;
    QString portalRequest_;
    QPointer<QFileDialog> answered_;
    bool holding_ = false;
};

class DriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
public:
    QObject* create(const QString&, const QString&) override
    {
        // Made while the application object is being built, which deletes
        // it again; the driver starts once the event loop runs.
        return new Driver();
    }
};

} // namespace

#include "DesktopDriver.moc"
