#pragma once

#include <QObject>

#include "router/PortMapping.h"

// Asks a router for port mappings, one request at a time, and reports by
// signal on the thread it lives in. A new request abandons the one under
// way; a mapping an abandoned request still makes is taken back.
// GamePortMapping stands on this interface; RouterPortMapper is the real one.
class PortMapper : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void map(const MappingRequest &request) = 0;
    // Asks the router that granted mapping, the same way, for a new lease.
    virtual void renew(const PortMapping &mapping, const MappingRequest &request) = 0;
    virtual void remove(const PortMapping &mapping) = 0;
    // Removes within the bound even after this object is gone; reports nothing.
    virtual void removeDetached(const PortMapping &mapping) = 0;
    // Abandons the request under way, if any.
    virtual void cancel() = 0;

signals:
    void mapped(const PortMapping &mapping);
    void failed(const MappingFailure &failure);
    void removed(RemovalOutcome outcome);
};
