#pragma once

#include <exception>

#include <QCoreApplication>

#include "app/Failure.h"
#include "app/UserDialogs.h"

// Runs one event handler to its end. A failure that leaves it is shown in the
// error box and goes no further: no exception may cross Qt's event loop.
template <typename Handler> void runGuarded(UserDialogs &dialogs, Handler &&handler)
{
    try {
        handler();
    } catch (const Failure &failure) {
        dialogs.failure(failure.message());
    } catch (const std::exception &error) {
        dialogs.failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        dialogs.failure(QCoreApplication::translate("HandlerGuard", "Unexpected failure"));
    }
}
