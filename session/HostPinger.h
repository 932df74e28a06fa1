#pragma once

#include <QObject>
#include <QStringList>

#include "probe/PingResult.h"

class PingBatch;

// Pings the hosts of a game list and reports each result as it comes. The
// product uses ICMP echoes; tests answer from a table.
class HostPinger : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts pinging, dropping a run still going. Results come on the event
    // loop, never inside this call: one resultReady() per host, then finished().
    virtual void start(const QStringList &hosts) = 0;
    // Stops without further signals.
    virtual void cancel() = 0;

signals:
    void resultReady(int index, PingResult result);
    void finished();
};

// One ICMP echo per host, all on the event loop.
class IcmpPinger final : public HostPinger
{
    Q_OBJECT

public:
    explicit IcmpPinger(QObject *parent = nullptr);
    ~IcmpPinger() override;

    void start(const QStringList &hosts) override;
    void cancel() override;

private:
    PingBatch *m_batch;
};
