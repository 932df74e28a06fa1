#include "app/DesktopNotifier.h"
#include "app/TrayNotifier.h"

#include <QWidget>

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QWidget *window)
{
    return std::make_unique<TrayNotifier>(window->windowIcon());
}
