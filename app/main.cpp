#include "MainWindow.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QSessionManager>

int main(int, char *argv[])
{
    // The program reads no command line, so the toolkit sees none either:
    // options such as -reverse or -style must not change the window.
    int toolkitArgc = 1;
    char *toolkitArgv[] = { argv[0], nullptr };
    QApplication application(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName(QStringLiteral("skarnelnet"));
    // No application display name: the desktop would append it to the title
    // of every box ("Confirm" must stay "Confirm"). Each window sets its own.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/skarnelnet-32.png")));

    // One copy per executable name: a second start brings the first to the
    // front and ends.
    SingleInstance instance;
    if (!instance.isFirstInstance()) {
        instance.sendActivate();
        return 0;
    }

    MainWindow window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MainWindow::bringToFront);
#ifndef QT_NO_SESSIONMANAGER
    // At log-off the desktop asks first: the window closes as it would by
    // its close box, storing the game path and withdrawing a hosted game.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &) { window.close(); });
#endif
    window.showWindow();
    application.exec();
    return 0;
}
