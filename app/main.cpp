#include <QApplication>

#include "app/ClientRun.h"
#include "app/ProgramIcon.h"
#include "app/SingleInstance.h"

int main(int argc, char *argv[])
{
    // The only argument read is an invite link (the desktop passes one as
    // `skarnelnet <link>`); the toolkit sees none: options such as -reverse
    // or -style must not change the window.
    int toolkitArgc = 1;
    char *toolkitArgv[] = { argv[0], nullptr };
    QApplication application(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName(QStringLiteral("skarnelnet"));
    // No application display name: the desktop would append it to the title
    // of every box ("Confirm" must stay "Confirm"). Each window sets its own.
    QApplication::setWindowIcon(programIcon());

    const QString link = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    SingleInstance instance;
    return runClient(instance, link);
}
