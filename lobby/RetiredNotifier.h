#pragma once

#include <memory>

#include <QSocketNotifier>

// A notifier may be the sender of the signal being handled: switch it off at
// once, delete it once control is back in the event loop.
inline void retire(std::unique_ptr<QSocketNotifier> &notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}
