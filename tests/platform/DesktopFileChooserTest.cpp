#include "platform/DesktopFileChooser.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString portal = QStringLiteral("xdgdesktopportal");

} // namespace

TEST(DesktopFileChooser, ThePortalAnswersWhereNoThemeOfTheDesktopGivesAChooser)
{
    const struct {
        const char* theme;
        const char* desktop;
        bool bus;
        bool portalWanted;
    } cases[] = {
        {"", "KDE", true, true},           // no Qt theme of its own here: its portal shows its chooser
        {"", "sway", true, true},          // a Wayland session with a portal service
        {"", "", true, true},              // an unnamed desktop with a bus
        {"", "GNOME", true, false},        // Qt loads the GTK theme itself
        {"", "ubuntu:GNOME", true, false}, // any of the names counts
        {"", "X-Cinnamon", true, false},   // named in any letter case
        {"", "XFCE", true, false},
        {"", "KDE", false, false},         // no bus, no portal: Qt's own dialog (as under Xvfb)
        {"kde", "KDE", true, false},       // the session or the user chose a theme already
        {"gtk3", "sway", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " / " + c.desktop + (c.bus ? " / bus" : " / no bus"));
        const DesktopFileChooser::Desktop desktop{QString::fromLatin1(c.theme), QString::fromLatin1(c.desktop), c.bus};
        EXPECT_EQ(DesktopFileChooser::themeFor(desktop), c.portalWanted ? portal : QString());
    }
}

TEST(DesktopFileChooser, ReadsTheSessionBusFromTheAddressOrTheRuntimeFolder)
{
    QTemporaryDir runtime;
    const ScopedEnvironment theme("QT_QPA_PLATFORMTHEME", std::nullopt);
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", QByteArray("KDE"));
    const ScopedEnvironment folder("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        EXPECT_FALSE(DesktopFileChooser::current().sessionBus);
        EXPECT_EQ(DesktopFileChooser::themeFor(DesktopFileChooser::current()), QString());
    }
    {
        const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/run/user/1000/bus"));
        const DesktopFileChooser::Desktop found = DesktopFileChooser::current();
        EXPECT_TRUE(found.sessionBus);
        EXPECT_EQ(found.currentDesktop, QStringLiteral("KDE"));
        EXPECT_EQ(DesktopFileChooser::themeFor(found), portal);
    }
    {
        // A systemd user session's bus, without the variable.
        const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        QFile bus(runtime.filePath(QStringLiteral("bus")));
        ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
        EXPECT_TRUE(DesktopFileChooser::current().sessionBus);
    }
}

// The choice is made for this process alone: what it starts later keeps
// its desktop's theme, and a theme the user chose stays as it was.
TEST(DesktopFileChooser, TheChosenThemeLeavesTheEnvironmentOnceTheApplicationExists)
{
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", QByteArray("KDE"));
    const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/run/user/1000/bus"));
    {
        const ScopedEnvironment theme("QT_QPA_PLATFORMTHEME", std::nullopt);
        DesktopFileChooser::selectTheme();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORMTHEME"), QByteArray("xdgdesktopportal"));
        DesktopFileChooser::releaseTheme();
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORMTHEME"));
    }
    {
        const ScopedEnvironment theme("QT_QPA_PLATFORMTHEME", QByteArray("kde"));
        DesktopFileChooser::selectTheme();
        DesktopFileChooser::releaseTheme();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORMTHEME"), QByteArray("kde"));
    }
}
