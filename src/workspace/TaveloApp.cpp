#include "workspace/TaveloApp.h"

#include "platform/Preferences.h"

#include <QApplication>
#include <QWidget>

namespace TaveloApp {

int main(int argc, char** argv)
{
    QApplication::setOrganizationName(QStringLiteral("Tavelo"));
    QApplication::setApplicationName(QStringLiteral("Tavelo"));
    QApplication app(argc, argv);
    Preferences::shared();

    QWidget window;
    window.setObjectName(QStringLiteral("main-window"));
    window.setWindowTitle(QString());
    window.setMinimumSize(1100, 720);
    window.resize(1100, 720);
    window.show();
    return app.exec();
}

} // namespace TaveloApp
