/*
 * Makes the tray notifier with the window's icon; the window must not be null.
 */
#include <QWidget>

#include "app/DesktopNotifier.h"
#include "app/TrayNotifier.h"

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QWidget *window)
{
    return std::make_unique<TrayNotifier>(window->windowIcon());
}
