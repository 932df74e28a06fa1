#include "app/ClientRun.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QIcon>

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

    SingleInstance instance;
    return runClient(instance);
}
