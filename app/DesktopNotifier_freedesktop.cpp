#include "DesktopNotifier.h"
#include "FreedesktopNotifier.h"

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QWidget *)
{
    return std::make_unique<FreedesktopNotifier>(QDBusConnection::sessionBus());
}
