#include "ApplicationTitle.h"
#include "MainWindow.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("skarnelnet"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/skarnelnet-32.png")));

    // One copy per executable name: a second start brings the first to the
    // front and ends.
    SingleInstance instance;
    if (!instance.isFirstInstance()) {
        instance.sendActivate();
        return 0;
    }

    TForm1 Form1;
    QObject::connect(&instance, &SingleInstance::activationRequested, &Form1, &TForm1::bringToFront);
#ifndef QT_NO_SESSIONMANAGER
    // At log-off the desktop asks first: the window closes as it would by
    // its close box, storing the game path and withdrawing a hosted game.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &Form1,
                     [&Form1](QSessionManager &) { Form1.close(); });
#endif
    Form1.showWindow();
    application.exec();
    return 0;
}
