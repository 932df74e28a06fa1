#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "app/SingleInstance.h"

// What differs between the systems: who holds the lock and how a later start
// reaches the first. create() is defined once per system, in
// SingleInstance_posix.cpp and SingleInstance_win.cpp.
class SingleInstancePlatform
{
public:
    static std::unique_ptr<SingleInstancePlatform> create(SingleInstance &owner);
    SingleInstancePlatform() = default;
    virtual ~SingleInstancePlatform() = default;
    Q_DISABLE_COPY_MOVE(SingleInstancePlatform)

    // Takes the lock if it is free and then listens for later starts.
    virtual bool claim() = 0;
    virtual bool sendActivate() = 0;
    // `link` is already cut to SingleInstance::MaxLinkChars.
    virtual bool sendLink(const QString &link) = 0;

    virtual QString lockFilePath() const { return {}; }
    virtual QString serverName() const { return {}; }

    // Emits the owner's signals for one message of a later start (with its
    // link, if any) from the event loop, after the handler that read it has
    // returned: a slot may open a box, and the box's loop must never run
    // inside the socket or window-message handler whose objects it may delete.
    static void announce(SingleInstance &owner, std::optional<QString> link);
};
