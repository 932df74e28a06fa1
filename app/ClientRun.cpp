#include "app/ClientRun.h"

#include <QApplication>
#include <QSessionManager>

#include "app/BlockedCloseFilter.h"
#include "app/MainWindow.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/Translations.h"

int runClient(
    SingleInstance &instance, const QString &link, const std::function<void(MainWindow &)> &started)
{
    // One copy per executable name: a second start brings the first to the
    // front, hands it its link and ends.
    if (!instance.isFirstInstance()) {
        if (link.isEmpty())
            instance.sendActivate();
        else
            instance.sendLink(link);
        return 0;
    }

    // Before the first text is made.
    const LanguageCatalogues catalogues(chosenLanguage(SettingsStore().readLanguage()));
    MainWindow window;
    QObject::connect(
        &instance, &SingleInstance::activationRequested, &window, &MainWindow::bringToFront);
    QObject::connect(
        &instance, &SingleInstance::linkReceived, &window, &MainWindow::openInviteLink);
    // A close that withdraws a hosted game hides the window first, and the
    // close of a hidden window is no "last window closed": the window says
    // itself when the program may end.
    // exit(), not quit(): QApplication's quit may be refused while another
    // top-level widget (a box, a tool tip) is visible, and the window's close
    // has already decided.
    QObject::connect(
        &window, &MainWindow::closed, qApp, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
#ifndef QT_NO_SESSIONMANAGER
    // At log-off the desktop asks first: the window closes as it would by
    // its close box, storing the game path and withdrawing a hosted game.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager &) { window.close(); });
#endif
    // A close the system sends while a box is open is taken as well.
    const BlockedCloseFilter blockedCloses(window);
    window.showWindow();
    if (!link.isEmpty())
        window.openInviteLink(link);
    if (started)
        started(window);
    QApplication::exec();
    return 0;
}
