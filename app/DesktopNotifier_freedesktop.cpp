/*
 * Makes the session-bus notifier; the window passed in goes unused.
 */
#include "app/DesktopNotifier.h"
#include "app/FreedesktopNotifier.h"

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QWidget *)
{
    return std::make_unique<FreedesktopNotifier>(QDBusConnection::sessionBus());
}
